// A school database on a real SQLite file, opened through the facade as the program opens
// it (through the backend the test is given: the file, or the file through the SQLite3 ODBC
// driver), with a view that counts what the queries ask of the user interface. Messages are
// on, so that any query the database refuses shows up as a recorded message box.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "localdb/CTarveloDS.h"
#include "platform/Date.h"
#include "platform/SqliteConnection.h"
#include "platform/View.h"
#include "publication/CTarveloDB.h"
#include "tests/support/LocalBackends.h"
#include "tests/support/TestSupport.h"

namespace tw::test {

class CountingView : public View {
public:
    void MsgBox(const std::string& text, MsgIcon, const std::string&) override { messages.push_back(text); }
    MousePointer GetMousePointer() const override { return pointer; }
    void SetMousePointer(MousePointer p) override {
        pointer = p;
        ++pointerChanges;
        if (p == MousePointer::Hourglass) ++hourglasses;
    }
    void DoEvents() override { ++events; }

    MousePointer pointer = MousePointer::Default;
    int pointerChanges = 0;
    int hourglasses = 0;
    int events = 0;
    std::vector<std::string> messages;
};

class SchoolTest : public ::testing::TestWithParam<LocalBackend> {
protected:
    // Builds the school from the schema and the fixture (tests/fixtures/<fixture>.sql);
    // `extra` runs after it, before the facade reads the configuration.
    void Open(const std::string& fixture, const std::string& extra = "") {
        {
            // One transaction: the file is written once rather than once per statement.
            SqliteConnection raw(dir / "school.db", SqliteConnection::Mode::CreateIfMissing);
            raw.ExecuteScript("BEGIN;\n" + ReadFile(SourceFile("schema/local.sql")) + "\n" +
                              ReadFile(SourceFile("tests/fixtures/" + fixture + ".sql")) + "\n" + extra + "\nCOMMIT;");
        }
        WriteFile(dir / "TVDataServer.ini", "[DataBase]\nNome=" + LocalNome(GetParam(), dir.path(), "school.db") + "\n");
        db = std::make_unique<CTarveloDB>(context);
        ASSERT_TRUE(db->Initializa());
    }
    // Changes the file directly, as another program would.
    void Sql(const std::string& script) {
        SqliteConnection raw(dir / "school.db");
        raw.ExecuteScript(script);
    }
    void TearDown() override {
        // Every query of the tests must run: a refused one would have shown a message.
        EXPECT_TRUE(view.messages.empty()) << view.messages.front();
        EXPECT_EQ(view.pointer, MousePointer::Default) << "the mouse pointer was not put back";
    }

    static double D(int y, int m, int d) { return DateSerial(y, m, d); }
    static double T(int h, int m) { return TimeSerial(h, m, 0); }

    // The values of one field over all rows, from the first.
    static std::vector<Variant> Column(Recordset& rs, const std::string& field) {
        std::vector<Variant> out;
        if (rs.RecordCount() == 0) return out;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) out.push_back(rs[field]);
        return out;
    }
    static std::vector<long> Ids(Recordset& rs, const std::string& field) {
        std::vector<long> out;
        for (const Variant& v : Column(rs, field)) out.push_back(v.toLong());
        return out;
    }

    TempDir dir;
    CountingView view;
    RunContext context{dir.path(), view};
    std::unique_ptr<CTarveloDB> db;
};

}  // namespace tw::test
