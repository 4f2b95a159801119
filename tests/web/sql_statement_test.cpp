// The publisher's rows and statements: literals read by kind, rows rendered as INSERT texts,
// the assignments of an UPDATE, and cutting texts to a column's width.
#include <gtest/gtest.h>

#include <map>

#include "platform/Error.h"
#include "web/CloudDialect.h"
#include "web/CloudRow.h"
#include "web/SqlStatement.h"

namespace tw {
namespace {

using Kind = SqlValue::Kind;

TEST(SqlStatement, LiteralsAreReadByKindAndRowsRenderTheTextTheyWereWrittenAs) {
    struct Case {
        const char* piece;
        std::vector<std::string> columns, literals;
        const char* table;
        std::vector<Kind> kinds;
        std::vector<std::string> texts;  // of the Text values, in order
        const char* sql;
    };
    const std::vector<Case> cases = {
        {"INSERT INTO t_corsi  ", {"IdScuola", "CodiceScuola", "Ordine"}, {" 7", "'DEMO'", " 1"}, "t_corsi",
         {Kind::Integer, Kind::Text, Kind::Integer}, {"DEMO"},
         "INSERT INTO t_corsi  (IdScuola,CodiceScuola,Ordine) VALUES ( 7,'DEMO', 1)"},
        {"INSERT INTO t_ListinoCorsiPacchetto", {"IDScuola", "Prezzo", "PrezzoPag"}, {"7", "40.95", "-2.5E+3"},
         "t_ListinoCorsiPacchetto", {Kind::Integer, Kind::Real, Kind::Real}, {},
         "INSERT INTO t_ListinoCorsiPacchetto(IDScuola,Prezzo,PrezzoPag) VALUES (7,40.95,-2.5E+3)"},
        {"INSERT INTO T ", {"a", "b", "c"}, {"'dell''Orso, sì'", "'a)b(c'", "NULL"}, "T",
         {Kind::Text, Kind::Text, Kind::Null}, {"dell'Orso, sì", "a)b(c"},
         "INSERT INTO T (a,b,c) VALUES ('dell''Orso, sì','a)b(c',NULL)"},
        {"INSERT INTO t ", {"a", "b"}, {"''", "' '"}, "t", {Kind::Text, Kind::Text}, {"", " "},
         "INSERT INTO t (a,b) VALUES ('',' ')"},
        // Not a literal the publisher writes: kept as written.
        {"INSERT INTO t ", {"a", "b", "c"}, {"'x'||'y'", "Now()", "'open"}, "t", {Kind::Other, Kind::Other, Kind::Other},
         {}, "INSERT INTO t (a,b,c) VALUES ('x'||'y',Now(),'open)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const CloudRow row = MakeRow(c.piece, c.columns, c.literals);
        EXPECT_EQ(row.table, c.table);
        ASSERT_EQ(row.values.size(), c.kinds.size());
        std::vector<std::string> texts;
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            EXPECT_EQ(row.values[i].kind, c.kinds[i]) << "value " << i;
            if (row.values[i].kind == Kind::Text) texts.push_back(row.values[i].text);
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(row.Sql(), c.sql);
    }
    EXPECT_THROW(MakeRow("INSERT INTO t ", {"a", "b"}, {"1"}), Error);
}

TEST(SqlStatement, SeveralRowsShareOneHead) {
    const CloudRow a = MakeRow("INSERT INTO t ", {"a", "b"}, {"1", "'x'"});
    const CloudRow b = MakeRow("INSERT INTO t ", {"a", "b"}, {"2", "'it''s'"});
    ASSERT_EQ(a.head, b.head);
    EXPECT_EQ(InsertRowsText(a.head, {a.values, b.values}, 0, 2), "INSERT INTO t (a,b) VALUES (1,'x'),(2,'it''s')");
    EXPECT_EQ(InsertRowsText(a.head, {a.values, b.values}, 1, 1), "INSERT INTO t (a,b) VALUES (2,'it''s')");
}

TEST(SqlStatement, TableAndVerbOfAStatement) {
    EXPECT_EQ(TableOfStatement("DELETE From t_righeCorso WHERE x = 1"), "t_righeCorso");
    EXPECT_EQ(TableOfStatement("UPDATE t_Scuole SET a = 1"), "t_Scuole");
    EXPECT_EQ(TableOfStatement("INSERT INTO t_Livelli (a) VALUES (1)"), "t_Livelli");
    EXPECT_EQ(TableOfStatement("SELECT * FROM t_Scuole"), "");
    EXPECT_EQ(VerbOfStatement("  DELETE From t"), "delete");
}

TEST(SqlStatement, TextsAreCutByCharactersNeverInsideOneOrInsideAnEntity) {
    struct Case {
        std::string text;
        size_t width;
        std::string cut;
    };
    const std::vector<Case> cases = {
        {"abcdef", 6, "abcdef"},
        {"abcdef", 4, "abcd"},
        {"àèìòù€", 3, "àèì"},                  // two- and three-byte characters count once
        {"😀😀😀", 2, "😀😀"},                  // four-byte characters too
        {"l&acute;Orso", 5, "l"},              // "&acut" would show half an entity
        {"l&acute;Orso", 8, "l&acute;"},       // a whole entity stays
        {"A & B", 3, "A "},                    // an ampersand at the end may begin an entity
        {"A & B", 4, "A & "},                  // followed by a blank it is text
        {"", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CutToWidth(c.text, c.width), c.cut) << c.text << " to " << c.width;
        EXPECT_LE(CharacterCount(CutToWidth(c.text, c.width)), c.width);
    }
    EXPECT_EQ(TextValue("dell'Orso").raw, "'dell''Orso'");
}

// SQL Server counts NVARCHAR widths in UTF-16 units: a character beyond the Basic
// Multilingual Plane takes two, and a cut never splits it.
TEST(SqlStatement, TextsAreCutByUtf16UnitsWhereTheServerCountsThem) {
    struct Case {
        std::string text;
        size_t width;
        std::string cut;
        size_t units;  // of the whole text
    };
    const std::vector<Case> cases = {
        {"abcdefghi😀", 10, "abcdefghi", 11},  // fits ten characters, not ten units
        {"abcdefgh😀", 10, "abcdefgh😀", 10},  // fits both
        {"😀😀😀", 5, "😀😀", 6},
        {"😀😀😀", 1, "", 6},                  // no half of a pair
        {"àèìòù€⛷", 4, "àèìò", 7},             // below the four-byte forms one unit each
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextLength(c.text, TextUnit::Utf16), c.units) << c.text;
        const std::string cut = CutToWidth(c.text, c.width, TextUnit::Utf16);
        EXPECT_EQ(cut, c.cut) << c.text << " to " << c.width;
        EXPECT_LE(TextLength(cut, TextUnit::Utf16), c.width);
    }
    EXPECT_EQ(WidthUnit(CloudDbms::SqlServer), TextUnit::Utf16);
    EXPECT_EQ(WidthUnit(CloudDbms::PostgreSQL), TextUnit::Character);
}

TEST(SqlStatement, TheAssignmentsOfAnUpdateAreFoundWhereTheyStand) {
    const std::string sql =
        "UPDATE t_corsi SET TitoloWebLang1 ='dell''Orso, 1',GiorniCorso=' 6', Ordine = 2,Link2='' WHERE IdScuola = 1";
    auto assignments = ParseUpdateAssignments(sql);
    ASSERT_TRUE(assignments);
    ASSERT_EQ(assignments->size(), 4u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"TitoloWebLang1", "'dell''Orso, 1'"}, {"GiorniCorso", "' 6'"}, {"Ordine", "2"}, {"Link2", "''"}};
    for (size_t i = 0; i < expected.size(); ++i) {
        const UpdateAssignment& a = (*assignments)[i];
        EXPECT_EQ(a.column, expected[i].first);
        EXPECT_EQ(sql.substr(a.at, a.value.raw.size()), expected[i].second);
    }
    EXPECT_EQ((*assignments)[0].value.kind, Kind::Text);
    EXPECT_EQ((*assignments)[0].value.text, "dell'Orso, 1");
    EXPECT_EQ((*assignments)[2].value.kind, Kind::Integer);
    for (const char* other : {"DELETE FROM t_corsi WHERE Id = 1", "UPDATE t_corsi SET Titolo = 'open",
                              "INSERT INTO t (a) VALUES (1)"})
        EXPECT_FALSE(ParseUpdateAssignments(other)) << other;
}

TEST(SqlStatement, TheValuesOfAOneRowInsertAreFoundWhereTheyStand) {
    const std::string sql = "INSERT INTO t_corsi  (IdScuola, Titolo,Ordine) VALUES ( 7,'dell''Orso, (1)', NULL)";
    auto values = ParseInsertValues(sql);
    ASSERT_TRUE(values);
    ASSERT_EQ(values->size(), 3u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"IdScuola", " 7"}, {"Titolo", "'dell''Orso, (1)'"}, {"Ordine", " NULL"}};
    for (size_t i = 0; i < expected.size(); ++i) {
        const UpdateAssignment& v = (*values)[i];
        EXPECT_EQ(v.column, expected[i].first);
        EXPECT_EQ(sql.substr(v.at, v.value.raw.size()), expected[i].second);
    }
    EXPECT_EQ((*values)[1].value.text, "dell'Orso, (1)");
    EXPECT_EQ((*values)[2].value.kind, Kind::Null);
    for (const char* other : {"INSERT INTO t (a,b) VALUES (1,2),(3,4)", "INSERT INTO t (a,b) VALUES (1)",
                              "INSERT INTO t (a) SELECT 1", "INSERT INTO t (a) VALUES ('open)",
                              "UPDATE t SET a = 1"})
        EXPECT_FALSE(ParseInsertValues(other)) << other;
}

