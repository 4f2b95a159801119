// Which engines the local ODBC backend speaks, and what each dialect asks of its driver's
// connection string; the pieces of a connection string the backend reads and writes.
// (Access cannot run here: its dialect is checked as far as it goes without its driver.)
#include <gtest/gtest.h>

#include "localdb/AccessDialect.h"
#include "localdb/LocalConnection.h"
#include "localdb/LocalDialect.h"
#include "localdb/OdbcSqliteDialect.h"
#include "platform/Odbc.h"

namespace tw {
namespace {

TEST(LocalDialects, TheEngineTheDriverNamesChoosesTheDialect) {
    struct Case {
        const char* dbms;
        const char* dialect;  // nullptr: refused
    } cases[] = {
        {"ACCESS", "ACCESS"},   {"access", "ACCESS"}, {"SQLite", "SQLite"},
        {"SQLITE", "SQLite"},   {" SQLite ", "SQLite"},
        {"PostgreSQL", nullptr}, {"Microsoft SQL Server", nullptr}, {"MySQL", nullptr},
        {"SQLite3", nullptr},   {"", nullptr},
    };
    for (const auto& c : cases) {
        auto d = DialectForDbms(c.dbms);
        if (!c.dialect) {
            EXPECT_EQ(d, nullptr) << c.dbms;
        } else {
            ASSERT_NE(d, nullptr) << c.dbms;
            EXPECT_STREQ(d->DbmsName(), c.dialect) << c.dbms;
        }
    }
}

TEST(LocalDialects, AnOdbcStringHasDriverOrDsnElseItNamesAFile) {
    struct Case {
        const char* nome;
        bool odbc;
    } cases[] = {
        {"Driver=SQLite3;Database=/srv/school.db", true},
        {"DRIVER={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=C:\\Tarvelo\\Tarvelo.mdb", true},
        {"dsn=Tarvelo", true},
        {"school.db", false},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\Tarvelo\\Tarvelo.mdb", false},
        {"/srv/driver files/school.db", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsOdbcConnectionString(c.nome), c.odbc) << c.nome;
    EXPECT_EQ(LocalDatabaseDescription("Driver=SQLite3;PWD=x;Database=/srv/school.db", "/opt"),
              "ODBC Driver=SQLite3;Database=/srv/school.db");
    EXPECT_EQ(LocalDatabaseDescription("school.db", "/opt"), "/opt/school.db");
}

TEST(LocalDialects, EachDialectAddsWhatItNeedsOfTheDriverOnce) {
    AccessDialect access;
    OdbcSqliteDialect sqlite;
    const std::string mdb = "Driver={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=C:\\T\\Tarvelo.mdb";
    EXPECT_EQ(access.Prepared(mdb), mdb + ";ExtendedAnsiSQL=1");
    EXPECT_EQ(access.Prepared(mdb + ";extendedansisql=0"), mdb + ";extendedansisql=0");  // the school's own choice stays
    EXPECT_EQ(access.WithLockWait(mdb, std::chrono::seconds(30)), mdb);
    EXPECT_TRUE(access.DriverIsMine(kAccessDriver));
    EXPECT_FALSE(access.DriverIsMine("SQLite3"));

    const std::string db = "Driver=SQLite3;Database=/srv/school.db";
    EXPECT_EQ(sqlite.Prepared(db), db + ";NoCreat=1");
    EXPECT_EQ(sqlite.Prepared(db + ";NoCreat=0"), db + ";NoCreat=0");
    EXPECT_EQ(sqlite.WithLockWait(db, std::chrono::seconds(30)), db + ";Timeout=30000");
    EXPECT_EQ(sqlite.WithLockWait(db + ";Timeout=100000;StepAPI=1", std::chrono::milliseconds(0)),
              db + ";Timeout=1;StepAPI=1");  // no wait: 0 would be the driver's default of 100 s
    EXPECT_TRUE(sqlite.DriverIsMine("SQLite3"));
    EXPECT_FALSE(sqlite.DriverIsMine("PostgreSQL Unicode"));
}

TEST(LocalDialects, AccessTellsItsLockErrorsFromOthers) {
    AccessDialect access;
    struct Case {
        const char* what;
        long native;
        bool lock;
    } cases[] = {
        {"[Microsoft][ODBC Microsoft Access Driver] Could not update; currently locked.", -1102, true},
        {"[Microsoft][ODBC Microsoft Access Driver] something", 3218, true},
        {"[Microsoft][ODBC Microsoft Access Driver] something", -3260, true},
        {"[Microsoft][ODBC Microsoft Access Driver] Could not lock table 't_RigheCorso'; currently in use.", 0, true},
        {"[Microsoft][ODBC Microsoft Access Driver] Syntax error in UPDATE statement.", -3503, false},
        {"[Microsoft][ODBC Microsoft Access Driver] The field is too small to accept the data.", -3163, false},
    };
    for (const auto& c : cases) EXPECT_EQ(access.IsLockConflict(DbError(c.what, "HY000", c.native)), c.lock) << c.what;
}

TEST(OdbcConnectionStrings, AttributesAreReadReplacedAndThePasswordLeftOut) {
    const std::string s = "Driver={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=C:\\a;b\\x.mdb;PWD={p;w}}d};Uid=Admin";
    EXPECT_EQ(odbc::ConnectionAttribute(s, "driver"), "Microsoft Access Driver (*.mdb, *.accdb)");
    EXPECT_EQ(odbc::ConnectionAttribute(s, "DBQ"), "C:\\a");  // an unbraced value ends at ';'
    EXPECT_EQ(odbc::ConnectionAttribute(s, "pwd"), "p;w}d");
    EXPECT_EQ(odbc::ConnectionAttribute(s, "Database"), std::nullopt);
    EXPECT_EQ(odbc::WithoutPassword(s), "Driver={Microsoft Access Driver (*.mdb, *.accdb)};DBQ=C:\\a;b\\x.mdb;Uid=Admin");
    EXPECT_EQ(odbc::WithoutPassword("DSN=Tarvelo;Password=secret"), "DSN=Tarvelo");
    EXPECT_EQ(odbc::WithAttribute("DSN=T;timeout=5;X=1;TIMEOUT=6", "Timeout", "7"), "DSN=T;Timeout=7;X=1");
    EXPECT_EQ(odbc::WithAttribute("DSN=T;", "Timeout", "7"), "DSN=T;Timeout=7");
    EXPECT_EQ(odbc::WithAttribute("DSN=T", "Pwd", "a;b"), "DSN=T;Pwd={a;b}");
}

}  // namespace
}  // namespace tw
