// Numbers to text and back, the way the run-time that the stored data and the shop expect
// writes them: at most 15 significant digits, a point as decimal separator whatever the
// locale, round half to even. These are the only functions that turn numbers into SQL text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tw {

// Shortest text of the value at 15 significant digits: 0.1 + 0.2 -> "0.3", 40.95, -3, 1E+16.
std::string NumberText(double value);
// As NumberText with one leading blank for a value that is zero or positive.
std::string Str(double value);

// Round to `decimals` places, exact halves to the even neighbour. The value is first taken
// at 15 significant digits, so 0.285 rounds as the decimal 0.285 and not as its binary
// neighbour 0.28499999999999998.
double RoundHalfEven(double value, int decimals = 0);

namespace detail {
// NumberText worked out from the 15 decimal digits alone, for every value: the reference
// that the quick way of NumberText must agree with.
std::string NumberTextByDigits(double value);
// RoundHalfEven worked out on the 15 decimal digits alone, for every value: the reference
// that the quick way of RoundHalfEven must agree with.
double RoundHalfEvenByDigits(double value, int decimals);
}  // namespace detail

// The whole text as a number (blanks around it allowed); nothing when it is not one.
std::optional<double> ParseNumber(std::string_view text);
// The number with which the text begins after leading blanks; reading stops at the first
// character that cannot continue it. No digits give 0. `length`, when given, receives the
// number of characters read (the blanks before the number included; 0 without a number).
double LeadingNumber(std::string_view text, size_t* length = nullptr);

}  // namespace tw