TEST(CloudDialect, ManyRowsForPostgresTravelAsTypedArrays) {
    const CloudRow a = MakeRow("INSERT INTO t_X ", {"n", "d", "s"}, {" 5", "40.95", "'it''s \"q\" \\'"});
    const CloudRow b = MakeRow("INSERT INTO t_X ", {"n", "d", "s"}, {"-3", "NULL", "''"});
    const std::map<std::string, std::string> types = {{"t_x.n", "int4"}, {"t_x.d", "float8"}, {"t_x.s", "varchar"}};
    EXPECT_EQ(ArrayInsertSql(a.table, a.columns, types, {a.values, b.values}, 0, 2),
              "INSERT INTO t_X (n,d,s) SELECT * FROM unnest('{5,-3}'::int4[],'{40.95,NULL}'::float8[],"
              "'{\"it''s \\\"q\\\" \\\\\",\"\"}'::varchar[])");
    // A column of unknown type, or a value with no array form: the VALUES list is kept.
    EXPECT_EQ(ArrayInsertSql(a.table, a.columns, {{"t_x.n", "int4"}}, {a.values}, 0, 1), "");
    const CloudRow other = MakeRow("INSERT INTO t_X ", {"n", "d", "s"}, {"1", "2", "Now()"});
    EXPECT_EQ(ArrayInsertSql(other.table, other.columns, types, {other.values}, 0, 1), "");
}

