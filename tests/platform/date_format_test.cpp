#include <gtest/gtest.h>

#include "platform/Date.h"
#include "platform/Format.h"

namespace tw {
namespace {

TEST(Date, SerialsCountDaysFromTheEpochOfTheStoredData) {
    EXPECT_EQ(DateSerial(1899, 12, 30), 0);
    EXPECT_EQ(DateSerial(1900, 1, 1), 2);
    EXPECT_EQ(DateSerial(1980, 1, 1), 29221);
    EXPECT_EQ(DateSerial(2025, 1, 31), 45688);
    EXPECT_EQ(DateSerial(2025, 1, 32), DateSerial(2025, 2, 1));   // day overflow carries
    EXPECT_EQ(DateSerial(2025, 13, 1), DateSerial(2026, 1, 1));   // month overflow carries
    EXPECT_EQ(DateSerial(2025, 3, 0), DateSerial(2025, 2, 28));
    EXPECT_EQ(TimeSerial(12, 0, 0), 0.5);
}

TEST(Date, SplitRoundsToTheSecond) {
    DateParts p = SplitDate(DateSerial(2024, 2, 29) + TimeSerial(23, 59, 59) + 0.4 / 86400);
    EXPECT_EQ(p.year, 2024);
    EXPECT_EQ(p.month, 2);
    EXPECT_EQ(p.day, 29);
    EXPECT_EQ(p.hour, 23);
    EXPECT_EQ(p.minute, 59);
    EXPECT_EQ(p.second, 59);
    // (Alle - Dalle) * 24 as hours works on the fraction.
    EXPECT_DOUBLE_EQ((TimeSerial(11, 0, 0) - TimeSerial(9, 0, 0)) * 24, 2.0);
}

TEST(Date, ParsesOnlyTheStorageShapes) {
    EXPECT_EQ(ParseIsoDateTime("2025-01-31").value(), DateSerial(2025, 1, 31));
    EXPECT_EQ(ParseIsoDateTime("2025-01-31 10:30:00").value(), DateSerial(2025, 1, 31) + TimeSerial(10, 30, 0));
    EXPECT_EQ(ParseIsoDateTime("08:00").value(), TimeSerial(8, 0, 0));
    EXPECT_FALSE(ParseIsoDateTime("2025-02-30").has_value());
    EXPECT_FALSE(ParseIsoDateTime("25:00:00").has_value());
    EXPECT_FALSE(ParseIsoDateTime("20250131").has_value());
    EXPECT_FALSE(ParseIsoDateTime("abc").has_value());
    EXPECT_EQ(IsoGeneral(DateSerial(2025, 1, 31)), "2025-01-31");
    EXPECT_EQ(IsoGeneral(TimeSerial(7, 5, 0)), "07:05:00");
}

TEST(FormatPattern, DateAndNumberPatterns) {
    Variant day = Variant::Date(DateSerial(2025, 1, 31) + TimeSerial(14, 5, 9));
    struct Case {
        Variant value;
        const char* pattern;
        const char* text;
    } cases[] = {
        {day, "mm/dd/yyyy", "01/31/2025"},
        {day, "hh:mm", "14:05"},
        {day, "dd-mm-yyyy", "31-01-2025"},
        {day, "HH.NN", "14.05"},
        {day, "YYYYMMDD", "20250131"},
        {day, "YYYY-MM-DD", "2025-01-31"},
        {day, "DD/MM/YYYY", "31/01/2025"},
        {day, "hh:mm:ss", "14:05:09"},
        {day, "d/m/yy", "31/1/25"},
        {Variant::Date(TimeSerial(7, 5, 0)), "hh:mm", "07:05"},
        {Variant(2.4), "0", "2"},
        {Variant(2.5), "0", "3"},
        {Variant(12.0), "0.00", "12.00"},
        {Variant(1234.5), "#,##0.00", "1,234.50"},
        {Variant(-1234567.0), "#,##0", "-1,234,567"},
        {Variant(123456.0), "#,##0", "123,456"},
        {Variant(999.0), "#,##0", "999"},
        {Variant(int32_t{3}), "0", "3"},
        {Variant::Null(), "0", ""},
        {Variant("2025-01-31"), "YYYYMMDD", "20250131"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatPattern(c.value, c.pattern), c.text) << c.pattern;
}

}  // namespace
}  // namespace tw
