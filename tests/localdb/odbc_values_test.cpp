// The same SQLite file read and written through the file backend and through the SQLite3
// ODBC driver: every value comes back as the same kind of value with the same value, for each
// declared type the schema uses and for computed columns; and a value written back through an
// updatable recordset is stored the same way (storage class and text) by both. (A column
// without a declared type, which the schema never has, the driver calls VARCHAR.)
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "localdb/OdbcLocalConnection.h"
#include "localdb/SqliteLocalConnection.h"
#include "platform/Date.h"
#include "platform/Error.h"
#include "tests/support/TestSupport.h"

namespace tw {
namespace {

const char* kValues =
    "CREATE TABLE v (Id INTEGER PRIMARY KEY, I INTEGER, R REAL, D DOUBLE, C CURRENCY, T TEXT COLLATE NOCASE,"
    " W VARCHAR(20), B BIT, Da DATE, Ti TIME, Dt DATETIME, N NUMERIC);"
    "INSERT INTO v VALUES (1, 5, 12.5, 40.95, 3, 'abc', '123', -1, '2025-01-31', '09:30:00', '2025-01-31 10:11:12', 7);"
    "INSERT INTO v (Id) VALUES (2);"
    "INSERT INTO v VALUES (3, -2147483649, 3.0, 0.1, 2.25, '007', 'È più', 0, '10:00:00', '2025-02-01', '2025-02-01', 2.5);"
    "INSERT INTO v VALUES (4, 2147483647, 1e20, -0.5, 0, '', '2025-03-01', 1, 'no date', 'x', '', 1e-5);";

class OdbcSqliteValues : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"file.db", "odbc.db"})
            SqliteConnection(dir / name, SqliteConnection::Mode::CreateIfMissing).ExecuteScript(kValues);
        file = std::make_unique<SqliteLocalConnection>(dir / "file.db");
        odbc = std::make_unique<OdbcLocalConnection>("Driver=SQLite3;Database=" + (dir / "odbc.db").string());
    }

    // Every value of the query, field by field and row by row, the same through both.
    void ExpectSameRows(const std::string& sql) {
        Recordset a = file->Query(sql, true);
        Recordset b = odbc->Query(sql, true);
        ASSERT_EQ(a.RecordCount(), b.RecordCount()) << sql;
        ASSERT_EQ(a.Fields().size(), b.Fields().size()) << sql;
        // The kind of each field (the driver gives the declared type without its size: "VARCHAR").
        for (size_t i = 0; i < a.Fields().size(); ++i)
            EXPECT_EQ(a.Fields()[i].type, b.Fields()[i].type) << sql << " field " << a.Fields()[i].name;
        if (a.RecordCount() == 0) return;
        for (a.MoveFirst(), b.MoveFirst(); !a.IsEOF(); a.MoveNext(), b.MoveNext()) {
            for (size_t i = 0; i < a.Fields().size(); ++i) {
                const Variant& x = a.FieldAt(i);
                const Variant& y = b.FieldAt(i);
                EXPECT_TRUE(x.type() == y.type() && x == y)
                    << sql << ", field " << a.Fields()[i].name << ": file " << TypeName(x.type()) << " '"
                    << (x.isNull() ? "NULL" : x.toText()) << "', ODBC " << TypeName(y.type()) << " '"
                    << (y.isNull() ? "NULL" : y.toText()) << "'";
            }
        }
    }

    // Storage class and text of every column of row `id`, as SQLite itself holds them.
    std::string Stored(const std::string& name, int id) {
        SqliteConnection raw(dir / name);
        std::string out;
        for (const char* c : {"I", "R", "D", "C", "T", "W", "B", "Da", "Ti", "Dt", "N"}) {
            Recordset rs = raw.QueryNative(std::string("SELECT typeof(") + c + ") AS k, quote(" + c + ") AS q FROM v WHERE Id = " +
                                               std::to_string(id),
                                           true);
            out += std::string(c) + "=" + rs["k"].toText() + ":" + rs["q"].toText() + " ";
        }
        return out;
    }

    test::TempDir dir;
    std::unique_ptr<LocalConnection> file, odbc;
};

