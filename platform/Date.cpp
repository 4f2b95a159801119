#include "platform/Date.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdio>

namespace tw {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr sys_days kEpoch = sys_days{std::chrono::year{1899} / 12 / 30};

bool AllDigits(std::string_view s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

int Num(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

std::optional<double> ParseTime(std::string_view t) {
    // HH:MM or HH:MM:SS
    if (t.size() != 5 && t.size() != 8) return std::nullopt;
    if (!AllDigits(t.substr(0, 2)) || t[2] != ':' || !AllDigits(t.substr(3, 2))) return std::nullopt;
    int h = Num(t.substr(0, 2)), n = Num(t.substr(3, 2)), s = 0;
    if (t.size() == 8) {
        if (t[5] != ':' || !AllDigits(t.substr(6, 2))) return std::nullopt;
        s = Num(t.substr(6, 2));
    }
    if (h > 23 || n > 59 || s > 59) return std::nullopt;
    return TimeSerial(h, n, s);
}

}  // namespace

double DateSerial(int year, int month, int day) {
    // Normalise month overflow first, then let day arithmetic carry the rest.
    int m0 = month - 1;
    int y = year + (m0 >= 0 ? m0 / 12 : -((11 - m0) / 12));
    int m = ((m0 % 12) + 12) % 12 + 1;
    sys_days first = sys_days{std::chrono::year{y} / m / 1};
    return static_cast<double>((first - kEpoch).count() + day - 1);
}

double TimeSerial(int hour, int minute, int second) {
    return (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

DateParts SplitDate(double serial) {
    // Work in whole seconds so that 0.999999 of a day does not show as 23:59:59.999.
    long long secs = std::llround(serial * 86400.0);
    long long d = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
    long long rest = secs - d * 86400;
    year_month_day ymd{kEpoch + days{d}};
    DateParts p;
    p.year = int(ymd.year());
    p.month = int(unsigned(ymd.month()));
    p.day = int(unsigned(ymd.day()));
    p.hour = int(rest / 3600);
    p.minute = int(rest / 60 % 60);
    p.second = int(rest % 60);
    return p;
}

double Now() {
    std::time_t t = std::time(nullptr);
    std::tm lt{};
    localtime_r(&t, &lt);
    return DateSerial(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) +
           TimeSerial(lt.tm_hour, lt.tm_min, lt.tm_sec);
}

double Today() { return std::floor(Now()); }

std::optional<double> ParseIsoDateTime(std::string_view text) {
    if (text.size() >= 10 && text[4] == '-' && text[7] == '-') {
        if (!AllDigits(text.substr(0, 4)) || !AllDigits(text.substr(5, 2)) || !AllDigits(text.substr(8, 2)))
            return std::nullopt;
        year_month_day ymd{std::chrono::year{Num(text.substr(0, 4))},
                           std::chrono::month{unsigned(Num(text.substr(5, 2)))},
                           std::chrono::day{unsigned(Num(text.substr(8, 2)))}};
        if (!ymd.ok()) return std::nullopt;
        double date = static_cast<double>((sys_days{ymd} - kEpoch).count());
        if (text.size() == 10) return date;
        if (text[10] != ' ' && text[10] != 'T') return std::nullopt;
        auto time = ParseTime(text.substr(11));
        if (!time) return std::nullopt;
        return date + *time;
    }
    return ParseTime(text);
}

std::string IsoDate(double serial) {
    DateParts p = SplitDate(serial);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.year, p.month, p.day);
    return buf;
}

std::string IsoTime(double serial) {
    DateParts p = SplitDate(serial);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", p.hour, p.minute, p.second);
    return buf;
}

std::string IsoDateTime(double serial) { return IsoDate(serial) + " " + IsoTime(serial); }

std::string IsoGeneral(double serial) {
    DateParts p = SplitDate(serial);
    bool midnight = p.hour == 0 && p.minute == 0 && p.second == 0;
    bool noDate = p.year == 1899 && p.month == 12 && p.day == 30;
    if (noDate && !midnight) return IsoTime(serial);
    if (midnight) return IsoDate(serial);
    return IsoDateTime(serial);
}

}  // namespace tw
