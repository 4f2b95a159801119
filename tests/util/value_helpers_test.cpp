/*
 * Unit tests for the value helpers and for UpdateFieldByKey. Each formatting helper (SpecSQL,
 * NonNull, WebText, DoubleQuotes, FileNameOf, TimeText) is checked against a table of inputs and
 * expected outputs, most of them edge cases. UpdateFieldByKey is run against a real local SQLite
 * file opened through CTarveloDS. The file and its settings are written before the facade is
 * built.
 */
#include <gtest/gtest.h>

#include "localdb/CTarveloDS.h"
#include "platform/Date.h"
#include "platform/Error.h"
#include "platform/Text.h"
#include "tests/support/TestSupport.h"
#include "util/SpecSQL.h"

namespace tw {
namespace {

// Each placeholder takes the next argument in order. The unclosed "%D(" cases show that the rest
// of the format becomes the date pattern, so the "%S" inside it is never read as a placeholder and
// its argument stays unused.
TEST(SpecSQL, Placeholders) {
    Variant jan31 = Variant::Date(DateSerial(2025, 1, 31));
    Variant t1405 = Variant::Date(TimeSerial(14, 5, 0));
    struct Case {
        const char* format;
        std::vector<Variant> args;
        std::string expected;
    } cases[] = {
        {"%N.%N.%N", {Variant(int32_t{3}), Variant(int32_t{1}), Variant(int32_t{27})}, "3.1.27"},
        {"SELECT * FROM %S", {Variant("t_Corsi")}, "SELECT * FROM t_Corsi"},
        {"%Q%S%Q", {Variant("abc")}, "\"abc\""},
        {"a%%b", {}, "a%b"},
        {"a%zb", {}, "ab"},
        {"abc%", {}, "abc"},
        {"%s!", {Variant("low")}, "low!"},
        {"#%D(mm/dd/yyyy)#", {jan31}, "#01/31/2025#"},
        {"%D(hh:mm)", {t1405}, "14:05"},
        {"x%D(dd-mm-yyyy", {jan31}, "x31-01-2025"},                  // unclosed pattern: used, then stop
        {"x%D(YYYY and %S", {jan31, Variant("never read")}, "x2025 a031 %0"},  // the rest is pattern
        {"%S(dropped)!", {Variant("v")}, "v!"},
        {"[%S]", {Variant::Null()}, "[]"},
        {"%R%T", {}, "\n\t"},
        {"%N", {Variant(2.5)}, "2.5"},
        {"%N-%N", {Variant(int32_t{1}), Variant(int32_t{2}), Variant(int32_t{3})}, "1-2"},  // extras ignored
    };
    // Streaming the format makes a failing case name itself in the test output.
    for (const auto& c : cases) EXPECT_EQ(SpecSQL(c.format, c.args), c.expected) << c.format;
    // Extra arguments are ignored, as the last case shows, but too few raise Error rather than
    // giving an empty placeholder.
    EXPECT_THROW(SpecSQL("%S and %S", {Variant("one")}), Error);
}

// A null gets its default only for the exact uppercase letters N, T, D and B. N falls back to
// int16 0 unless a default is passed.
TEST(NonNull, NullsByTypeLetter) {
    EXPECT_EQ(NonNull(Variant::Null(), "N"), Variant(int16_t{0}));
    EXPECT_EQ(NonNull(Variant::Null(), "N", Variant(7.5)), Variant(7.5));
    EXPECT_TRUE(NonNull(Variant::Null(), "n").isNull());  // exact letter only
    EXPECT_TRUE(NonNull(Variant::Null(), "X").isNull());
    EXPECT_EQ(NonNull(Variant::Null(), "T").toText(), "");
    EXPECT_EQ(NonNull(Variant::Null(), "D").toDate(), DateSerial(1980, 1, 1));
    EXPECT_FALSE(NonNull(Variant::Null(), "B").toBool());
    // The letter picks a default only for nulls; it never converts a value that is present.
    Variant zeroText("0");
    Variant same = NonNull(zeroText, "B");
    EXPECT_TRUE(same.isText());  // not null: returned unchanged, no conversion
    EXPECT_EQ(same.text(), "0");
}

// The max cut counts escaped output. For example, "l'aula" becomes "l&acute;aula", whose first 5
// characters are "l&acu".
TEST(WebText, EscapesApostrophesAndLineBreaks) {
    struct Case {
        std::string text;
        bool noBreaks;
        int16_t max;
        std::string expected;
    } cases[] = {
        {"l'aula", false, 0, "l&acute;aula"},
        {"line1\r\nline2", false, 0, "line1<BR/>line2"},
        {"line1\r\nline2", true, 0, "line1line2"},
        {"a\rb\nc", true, 0, "a\rb\nc"},  // lone CR or LF stays
        {"l'aula", false, 5, "l&acu"},     // cut after escaping
        {"\r\r\n\n", true, 0, ""},         // a pair formed by dropping one goes too
    };
    for (const auto& c : cases) EXPECT_EQ(WebText(c.text, c.noBreaks, c.max), c.expected) << c.text;
}

// "Città" is 5 characters but 6 bytes, since à takes two bytes in UTF-8. Fourteen copies give 70
// characters and 84 bytes. A 60-character cut is 12 whole copies, 72 bytes, so a byte cut would
// split an à.
TEST(WebText, CutsByCharactersKeepingUtf8Valid) {
    std::string title;
    for (int i = 0; i < 14; ++i) title += "Città";  // 70 characters, 84 bytes
    ASSERT_EQ(CharCount(title), 70u);
    std::string cut = WebText(title, true, 60);
    EXPECT_EQ(CharCount(cut), 60u);
    // The cut is a byte prefix of the input; nothing is re-encoded.
    EXPECT_EQ(cut, title.substr(0, cut.size()));
    EXPECT_EQ(cut.substr(cut.size() - 6), "Città");  // 60 = 12 whole words, the last à whole
}

TEST(DoubleQuotes, DoublesBothQuotes) {
    EXPECT_EQ(DoubleQuotes("O'Neil"), "O''Neil");
    EXPECT_EQ(DoubleQuotes("\"word\""), "\"\"word\"\"");
    EXPECT_EQ(DoubleQuotes(""), "");
}

// Both separators count, whichever comes last. A bare name with no separator yields an empty
// result, not the name.
TEST(FileNameOf, PartAfterTheLastSeparator) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\Img\\logo.jpg", "logo.jpg"}, {"img/a/b.png", "b.png"}, {"logo.jpg", ""},
        {"", ""}, {"C:\\Img\\", ""}, {"a/b\\c.gif", "c.gif"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
}

// Hours are zero-padded, the date part of a date-time is dropped, text passes through unchanged
// and null gives empty text.
TEST(TimeText, AlwaysHoursMinutesSecondsWithColons) {
    EXPECT_EQ(TimeText(Variant::Date(TimeSerial(7, 5, 0))), "07:05:00");
    EXPECT_EQ(TimeText(Variant::Date(DateSerial(2025, 1, 31) + TimeSerial(23, 59, 59))), "23:59:59");
    EXPECT_EQ(TimeText(Variant("14:30:00")), "14:30:00");
    EXPECT_EQ(TimeText(Variant::Null()), "");
}

// The database file and the ini naming it must exist before CTarveloDS is constructed, since it
// reads them then. Row -2 checks that a negative key is handled like any other.
class UpdateByKey : public ::testing::Test {
protected:
    void SetUp() override {
        test::CreateDatabase(dir / "local.db", {});
        SqliteConnection db(dir / "local.db");
        db.ExecuteScript(
            "CREATE TABLE t_Zone (IDZona INTEGER PRIMARY KEY, Descrizione TEXT COLLATE NOCASE, Maps TEXT);"
            "INSERT INTO t_Zone VALUES (-2, 'Sotto zero', NULL), (5, 'Piazza', NULL);");
        test::WriteFile(dir / "TVDataServer.ini", "[DataBase]\nNome=local.db\n");
        context.showMessages = false;
        ds = std::make_unique<CTarveloDS>(context);
    }
    std::string Zone(int id) {
        return ds->OpenRecordset("SELECT Descrizione FROM t_Zone WHERE IDZona = " + std::to_string(id), true)["Descrizione"]
            .toText();
    }
    // Declaration order matters: context uses dir.path(), and ds is declared last so it is
    // destroyed before the directory goes.
    test::TempDir dir;
    SilentView view;
    test::TestLocalRun context{dir.path(), view};
    std::unique_ptr<CTarveloDS> ds;
};

TEST_F(UpdateByKey, WritesTheRowFoundByItsKey) {
    EXPECT_TRUE(UpdateFieldByKey(*ds, 5, {"Descrizione", "Maps"}, {Variant("Funivia"), Variant("http://m")}, "t_Zone", "IDZona"));
    EXPECT_EQ(Zone(5), "Funivia");
    EXPECT_TRUE(UpdateFieldByKey(*ds, -2, {"Descrizione"}, {Variant("Meno due")}, "t_Zone", "IDZona"));
    EXPECT_EQ(Zone(-2), "Meno due");
}

// A bad column makes the whole call fail: the valid Descrizione written beside it is not kept
// either, so row 5 still reads "Piazza".
TEST_F(UpdateByKey, UnknownKeyOrBadFieldWritesNothing) {
    EXPECT_FALSE(UpdateFieldByKey(*ds, 99, {"Descrizione"}, {Variant("x")}, "t_Zone", "IDZona"));
    EXPECT_FALSE(UpdateFieldByKey(*ds, 5, {"Descrizione", "NoSuchColumn"}, {Variant("x"), Variant("y")}, "t_Zone", "IDZona"));
    EXPECT_EQ(Zone(5), "Piazza");
}

}  // namespace
}  // namespace tw
