// Each construct of the local dialect, run on a real SQLite file through both backends that
// translate it (the file itself, and the file through the SQLite3 ODBC driver): the text goes
// in as the data layers write it, and the rows that come out are checked.
#include <gtest/gtest.h>

#include "platform/Date.h"
#include "platform/Error.h"
#include "platform/JetSql.h"
#include "localdb/OdbcLocalConnection.h"
#include "localdb/SqliteLocalConnection.h"
#include "tests/support/LocalBackends.h"
#include "tests/support/TestSupport.h"

namespace tw {
namespace {

class JetOnSqlite : public ::testing::TestWithParam<test::LocalBackend> {
protected:
    void SetUp() override {
        SqliteConnection(dir / "jet.db", SqliteConnection::Mode::CreateIfMissing).ExecuteScript(
            "CREATE TABLE t_RigheCorso (IdRigaCorso INTEGER PRIMARY KEY, IDCorso INTEGER, Data DATE, Dalle TIME,"
            " Alle TIME, InWeb BIT DEFAULT 0, PrimoGiornoWeb BIT DEFAULT 0, AP TEXT COLLATE NOCASE);"
            "CREATE TABLE t_Specialita (IDZpecialita INTEGER PRIMARY KEY, DescrSpecialita TEXT COLLATE NOCASE,"
            " EscludiWEB BIT DEFAULT 0);"
            "CREATE TABLE t_Agenzie (IDAgenzia INTEGER PRIMARY KEY, Descrizione TEXT COLLATE NOCASE,"
            " PIVA TEXT COLLATE NOCASE, WEB BIT DEFAULT 0);"
            "CREATE TABLE t_Cartellini (Id INTEGER PRIMARY KEY, IdAgenzia INTEGER, TotImporto REAL);"
            "INSERT INTO t_RigheCorso VALUES"
            " (1, 1, '2025-01-31', '09:00:00', '11:00:00', -1, -1, 'A'),"
            " (2, 1, '2025-02-01', '14:00:00', '16:00:00', -1, -1, 'A'),"
            " (3, 2, '2025-02-02', '09:00:00', '12:00:00', 0, 0, 'R');"
            "INSERT INTO t_Specialita VALUES (1, 'Freeride', 0), (2, 'Interno*', 0), (3, 'Gare', -1);"
            "INSERT INTO t_Agenzie VALUES (1, 'Hotel Alpino', '111', -1), (2, 'Hotel dell''Orso', '222', 0);"
            "INSERT INTO t_Cartellini VALUES (1, 1, 10), (2, 1, 5.5), (3, 2, 7);");
        if (GetParam() == test::LocalBackend::File) db = std::make_unique<SqliteLocalConnection>(dir / "jet.db");
        else db = std::make_unique<OdbcLocalConnection>("Driver=SQLite3;Database=" + (dir / "jet.db").string());
    }
    std::vector<long> Ids(const std::string& jet, const char* column) {
        Recordset rs = db->Query(jet, true);
        std::vector<long> ids;
        while (!rs.IsEOF()) {
            ids.push_back(rs[column].toLong());
            rs.MoveNext();
        }
        return ids;
    }
    test::TempDir dir;
    std::unique_ptr<LocalConnection> db;
};

TEST_P(JetOnSqlite, DateLiteralsCompareWithStoredDates) {
    EXPECT_EQ(Ids("SELECT * FROM t_RigheCorso WHERE t_RigheCorso.Data >= #02/01/2025# ORDER BY Data", "IdRigaCorso"),
              (std::vector<long>{2, 3}));
    EXPECT_EQ(Ids("SELECT * FROM t_RigheCorso WHERE Data = #1/31/2025#", "IdRigaCorso"), (std::vector<long>{1}));
    EXPECT_EQ(Ids("SELECT * FROM t_RigheCorso WHERE (((t_RigheCorso.Data)<=#01/31/2025#) AND ((t_RigheCorso.Data)>=#01/31/2025#));",
                  "IdRigaCorso"),
              (std::vector<long>{1}));
}

TEST_P(JetOnSqlite, TimeLiteralsCompareWithStoredTimes) {
    // Occupations overlapping 10:00-15:00 on 1 February, written as the occupation query writes them.
    EXPECT_EQ(Ids("SELECT * FROM t_RigheCorso WHERE (Data = #02/01/2025# AND Dalle < #15:00#  AND Alle > #10:00# )",
                  "IdRigaCorso"),
              (std::vector<long>{2}));
    EXPECT_EQ(Ids("SELECT * FROM t_RigheCorso WHERE Dalle <= #09:00# ORDER BY IdRigaCorso", "IdRigaCorso"),
              (std::vector<long>{1, 3}));
}

TEST_P(JetOnSqlite, TrueAndFalseAreMinusOneAndZero) {
    EXPECT_EQ(Ids("SELECT * FROM t_Agenzie WHERE WEB = true", "IDAgenzia"), (std::vector<long>{1}));
    EXPECT_EQ(Ids("SELECT * FROM t_Specialita WHERE EscludiWEB = false ORDER BY IDZpecialita", "IDZpecialita"),
              (std::vector<long>{1, 2}));
    // A word inside a string stays a word.
    EXPECT_EQ(db->Query("SELECT 'true or false' AS t", true)["t"].toText(), "true or false");
}

TEST_P(JetOnSqlite, InstrFindsTextWithoutRegardToCase) {
    EXPECT_EQ(Ids("SELECT t_Specialita.* FROM t_Specialita WHERE Instr(1,[t_specialita].[DescrSpecialita],'*')=0"
                  " AND EscludiWEB = false ORDER BY IDZpecialita",
                  "IDZpecialita"),
              (std::vector<long>{1}));
    struct Case {
        const char* expr;
        long expected;
    } cases[] = {
        {"Instr(1, 'abcabc', 'C')", 3}, {"Instr(4, 'abcabc', 'c')", 6}, {"Instr(1, 'abc', 'x')", 0},
        {"Instr(1, 'àbc', 'c')", 3},    {"Instr(9, 'abc', 'a')", 0},
        {"Instr(2, Lower('A,B,C'), ',')", 2}, {"Instr(1, 'x' || Instr(1, 'ab', 'b'), '2')", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db->Query(std::string("SELECT ") + c.expr + " AS n", true)["n"].toLong(), c.expected) << c.expr;
    // A null anywhere gives null, as in Jet.
    for (const char* expr : {"Instr(1, NULL, 'a')", "Instr(1, 'a', NULL)", "Instr(NULL, 'a', 'a')"})
        EXPECT_TRUE(db->Query(std::string("SELECT ") + expr + " AS n", true)["n"].isNull()) << expr;
}

TEST_P(JetOnSqlite, DoubleQuotedStringsAreTexts) {
    EXPECT_EQ(Ids("SELECT * FROM t_Agenzie WHERE Descrizione = \"Hotel dell'Orso\"", "IDAgenzia"), (std::vector<long>{2}));
    EXPECT_EQ(db->Query("SELECT \"say \"\"hi\"\"\" AS t", true)["t"].toText(), "say \"hi\"");
    // A quoted text that tries to end the string early stays one value.
    EXPECT_TRUE(Ids("SELECT * FROM t_Agenzie WHERE Descrizione = \"x' OR '1'='1\"", "IDAgenzia").empty());
}

TEST_P(JetOnSqlite, TableQualifiedColumnsInUpdate) {
    int n = db->Execute("UPDATE t_RigheCorso SET t_RigheCorso.PrimoGiornoWeb = 0 WHERE t_RigheCorso.IDCorso =  1");
    EXPECT_EQ(n, 2);
    EXPECT_EQ(Ids("SELECT * FROM t_RigheCorso WHERE PrimoGiornoWeb = true", "IdRigaCorso").size(), 0u);
}

TEST_P(JetOnSqlite, ParenthesisedUnionMembers) {
    std::string c = "(Data = #02/01/2025# AND Dalle < #15:00#  AND Alle > #10:00# )";
    std::string jet = "(SELECT IDCorso, Data, Dalle, Alle FROM t_RigheCorso WHERE " + c + ")\nUNION ALL\n" +
                      "(SELECT IDCorso, Data, Dalle, Alle FROM t_RigheCorso WHERE " + c + ") Union " +
                      " (SELECT IDCorso, Data, Dalle, Alle FROM t_RigheCorso WHERE IDCorso = 2)";
    Recordset rs = db->Query(jet, true);
    // UNION ALL keeps the duplicate, the last UNION folds it: rows of course 1 and 2.
    EXPECT_EQ(rs.RecordCount(), 2);
    // A parenthesised sub-query that is not part of a union keeps its parentheses.
    EXPECT_EQ(Ids("SELECT * FROM t_Agenzie WHERE IDAgenzia IN (SELECT IdAgenzia FROM t_Cartellini WHERE TotImporto > 6)"
                  " ORDER BY IDAgenzia",
                  "IDAgenzia"),
              (std::vector<long>{1, 2}));
}

TEST_P(JetOnSqlite, ConstantInGroupByGroupsNothing) {
    Recordset rs = db->Query(
        "SELECT Sum(t_Cartellini.TotImporto) AS totale, t_agenzie.PIVA AS codice, t_agenzie.Descrizione as descrizione,"
        " 0 as percentuale FROM t_agenzie LEFT JOIN t_Cartellini ON t_agenzie.IDAgenzia = t_Cartellini.IdAgenzia"
        " GROUP BY t_agenzie.PIVA, t_agenzie.Descrizione,0;",
        true);
    ASSERT_EQ(rs.RecordCount(), 2);
    EXPECT_EQ(rs["codice"].toText(), "111");
    EXPECT_EQ(rs["totale"].toDouble(), 15.5);
    EXPECT_EQ(rs["percentuale"].toLong(), 0);
}

TEST_P(JetOnSqlite, CreateTableInTheDefinitionDialect) {
    db->Execute(
        "CREATE TABLE t_Casse (IDCassa IDENTITY, Descrizione TEXT(50) WITH COMPRESSION , Note MEMO WITH COMPRESSION,"
        " Tipo INTEGER DEFAULT 0, Esterna BIT DEFAULT 0, Importo DOUBLE DEFAULT 0, Giorno DATE, IDReparto LONG DEFAULT 0"
        ", PRIMARY KEY(IDCassa))");
    db->Execute("INSERT INTO t_Casse (Descrizione, Giorno) VALUES ('Cassa Uno', #03/02/2025#)");
    db->Execute("INSERT INTO t_Casse (Descrizione) VALUES ('Cassa Due')");
    Recordset rs = db->Query("SELECT * FROM t_Casse WHERE Descrizione = 'CASSA UNO'", true);  // text without case
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs["IDCassa"].toLong(), 1);  // numbered by the database
    EXPECT_EQ(rs["Esterna"].type(), Variant::Type::Bool);
    EXPECT_FALSE(rs["Esterna"].toBool());
    EXPECT_EQ(rs["Giorno"].toDate(), DateSerial(2025, 3, 2));
    EXPECT_EQ(rs["IDReparto"].toLong(), 0);
    EXPECT_EQ(db->Query("SELECT Max(IDCassa) AS m FROM t_Casse", true)["m"].toLong(), 2);
}

TEST_P(JetOnSqlite, AlterTableAddsSeveralColumnsAsOneChange) {
    db->Execute("ALTER TABLE t_Agenzie ADD eMail TEXT(100) WITH COMPRESSION, Sconto DOUBLE DEFAULT 0,  Attiva BIT DEFAULT 0");
    Recordset rs = db->Query("SELECT eMail, Sconto, Attiva FROM t_Agenzie WHERE IDAgenzia = 1", true);
    EXPECT_TRUE(rs["eMail"].isNull());
    EXPECT_EQ(rs["Sconto"].toDouble(), 0);
    EXPECT_FALSE(rs["Attiva"].toBool());
    // One column already there: the statement fails and adds none of the others.
    EXPECT_THROW(db->Execute("ALTER TABLE t_Agenzie ADD Nuova LONG DEFAULT 0, eMail TEXT(10)"), DbError);
    EXPECT_THROW(db->Query("SELECT Nuova FROM t_Agenzie", true), DbError);
}

TEST_P(JetOnSqlite, AlterTableDropsAColumn) {
    db->Execute("ALTER TABLE t_Agenzie DROP COLUMN PIVA");
    EXPECT_THROW(db->Query("SELECT PIVA FROM t_Agenzie", true), DbError);
    EXPECT_EQ(db->Query("SELECT count(*) AS n FROM t_Agenzie", true)["n"].toLong(), 2);
}

TEST(JetTranslation, LeavesStringContentsAlone) {
    auto out = TranslateJetToSqlite("SELECT '#01/02/2025#', 'a \"b\" true' FROM x WHERE y = true");
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], "SELECT '#01/02/2025#', 'a \"b\" true' FROM x WHERE y = -1");
}

TEST(JetTranslation, GroupByOfOnlyAConstantIsDropped) {
    auto out = TranslateJetToSqlite("SELECT count(*) FROM x GROUP BY 0 ORDER BY 1");
    EXPECT_EQ(out[0].find("GROUP"), std::string::npos);
}

INSTANTIATE_LOCAL_BACKENDS(JetOnSqlite);

}  // namespace
}  // namespace tw