TEST(CloudDialect, PassingFailuresAreToldFromLastingOnes) {
    struct Case {
        CloudDbms dbms;
        const char* state;
        long native;
        bool transient;
    };
    const std::vector<Case> cases = {
        {CloudDbms::PostgreSQL, "08S01", 0, true},   // link lost
        {CloudDbms::PostgreSQL, "57P01", 0, true},   // server shutting down
        {CloudDbms::PostgreSQL, "40P01", 0, true},   // deadlock victim
        {CloudDbms::PostgreSQL, "HYT00", 0, true},   // time-out
        {CloudDbms::PostgreSQL, "23505", 0, false},  // a duplicate key is the data's fault
        {CloudDbms::PostgreSQL, "42P01", 0, false},  // no such table
        {CloudDbms::SqlServer, "42000", 40613, true},
        {CloudDbms::SqlServer, "40001", 1205, true},
        {CloudDbms::SqlServer, "HY000", 10054, true},
        {CloudDbms::SqlServer, "23000", 2627, false},
        {CloudDbms::SqlServer, "08S01", 0, true},          // FreeTDS: a link lost or reset
        {CloudDbms::SqlServer, "HYT00", 0, true},          // FreeTDS: a statement or login time-out
        {CloudDbms::SqlServer, "01000", 20017, true},      // FreeTDS: the server's stream ended
        {CloudDbms::SqlServer, "HY000", 20004, true},      // FreeTDS: read from the server failed
        {CloudDbms::SqlServer, "01000", 0, false},         // a message, no failure
        {CloudDbms::SqlServer, "24000", 0, false},         // a cursor misread is the program's fault
        {CloudDbms::SqlServer, "42000", 33557097, false},  // T-SQL server: an error it has no number for
        {CloudDbms::SQLite, "database is locked", 5, true},
        {CloudDbms::SQLite, "constraint failed", 19, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTransientFailure(c.dbms, c.state, c.native), c.transient)
            << DbmsLabel(c.dbms) << " " << c.state << " " << c.native;
    // Failures of the database itself stop the cycle rather than refuse row after row.
    EXPECT_TRUE(IsDatabaseFailure(CloudDbms::SQLite, "database or disk is full", 13));
    EXPECT_TRUE(IsDatabaseFailure(CloudDbms::SQLite, "disk I/O error", 10 | (3 << 8)));
    EXPECT_FALSE(IsDatabaseFailure(CloudDbms::SQLite, "constraint failed", 19));
    EXPECT_TRUE(IsDatabaseFailure(CloudDbms::PostgreSQL, "53100", 0));
    EXPECT_FALSE(IsDatabaseFailure(CloudDbms::PostgreSQL, "22001", 0));  // value too long: the row's fault
    EXPECT_TRUE(IsDatabaseFailure(CloudDbms::SqlServer, "42000", 9002));
    EXPECT_EQ(DbmsFromName("PostgreSQL"), CloudDbms::PostgreSQL);
    EXPECT_EQ(DbmsFromName("Microsoft SQL Server"), CloudDbms::SqlServer);
    EXPECT_EQ(DbmsFromName("SQLite"), CloudDbms::SQLite);
    EXPECT_EQ(DbmsFromName("ACCESS"), CloudDbms::Other);
}

}  // namespace
}  // namespace tw