TEST_F(OdbcSqliteValues, EveryDeclaredTypeReadsAsTheFileGivesIt) { ExpectSameRows("SELECT * FROM v ORDER BY Id"); }

TEST_F(OdbcSqliteValues, ComputedColumnsReadAsTheFileGivesThem) {
    // Aggregates and expressions (no declared type), a date in a computed column, a flag
    // worked out by the database, an alias of a declared column; texts of the program's
    // dialect on the way in.
    ExpectSameRows(
        "SELECT Id, Min(Da) AS m, Max(R) AS r, count(*) AS n, (B = true) AS f, I * 2 AS x, D + 1 AS y, 'lit' AS s,"
        " Da AS alias, Instr(1, T, 'B') AS p, #02/01/2025# AS literal FROM v GROUP BY Id ORDER BY Id");
    // (A computed real beyond 15 significant digits, such as an average of thirds, comes
    // through the driver cut to 15: the amounts the program sums have fewer.)
    ExpectSameRows("SELECT Min(Da) AS first, Sum(C) AS total, Sum(R) AS r FROM v");
}

TEST_F(OdbcSqliteValues, WritesBackAreStoredAsTheFileStoresThem) {
    struct Case {
        const char* field;
        Variant value;
    } cases[] = {
        {"I", Variant(int32_t{42})},       {"I", Variant(int64_t{5000000000})},  {"R", Variant(0.1)},
        {"D", Variant(-7.25)},             {"C", Variant(19.9)},                 {"T", Variant("nuovo testo")},
        {"W", Variant("àèìòù")},           {"B", Variant(true)},                 {"B", Variant(false)},
        {"Da", Variant::Date(DateSerial(2025, 12, 24))},
        {"Ti", Variant::Date(TimeSerial(14, 5, 0))},
        {"Dt", Variant::Date(DateSerial(2025, 12, 24) + TimeSerial(8, 0, 30))},
        {"N", Variant(int32_t{3})},        {"T", Variant::Null()},
        {"Da", Variant::Date(DateSerial(2026, 1, 2) + TimeSerial(9, 0, 0))},
    };
    for (const auto& c : cases) {
        for (LocalConnection* db : {file.get(), odbc.get()}) {
            Recordset rs = db->Query("SELECT * FROM v WHERE Id = 1", false);
            rs.Update({c.field}, {c.value});
        }
        EXPECT_EQ(Stored("file.db", 1), Stored("odbc.db", 1)) << c.field << " = " << (c.value.isNull() ? "NULL" : c.value.toText());
    }
    // A row added through an updatable recordset reads back as stored, its key given by the database.
    for (LocalConnection* db : {file.get(), odbc.get()}) {
        Recordset rs = db->Query("SELECT * FROM v WHERE Id = 0", false);
        rs.AddNew({"T", "B", "Da"}, {Variant("nuova"), Variant(true), Variant::Date(DateSerial(2025, 5, 1))});
        EXPECT_EQ(rs["Id"].toLong(), 5);
        EXPECT_EQ(rs["B"].type(), Variant::Type::Bool);
        EXPECT_TRUE(rs["Da"].isDate());
        rs.Delete();
        rs.AddNew({"T"}, {Variant("ultima")});
    }
    EXPECT_EQ(Stored("file.db", 5), Stored("odbc.db", 5));  // the deleted row's id, given again
    ExpectSameRows("SELECT * FROM v ORDER BY Id");
}

// A row that is no longer there cannot be written back: an error, as from the file.
TEST_F(OdbcSqliteValues, ARowGoneSinceItWasReadIsNotWrittenBack) {
    for (LocalConnection* db : {file.get(), odbc.get()}) {
        Recordset rs = db->Query("SELECT * FROM v WHERE Id = 3", false);
        db->Execute("DELETE FROM v WHERE Id = 3");
        EXPECT_THROW(rs.Update({"T"}, {Variant("x")}), Error);
        EXPECT_THROW(rs.Delete(), Error);
    }
}

}  // namespace
}  // namespace tw
