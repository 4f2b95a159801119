// How values are written into cloud statements.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Date.h"
#include "platform/Error.h"
#include "web/StatementText.h"

namespace tw {
namespace {

// Each case holds a label, the text a call actually produced and the text expected. The calls run
// while the list is being built, so a call that throws ends the whole test before any case is
// compared.
struct Case {
    const char* what;
    std::string actual;
    std::string expected;
};

// Compares every pair in order. The label is streamed onto a failure so the failing case is named,
// and an empty list passes.
void Check(const std::vector<Case>& cases) {
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

// Non-negative numbers get a leading blank where a minus sign would stand: 152 gives " 152" and
// -99 gives "-99". Null reads as zero, and an id held as text is accepted if it is a number. The
// trimmed forms drop the blank.
TEST(StatementText, NumbersCarryABlankUnlessTrimmed) {
    Check({
        {"positive", SqlNumber(Variant(int32_t{152})), " 152"},
        {"zero", SqlNumber(Variant(int16_t{0})), " 0"},
        {"negative", SqlNumber(Variant(int32_t{-99})), "-99"},
        {"null is 0", SqlNumber(Variant::Null()), " 0"},
        {"id held as text", SqlNumber(Variant("123")), " 123"},
        {"fraction", SqlNumber(Variant(2.5)), " 2.5"},
        {"trimmed", SqlNumberTrimmed(Variant(int32_t{152})), "152"},
        {"trimmed negative", SqlNumberTrimmed(Variant(int32_t{-99})), "-99"},
        {"trimmed null", SqlNumberTrimmed(Variant::Null()), "0"},
    });
}

// Text that is no number raises Error instead of being written into the statement. This holds for
// whole numbers and for amounts alike.
TEST(StatementText, NumberFromTextThatIsNoNumberRaises) {
    EXPECT_THROW(SqlNumber(Variant("1 OR 1=1")), Error);
    EXPECT_THROW(SqlAmount(Variant("abc")), Error);
}

// Amounts carry no leading blank and use a point as the decimal mark. They are rounded to fifteen
// significant digits, so 45.5*0.9 and 0.1+0.2 lose their binary tails and read 40.95 and 0.3.
// Whole values drop any fraction, and null gives "0".
TEST(StatementText, AmountsUseAPointAndFifteenDigits) {
    Check({
        {"two decimals", SqlAmount(Variant(40.95)), "40.95"},
        {"product at 15 digits", SqlAmount(Variant(45.5 * 0.9)), "40.95"},
        {"sum at 15 digits", SqlAmount(Variant(0.1 + 0.2)), "0.3"},
        {"whole", SqlAmount(Variant(1820.0)), "1820"},
        {"negative", SqlAmount(Variant(-2.5)), "-2.5"},
        {"null", SqlAmount(Variant::Null()), "0"},
        {"integer field", SqlAmount(Variant(int32_t{37})), "37"},
    });
}

// Any true value gives '1', whether it is the boolean or the -1 held in a 16-bit field. False and
// null both give '0'. The unquoted form writes the same digit without apostrophes.
TEST(StatementText, LocalFlagsBecomeOneAndZero) {
    Check({
        {"true as -1", SqlFlag(Variant(int16_t{-1})), "'1'"},
        {"false", SqlFlag(Variant(int16_t{0})), "'0'"},
        {"boolean true", SqlFlag(Variant(true)), "'1'"},
        {"boolean false", SqlFlag(Variant(false)), "'0'"},
        {"null", SqlFlag(Variant::Null()), "'0'"},
        {"unquoted true", SqlFlagUnquoted(Variant(true)), "1"},
        {"unquoted false", SqlFlagUnquoted(Variant(int16_t{0})), "0"},
    });
}

TEST(StatementText, DatesAndTimes) {
    Variant day = Variant::Date(DateSerial(2025, 1, 31));
    Variant morning = Variant::Date(TimeSerial(8, 30, 0));
    // The sum holds both a day and a time of day, so each formatter must pick out only its own
    // part.
    Variant late = Variant::Date(DateSerial(2025, 1, 31) + TimeSerial(17, 5, 9));
    Check({
        {"date", SqlDate(day), "'20250131'"},
        {"date of a date and time", SqlDate(late), "'20250131'"},
        {"iso date", SqlIsoDate(day), "'2025-01-31'"},
        {"time", SqlTime(morning), "'08:30:00'"},
        {"time of a date and time", SqlTime(late), "'17:05:09'"},
        {"dotted time", SqlDottedTime(morning), "'08.30'"},
        {"null date", SqlDate(Variant::Null()), "''"},
        {"null time", SqlTime(Variant::Null()), "''"},
    });
}

// Every apostrophe inside a text is doubled, so the content cannot close its literal. Null becomes
// the empty literal '', not NULL. The web form turns an apostrophe into &acute; and CR LF into
// <BR/>. A width of 5 then keeps "l&acu", the first five characters of the converted text. A file
// name keeps only what follows the last backslash, and gives '' when there is no folder.
TEST(StatementText, TextsCannotEndTheirLiteral) {
    Check({
        {"as is", SqlText(Variant("Hotel Neve")), "'Hotel Neve'"},
        {"as is, apostrophe doubled", SqlText(Variant("dell'Orso")), "'dell''Orso'"},
        {"as is, injection shape", SqlText(std::string("X' OR '1'='1")), "'X'' OR ''1''=''1'"},
        {"as is, null", SqlText(Variant::Null()), "''"},
        {"as is, plain text", SqlText("DEMO"), "'DEMO'"},
        {"as is, number field", SqlText(Variant(int32_t{12})), "'12'"},
        {"web text", SqlWebText(Variant("l'aula\r\nsci"), false, 0), "'l&acute;aula<BR/>sci'"},
        {"web text, no breaks, cut", SqlWebText(Variant("l'aula\r\nsci"), true, 5), "'l&acu'"},
        {"web text, null", SqlWebText(Variant::Null(), true, 60), "''"},
        {"double quotes", SqlDoubleQuotes(Variant("Bar \"Il Rifugio\" dell'Orso")), "'Bar \"\"Il Rifugio\"\" dell''Orso'"},
        {"file name", SqlFileName(Variant("C:\\Img\\corso.jpg")), "'corso.jpg'"},
        {"file name, apostrophe", SqlFileName(Variant("C:\\Img\\dell'Orso.jpg")), "'dell''Orso.jpg'"},
        {"file name without folder", SqlFileName(Variant("corso.jpg")), "''"},
    });
}

// What SQL Server is sent: every text literal national, nothing else touched.
TEST(StatementText, EveryTextLiteralGoesToSqlServerAsANationalOne) {
    // An N is put before each text literal. Apostrophes inside bracketed or double-quoted names
    // and inside comments are skipped. A literal that already has an N or n is left alone. A blank
    // is added when the literal directly follows a letter or digit, so THEN'a' becomes THEN N'a'.
    // A doubled apostrophe stays inside its literal, so '''' is one literal.
    Check({
        {"a value", NationalLiterals("INSERT INTO t (a) VALUES ('Ωμέγα')"), "INSERT INTO t (a) VALUES (N'Ωμέγα')"},
        {"doubled apostrophes stay inside their literal", NationalLiterals("UPDATE t SET a='dell''Orso', b = ''''"),
         "UPDATE t SET a=N'dell''Orso', b = N''''"},
        {"an empty text", NationalLiterals("SELECT ''"), "SELECT N''"},
        {"already national", NationalLiterals("DECLARE @s nvarchar(9) = N'a' + n'b'"),
         "DECLARE @s nvarchar(9) = N'a' + n'b'"},
        {"after a comma or a bracket", NationalLiterals("VALUES(1,'a'),('b')"), "VALUES(1,N'a'),(N'b')"},
        // THEN ends in N, which is no prefix there: the literal gets one of its own.
        {"right after a word", NationalLiterals("CASE WHEN x=1 THEN'a' ELSE'b' END"),
         "CASE WHEN x=1 THEN N'a' ELSE N'b' END"},
        {"right after a number", NationalLiterals("SELECT 1'a'"), "SELECT 1 N'a'"},
        {"an apostrophe in a bracketed name is no literal", NationalLiterals("SELECT [it's] FROM t WHERE a='x'"),
         "SELECT [it's] FROM t WHERE a=N'x'"},
        {"nor in a quoted name", NationalLiterals("SELECT \"it's\" FROM t"), "SELECT \"it's\" FROM t"},
        {"nor in a comment", NationalLiterals("SELECT 1 -- it's\n, 'a' /* l'x */"), "SELECT 1 -- it's\n, N'a' /* l'x */"},
        {"a literal holding what looks like SQL", NationalLiterals("SELECT 'a -- [b] /* \"c'"),
         "SELECT N'a -- [b] /* \"c'"},
        {"minus and division", NationalLiterals("SELECT 4-2/1, '5'"), "SELECT 4-2/1, N'5'"},
        {"the OPENJSON text", NationalLiterals("SELECT * FROM OPENJSON('[{\"c0\":\"＂\"}]') r ORDER BY CAST(r.[key] AS int)"),
         "SELECT * FROM OPENJSON(N'[{\"c0\":\"＂\"}]') r ORDER BY CAST(r.[key] AS int)"},
        {"an unclosed literal is left for the server to refuse", NationalLiterals("SELECT 'a"), "SELECT N'a"},
        {"nothing to do", NationalLiterals("DELETE FROM t WHERE ID IN (1,2)"), "DELETE FROM t WHERE ID IN (1,2)"},
    });
}

}  // namespace
}  // namespace tw
