#include "platform/NumberText.h"

#include <charconv>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace tw {
namespace {

// Digits and decimal exponent of |value| at 15 significant digits: value = 0.d1d2...d15 * 10^exp10.
struct Decimal {
    bool negative = false;
    std::string digits;  // without leading zeros, at most 15, may end in zeros
    int exponent = 0;    // position of the decimal point relative to the first digit
};

Decimal ToDecimal(double value) {
    Decimal d;
    d.negative = std::signbit(value) && value != 0;
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    std::string_view s(buf, res.ptr - buf);  // d.dddddddddddddde±xx
    auto e = s.find('e');
    std::string mant(s.substr(0, e));
    int exp = std::atoi(std::string(s.substr(e + 1)).c_str());
    for (char c : mant)
        if (c != '.') d.digits += c;
    d.exponent = exp + 1;
    return d;
}

std::string Trimmed(std::string digits) {
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    return digits;
}

// The text of a value that is the double closest to a whole number of hundredths, below
// 1e13: that decimal has at most 15 digits and differs from the value by far less than
// half a unit of its 15th digit, so it is the value's 15-digit decimal. Nothing for any other
// value. Amounts are nearly all of this kind, and written hundreds of thousands of times a run.
std::optional<std::string> HundredthsText(double value) {
    if (!(std::fabs(value) < 1e13)) return std::nullopt;
    const double hundredths = std::nearbyint(value * 100);
    if (hundredths / 100 != value) return std::nullopt;
    const long long n = static_cast<long long>(hundredths);
    const unsigned long long all = static_cast<unsigned long long>(n < 0 ? -n : n);
    char buf[32];
    char* p = buf;
    if (n < 0) *p++ = '-';
    p = std::to_chars(p, buf + sizeof buf, all / 100).ptr;
    const unsigned cents = static_cast<unsigned>(all % 100);
    if (cents != 0) {
        *p++ = '.';
        *p++ = static_cast<char>('0' + cents / 10);
        if (cents % 10 != 0) *p++ = static_cast<char>('0' + cents % 10);
    }
    return std::string(buf, p);
}

}  // namespace

std::string NumberText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0) return "0";
    if (std::optional<std::string> quick = HundredthsText(value)) return *quick;
    return detail::NumberTextByDigits(value);
}

namespace detail {

std::string NumberTextByDigits(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0) return "0";
    Decimal d = ToDecimal(value);
    std::string digits = Trimmed(d.digits);
    std::string out = d.negative ? "-" : "";
    int e = d.exponent;
    if (e > 15 || e <= -14) {
        // Scientific form as the run-time writes it: 1.5E+16, 2E-15.
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        int shown = e - 1;
        char buf[16];
        std::snprintf(buf, sizeof buf, "E%c%02d", shown < 0 ? '-' : '+', std::abs(shown));
        return out + buf;
    }
    if (e <= 0) {
        out += "0." + std::string(-e, '0') + digits;
    } else if (static_cast<int>(digits.size()) <= e) {
        out += digits + std::string(e - digits.size(), '0');
    } else {
        out += digits.substr(0, e) + "." + digits.substr(e);
    }
    return out;
}

}  // namespace detail

std::string Str(double value) {
    std::string text = NumberText(value);
    return (text[0] == '-') ? text : " " + text;
}

double RoundHalfEven(double value, int decimals) {
    if (!std::isfinite(value) || value == 0) return value;
    // Prices and deposits are rounded millions of times per run: away from a half, the
    // 15-digit decimal of the value and the value itself round the same way, and that is
    // done in binary. Near a half only the digits can tell.
    if (decimals >= 0 && decimals <= 2) {
        const double x = std::fabs(value);
        if (x < 1e9) {
            static constexpr double kScale[] = {1, 10, 100};
            const double y = x * kScale[decimals];
            const double whole = std::floor(y);
            const double fraction = y - whole;
            // The 15-digit decimal is within 0.5e-4 of x in these units, the product within
            // 1e-5 of x * scale: a fraction further than 0.01 from a half rounds alike.
            double rounded = -1;
            if (std::fabs(fraction - 0.5) > 0.01) {
                rounded = (fraction < 0.5 ? whole : whole + 1) / kScale[decimals];
            } else if (decimals == 0 && fraction == 0.5) {
                // An exact half of a whole number: its decimal is exact too, and goes to even.
                rounded = std::fmod(whole, 2) == 0 ? whole : whole + 1;
            }
            if (rounded >= 0) return std::signbit(value) ? -rounded : rounded;
        }
    }
    return detail::RoundHalfEvenByDigits(value, decimals);
}

namespace detail {

double RoundHalfEvenByDigits(double value, int decimals) {
    if (!std::isfinite(value) || value == 0) return value;
    Decimal d = ToDecimal(value);
    // Number of digits that stay: those before the point plus `decimals`.
    int keep = d.exponent + decimals;
    if (keep >= static_cast<int>(d.digits.size())) return value;
    if (keep < 0) return d.negative ? -0.0 : 0.0;
    std::string kept = d.digits.substr(0, keep);
    std::string rest = d.digits.substr(keep);
    bool roundUp;
    if (rest[0] > '5') roundUp = true;
    else if (rest[0] < '5') roundUp = false;
    else if (rest.find_first_not_of('0', 1) != std::string::npos) roundUp = true;
    else roundUp = !kept.empty() && ((kept.back() - '0') % 2 == 1);  // exact half: to even
    std::string text = "0" + kept;
    if (roundUp) {
        int i = static_cast<int>(text.size()) - 1;
        while (text[i] == '9') text[i--] = '0';
        text[i] += 1;
    }
    // text holds the kept digits with one extra leading position; value = 0.text * 10^(exponent+1)
    std::string sci = text + "e" + std::to_string(d.exponent + 1 - static_cast<int>(text.size()));
    double out = 0;
    std::from_chars(sci.data(), sci.data() + sci.size(), out);
    return d.negative ? -out : out;
}

}  // namespace detail

std::optional<double> ParseNumber(std::string_view text) {
    size_t b = text.find_first_not_of(" \t");
    if (b == std::string_view::npos) return std::nullopt;
    size_t e = text.find_last_not_of(" \t");
    std::string_view s = text.substr(b, e - b + 1);
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    double v = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

double LeadingNumber(std::string_view text, size_t* length) {
    if (length) *length = 0;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digitsStart = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    }
    if (i == digitsStart || (i == digitsStart + 1 && text[digitsStart] == '.')) return 0;
    // An exponent only counts when digits follow it.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        size_t expDigits = j;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
        if (j > expDigits) i = j;
    }
    if (length) *length = i;
    std::string_view number = text.substr(start, i - start);
    if (number[0] == '+') number.remove_prefix(1);
    double v = 0;
    std::from_chars(number.data(), number.data() + number.size(), v);
    return v;
}

}  // namespace tw
