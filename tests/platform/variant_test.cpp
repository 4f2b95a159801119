#include <gtest/gtest.h>

#include "platform/Date.h"
#include "platform/Error.h"
#include "platform/Variant.h"

namespace tw {
namespace {

TEST(Variant, ConvertsAsTheRunTimeDoes) {
    EXPECT_EQ(Variant(true).toDouble(), -1);
    EXPECT_EQ(Variant(false).toLong(), 0);
    EXPECT_EQ(Variant(2.5).toLong(), 2);  // half to even
    EXPECT_EQ(Variant(3.5).toInt(), 4);
    EXPECT_EQ(Variant("12").toLong(), 12);
    EXPECT_EQ(Variant(" 7 ").toDouble(), 7);
    EXPECT_TRUE(Variant("True").toBool());
    EXPECT_FALSE(Variant("0").toBool());
    EXPECT_TRUE(Variant(int32_t{-1}).toBool());
    EXPECT_EQ(Variant().toDouble(), 0);  // empty reads as 0
    EXPECT_EQ(Variant().toText(), "");
    EXPECT_EQ(Variant(int64_t{5000000000}).toText(), "5000000000");
}

TEST(Variant, RefusesWhatCannotBeConverted) {
    EXPECT_THROW(Variant::Null().toDouble(), Error);
    EXPECT_THROW(Variant::Null().toText(), Error);
    EXPECT_THROW(Variant("abc").toLong(), Error);
    EXPECT_THROW(Variant("").toDouble(), Error);
    EXPECT_THROW(Variant(40000).toInt(), Error);
    EXPECT_THROW(Variant(3e10).toLong(), Error);
}

TEST(Variant, TextOfNumbersBooleansAndDates) {
    EXPECT_EQ(Variant(0.1 + 0.2).toText(), "0.3");
    EXPECT_EQ(Variant(true).toText(), "True");
    EXPECT_EQ(Variant::Date(DateSerial(2025, 1, 31)).toText(), "2025-01-31");
    EXPECT_EQ(Variant::Date(TimeSerial(9, 5, 0)).toText(), "09:05:00");
    EXPECT_EQ(Variant::Date(DateSerial(2025, 1, 31) + TimeSerial(9, 5, 1)).toText(), "2025-01-31 09:05:01");
    EXPECT_EQ(Str(Variant(int32_t{152})), " 152");
    EXPECT_EQ(Str(Variant(int32_t{-4})), "-4");
}

TEST(Variant, DatesFromText) {
    EXPECT_EQ(Variant("2025-01-31").toDate(), DateSerial(2025, 1, 31));
    EXPECT_EQ(Variant("10:30:00").toDate(), TimeSerial(10, 30, 0));
    EXPECT_THROW(Variant("31/01/2025").toDate(), Error);
}

TEST(Variant, EqualityAcrossNumberWidths) {
    EXPECT_EQ(Variant(int16_t{3}), Variant(3.0));
    EXPECT_EQ(Variant(true), Variant(int32_t{-1}));
    EXPECT_FALSE(Variant("3") == Variant(3.0));
    EXPECT_EQ(Variant::Null(), Variant::Null());
    EXPECT_FALSE(Variant::Null() == Variant());
}

TEST(Variant, CompareOrdersNullsNumbersThenTexts) {
    EXPECT_LT(Compare(Variant::Null(), Variant(1.0)), 0);
    EXPECT_LT(Compare(Variant(1.0), Variant(2.0)), 0);
    EXPECT_EQ(Compare(Variant("abc"), Variant("ABC")), 0);
    EXPECT_LT(Compare(Variant(5.0), Variant("a")), 0);
    EXPECT_LT(Compare(Variant::Date(DateSerial(2025, 1, 1)), Variant::Date(DateSerial(2025, 1, 2))), 0);
}

}  // namespace
}  // namespace tw
