#include "platform/Format.h"

#include <cmath>
#include <cstdio>

#include "platform/Date.h"
#include "platform/NumberText.h"

namespace tw {
namespace {

bool IsNumberPattern(std::string_view p) {
    bool digit = false;
    for (char c : p) {
        if (c == '0' || c == '#') digit = true;
        else if (c != '.' && c != ',') return false;
    }
    return digit;
}

std::string FormatNumber(double v, std::string_view p) {
    size_t dot = p.find('.');
    std::string_view intPart = dot == std::string_view::npos ? p : p.substr(0, dot);
    std::string_view fracPart = dot == std::string_view::npos ? std::string_view{} : p.substr(dot + 1);
    int decimals = 0, minDecimals = 0;
    for (char c : fracPart) {
        if (c == '0') { ++decimals; ++minDecimals; }
        else if (c == '#') ++decimals;
    }
    int minInt = 0;
    for (char c : intPart)
        if (c == '0') ++minInt;
    bool grouping = intPart.find(',') != std::string_view::npos;
    // Digit patterns round halves away from zero, as the run-time's Format does.
    double scale = std::pow(10.0, decimals);
    double r = std::round(std::fabs(v) * scale) / scale;
    std::string text = NumberText(r);
    if (text.find('E') != std::string::npos) return (v < 0 ? "-" : "") + text;
    size_t point = text.find('.');
    std::string ip = point == std::string::npos ? text : text.substr(0, point);
    std::string fp = point == std::string::npos ? "" : text.substr(point + 1);
    if (ip == "0" && minInt == 0) ip.clear();
    while (static_cast<int>(ip.size()) < minInt) ip = "0" + ip;
    while (static_cast<int>(fp.size()) < minDecimals) fp += "0";
    if (grouping && ip.size() > 3) {
        // Built anew rather than by inserting into itself (g++ 12 warns about overlap there).
        size_t head = ip.size() % 3 == 0 ? 3 : ip.size() % 3;
        std::string grouped = ip.substr(0, head);
        for (size_t at = head; at < ip.size(); at += 3) grouped += "," + ip.substr(at, 3);
        ip = std::move(grouped);
    }
    std::string out = (v < 0 && r != 0 ? "-" : "") + ip;
    if (!fp.empty()) out += "." + fp;
    return out;
}

std::string Two(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

std::string FormatDate(double serial, std::string_view p) {
    DateParts d = SplitDate(serial);
    std::string out;
    bool afterHour = false;
    size_t i = 0;
    auto run = [&](char letter) {
        size_t n = 0;
        while (i + n < p.size() && std::tolower(static_cast<unsigned char>(p[i + n])) == letter) ++n;
        return n;
    };
    while (i < p.size()) {
        char c = static_cast<char>(std::tolower(static_cast<unsigned char>(p[i])));
        size_t n = (c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 'n' || c == 's') ? run(c) : 0;
        switch (c) {
            case 'd':
                out += n >= 2 ? Two(d.day) : std::to_string(d.day);
                afterHour = false;
                break;
            case 'm':
                if (afterHour) out += n >= 2 ? Two(d.minute) : std::to_string(d.minute);
                else out += n >= 2 ? Two(d.month) : std::to_string(d.month);
                afterHour = false;
                break;
            case 'y':
                if (n >= 3) {
                    char b[8];
                    std::snprintf(b, sizeof b, "%04d", d.year);
                    out += b;
                } else {
                    out += Two(d.year % 100);
                }
                afterHour = false;
                break;
            case 'h':
                out += n >= 2 ? Two(d.hour) : std::to_string(d.hour);
                afterHour = true;
                break;
            case 'n':
                out += n >= 2 ? Two(d.minute) : std::to_string(d.minute);
                afterHour = false;
                break;
            case 's':
                out += n >= 2 ? Two(d.second) : std::to_string(d.second);
                afterHour = false;
                break;
            default:
                out += p[i];
                n = 1;
                break;
        }
        i += n;
    }
    return out;
}

}  // namespace

std::string FormatPattern(const Variant& value, std::string_view pattern) {
    if (value.isNull()) return "";
    if (pattern.empty()) return value.toText();
    if (IsNumberPattern(pattern)) {
        if (value.isText() && !ParseNumber(value.text())) return value.text();
        return FormatNumber(value.toDouble(), pattern);
    }
    if (value.isText() && !ParseIsoDateTime(value.text()) && !ParseNumber(value.text())) return value.text();
    return FormatDate(value.toDate(), pattern);
}

}  // namespace tw
