#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <random>
#include <vector>

#include "platform/NumberText.h"

namespace tw {
namespace {

TEST(NumberText, WritesFifteenSignificantDigitsWithAPoint) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {5, "5"},
        {-3, "-3"},
        {0.1 + 0.2, "0.3"},
        {45.5 * 0.9, "40.95"},
        {12.5, "12.5"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},
        {999999999999999.0, "999999999999999"},
        {1e16, "1E+16"},
        {0.0001, "0.0001"},
        {1.5e-15, "1.5E-15"},
        {-0.5, "-0.5"},
        {99.99 * 0.3, "29.997"},
        {2147483647.0, "2147483647"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

TEST(NumberText, StrPutsABlankBeforeNonNegativeNumbers) {
    EXPECT_EQ(Str(5), " 5");
    EXPECT_EQ(Str(0), " 0");
    EXPECT_EQ(Str(-7), "-7");
    EXPECT_EQ(Str(40.95), " 40.95");
}

TEST(NumberText, DoesNotFollowTheLocale) {
    // A decimal comma in the environment must never reach SQL text.
    const char* set = std::setlocale(LC_NUMERIC, "it_IT.UTF-8");
    if (!set) set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (!set) set = std::setlocale(LC_NUMERIC, "C.UTF-8");
    EXPECT_EQ(NumberText(12.5), "12.5");
    EXPECT_EQ(RoundHalfEven(2.675, 2), 2.68);
    EXPECT_EQ(ParseNumber("12.5").value_or(0), 12.5);
    EXPECT_EQ(LeadingNumber(" 45.5x"), 45.5);
    std::setlocale(LC_NUMERIC, "C");
}

TEST(RoundHalfEven, RoundsExactHalvesToTheEvenNeighbour) {
    struct Case {
        double value;
        int decimals;
        double expected;
    } cases[] = {
        {2.5, 0, 2},      {3.5, 0, 4},      {-2.5, 0, -2},   {0.5, 0, 0},       {1.5, 0, 2},
        {29.85, 0, 30},   {0.25, 1, 0.2},   {0.35, 1, 0.4},  {0.15, 1, 0.2},    {2.675, 2, 2.68},
        {2.665, 2, 2.66}, {40.945, 2, 40.94}, {12.3456, 2, 12.35}, {99.5, 0, 100}, {-0.25, 1, -0.2},
        {0.0, 2, 0.0},    {7.0, 2, 7.0},    {0.004, 2, 0.0}, {0.005, 2, 0.0},   {0.0051, 2, 0.01},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfEven(c.value, c.decimals), c.expected) << c.value << " to " << c.decimals;
}

// RoundHalfEven rounds most values in binary and only near a half on the decimal digits:
// both ways must give the same bits for every value, the digits being the reference.
TEST(RoundHalfEven, AgreesWithTheDecimalDigitsEverywhere) {
    std::mt19937_64 random(12);
    std::vector<double> values = {0.125, 16.5, 17.5, 1e9 - 0.5, 1e9 + 0.5, 123456.785, 0.045, 1.005, 8.345,
                                  4.35, 0.1 + 0.2, 45.5 * 0.9, 270 * 0.3, 99.5 * 0.3, 5e-324, 1e300};
    std::uniform_real_distribution<double> wide(0, 1e6), small(0, 2);
    std::uniform_int_distribution<int> cents(0, 9999999);
    for (int i = 0; i < 20000; ++i) {
        values.push_back(wide(random));
        values.push_back(small(random));
        // Prices as the lists hold them, times the factors the grid applies.
        double price = cents(random) / 100.0;
        values.push_back(price);
        values.push_back(price * 0.9);
        values.push_back(price * 30 / 100);
        // Right at and next to halves of cents, tenths and units.
        double half = (cents(random) + 0.5) / 100.0;
        values.push_back(half);
        values.push_back(std::nextafter(half, 0.0));
        values.push_back(std::nextafter(half, 1e9));
        values.push_back(cents(random) + 0.5);
        values.push_back((cents(random) + 0.5) / 10.0);
    }
    for (double v : values)
        for (double sign : {1.0, -1.0})
            for (int decimals : {0, 1, 2, 3}) {
                double expected = detail::RoundHalfEvenByDigits(sign * v, decimals);
                double got = RoundHalfEven(sign * v, decimals);
                ASSERT_EQ(std::memcmp(&expected, &got, sizeof got), 0)
                    << std::setprecision(17) << sign * v << " to " << decimals << ": " << got << " against " << expected;
            }
}

// NumberText writes amounts of whole hundredths straight from their integer; every value
// must still read as the 15-digit decimal would write it.
TEST(NumberText, AgreesWithTheDecimalDigitsEverywhere) {
    std::mt19937_64 random(15);
    std::vector<double> values = {0.01, 0.1, 0.29, 0.5, 1, 10, 100.1, 99.99, 1e12 + 0.25, 9999999999999.99,
                                  1e13 - 1, 1e13, 1e13 + 0.5, 0.1 + 0.2, 45.5 * 0.9, 210.125, 1.005, 5e-324, 1e300,
                                  123456789012345.0, 0.004999999999999999, 12.345000000000001};
    std::uniform_int_distribution<long long> cents(0, 99999999999LL);
    std::uniform_real_distribution<double> wide(0, 1e7);
    for (int i = 0; i < 50000; ++i) {
        long long c = cents(random);
        values.push_back(c / 100.0);
        values.push_back(c / 100.0 * 0.9);
        values.push_back(c / 1000.0);
        values.push_back(std::nextafter(c / 100.0, 1e300));
        values.push_back(wide(random));
        values.push_back(static_cast<double>(c));
    }
    for (double v : values)
        for (double sign : {1.0, -1.0})
            ASSERT_EQ(NumberText(sign * v), detail::NumberTextByDigits(sign * v)) << std::setprecision(17) << sign * v;
}

TEST(ParseNumber, AcceptsOnlyAWholeNumberText) {
    EXPECT_EQ(ParseNumber(" 12.5 ").value(), 12.5);
    EXPECT_EQ(ParseNumber("-3").value(), -3);
    EXPECT_EQ(ParseNumber("+4").value(), 4);
    EXPECT_FALSE(ParseNumber("").has_value());
    EXPECT_FALSE(ParseNumber("   ").has_value());
    EXPECT_FALSE(ParseNumber("12a").has_value());
    EXPECT_FALSE(ParseNumber("True").has_value());
    EXPECT_FALSE(ParseNumber("1,5").has_value());
}

TEST(LeadingNumber, ReadsTheNumberATextBeginsWith) {
    struct Case {
        const char* text;
        double expected;
        size_t length;  // characters read, blanks before the number included
    } cases[] = {
        {"152", 152, 3}, {" 45", 45, 3}, {"12B", 12, 2}, {"7XC", 7, 1}, {"", 0, 0}, {"X", 0, 0}, {"True", 0, 0},
        {"1.5kg", 1.5, 3}, {"-2", -2, 2}, {"3e2", 300, 3}, {"3e", 3, 1}, {".", 0, 0}, {"  0", 0, 3}, {"  x", 0, 0},
    };
    for (const auto& c : cases) {
        size_t length = 99;
        EXPECT_EQ(LeadingNumber(c.text, &length), c.expected) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
    }
}

}  // namespace
}  // namespace tw
