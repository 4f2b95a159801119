// The OPENJSON form of an INSERT's rows for SQL Server: what it sends, and when it leaves the
// rows to the VALUES list.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "web/CloudRow.h"
#include "web/SqlServerRows.h"
#include "web/SqlStatement.h"

namespace tw::test {
namespace {

// A row of t_X: its columns and their literals.
CloudRow X(const std::vector<std::string>& columns, const std::vector<std::string>& literals) {
    return MakeRow("INSERT INTO t_X ", columns, literals);
}

std::vector<std::vector<SqlValue>> Rows(const std::vector<CloudRow>& inserts, CloudRow& first) {
    std::vector<std::vector<SqlValue>> rows;
    for (const CloudRow& row : inserts) {
        if (rows.empty()) first = row;
        rows.push_back(row.values);
    }
    return rows;
}

const std::map<std::string, std::string> kTypes = {
    {"t_x.n", "int"}, {"t_x.d", "float"}, {"t_x.s", "nvarchar"}, {"t_x.g", "date"}, {"t_x.m", "numeric"}};

TEST(SqlServerRows, RowsTravelAsOneJsonTextInTheirOrder) {
    CloudRow head;
    // U+FF02, the fullwidth quote, stays itself: a code page would fold it into a '"' that ends
    // the JSON string.
    auto rows = Rows({X({"n", "d", "s", "g"}, {" 5", "40.95", "'dell''Orso ⛷ Ωμέγα ＂5＂'", "'20250131'"}),
                      X({"n", "d", "s", "g"}, {"-3", "NULL", "''", "'18991230'"})},
                     head);
    ASSERT_EQ(rows.size(), 2u);
    // The JSON text is national, and holds the only literal of the statement: each column takes
    // the property of its name, with no path literal.
    EXPECT_EQ(JsonInsertSql(head.table, head.columns, kTypes, rows, 0, 2),
              "INSERT INTO t_X (n,d,s,g) SELECT g0.c0,g0.c1,g0.c2,g0.c3 FROM OPENJSON(N'["
              "{\"c0\":5,\"c1\":40.95,\"c2\":\"dell''Orso ⛷ Ωμέγα ＂5＂\",\"c3\":\"20250131\"},"
              "{\"c0\":-3,\"c1\":null,\"c2\":\"\",\"c3\":\"18991230\"}]') r"
              " CROSS APPLY OPENJSON(r.value) WITH (c0 int,c1 float,c2 nvarchar(max),"
              "c3 date) g0 ORDER BY CAST(r.[key] AS int)");
    // Only the rows asked for.
    EXPECT_NE(JsonInsertSql(head.table, head.columns, kTypes, rows, 0, 2).find("dell"), std::string::npos);
}

TEST(SqlServerRows, WideRowsAreReadInGroupsOfColumns) {
    std::vector<std::string> columns;
    std::map<std::string, std::string> types;
    std::vector<SqlValue> row;
    for (size_t c = 0; c < 2 * kJsonColumnsPerGroup + 7; ++c) {
        columns.push_back("P" + std::to_string(c));
        types["t_w.p" + std::to_string(c)] = "float";
        SqlValue v;
        v.kind = SqlValue::Kind::Real;
        v.raw = std::to_string(c) + ".5";
        row.push_back(v);
    }
    const std::string sql = JsonInsertSql("t_W", columns, types, {row, row, row}, 1, 2);
    ASSERT_FALSE(sql.empty());
    EXPECT_NE(sql.find(") g2 ORDER BY"), std::string::npos) << sql;
    EXPECT_EQ(sql.find(" g3"), std::string::npos);
    // Every column once in the INSERT and once in the SELECT, in order; two rows in the text.
    EXPECT_NE(sql.find("P39,P40"), std::string::npos);
    EXPECT_NE(sql.find("g0.c39,g1.c40"), std::string::npos);
    EXPECT_NE(sql.find("g2.c86 FROM"), std::string::npos);
    size_t objects = 0;
    for (size_t at = sql.find("{\"c0\""); at != std::string::npos; at = sql.find("{\"c0\"", at + 1)) ++objects;
    EXPECT_EQ(objects, 2u);
}

TEST(SqlServerRows, RowsWithoutAnExactJsonFormKeepTheValuesList) {
    struct Case {
        const char* why;
        std::vector<CloudRow> inserts;
        std::map<std::string, std::string> types;
    };
    const std::vector<Case> cases = {
        {"a single row", {X({"n", "s"}, {"1", "'a'"})}, kTypes},
        {"a column of unknown type", {X({"n", "q"}, {"1", "2"}), X({"n", "q"}, {"3", "4"})}, kTypes},
        {"a type that needs its precision", {X({"n", "m"}, {"1", "2"}), X({"n", "m"}, {"3", "4"})}, kTypes},
        {"a number JSON does not write so", {X({"n", "d"}, {"1", ".5"}), X({"n", "d"}, {"3", "4"})}, kTypes},
        {"an expression", {X({"n", "g"}, {"1", "GETDATE()"}), X({"n", "g"}, {"3", "'20250101'"})}, kTypes},
        {"an empty text into a date", {X({"n", "g"}, {"1", "''"}), X({"n", "g"}, {"3", "'20250101'"})}, kTypes},
        // Babelfish keeps JSON's escapes in what it reads; SQL Server undoes them.
        {"a quote", {X({"n", "s"}, {"1", "'Orsetti \"5\"'"}), X({"n", "s"}, {"3", "'b'"})}, kTypes},
        {"a backslash", {X({"n", "s"}, {"1", "'C:\\x'"}), X({"n", "s"}, {"3", "'b'"})}, kTypes},
        {"a line break", {X({"n", "s"}, {"1", "'a\nb'"}), X({"n", "s"}, {"3", "'b'"})}, kTypes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        CloudRow head;
        auto rows = Rows(c.inserts, head);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(JsonInsertSql(head.table, head.columns, c.types, rows, 0, rows.size()), "");
    }
}

}  // namespace
}  // namespace tw::test
