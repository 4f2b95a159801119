// The demo school published from the same starting files twice, the local school once as a
// SQLite file and once through the SQLite3 ODBC driver: the cloud receives the same rows
// (table by table, every column) and the local database keeps the same first-day marks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "app/Main.h"
#include "platform/SqliteConnection.h"
#include "tests/app/RecordingFrontEnd.h"
#include "tests/support/LocalBackends.h"
#include "tests/support/TestSupport.h"

namespace tw {
namespace {

using Tables = std::map<std::string, std::vector<std::string>>;

// Every row of every table of a SQLite file, each row as the text of its values, sorted.
Tables Rows(const std::filesystem::path& file) {
    SqliteConnection db(file);
    Tables out;
    Recordset tables = db.QueryNative("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", true);
    for (; !tables.IsEOF(); tables.MoveNext()) {
        const std::string t = tables["name"].toText();
        std::vector<std::string>& rows = out[t];
        Recordset rs = db.QueryNative("SELECT * FROM \"" + t + "\"", true);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            std::string row;
            for (size_t i = 0; i < rs.Fields().size(); ++i) {
                const Variant& v = rs.FieldAt(i);
                row += (v.isNull() ? std::string("NULL") : std::string(TypeName(v.type())) + ":" + v.toText()) + "|";
            }
            rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end());
    }
    return out;
}

std::vector<std::string> Marks(const std::filesystem::path& school) {
    SqliteConnection db(school);
    std::vector<std::string> out;
    Recordset rs = db.QueryNative("SELECT IdRigaCorso, PrimoGiornoWeb FROM t_RigheCorso ORDER BY IdRigaCorso", true);
    for (; !rs.IsEOF(); rs.MoveNext()) out.push_back(rs["IdRigaCorso"].toText() + "=" + rs["PrimoGiornoWeb"].toText());
    return out;
}

struct Publication {
    int status = -1;
    Tables cloud;
    std::vector<std::string> marksBefore, marksAfter;
};

// The demo school as scripts/demo makes it, published in full through the given backend.
Publication PublishDemo(test::LocalBackend backend) {
    test::TempDir dir;
    {
        SqliteConnection school(dir / "school.db", SqliteConnection::Mode::CreateIfMissing);
        school.ExecuteScript("BEGIN;" + test::ReadFile(test::SourceFile("schema/local.sql")) +
                             test::ReadFile(test::SourceFile("schema/demo.sql")) + "COMMIT;");
    }
    test::CreateDatabase(dir / "cloud.sqlite", {"schema/cloud.sqlite.sql", "schema/demo_cloud.sql"});
    test::WriteFile(dir / "TVDataServer.ini", "[DataBase]\nNome=" + test::LocalNome(backend, dir.path(), "school.db") +
                                                  "\n[TarveloWeb]\nNome=cloud.sqlite\n");
    Publication p;
    p.marksBefore = Marks(dir / "school.db");
    RecordingFrontEnd ui;
    p.status = Main({}, dir.path().string(), ui);
    p.cloud = Rows(dir / "cloud.sqlite");
    p.marksAfter = Marks(dir / "school.db");
    return p;
}

TEST(LocalBackendsPublication, TheDemoSchoolPublishesTheSameThroughTheFileAndThroughOdbc) {
    const Publication file = PublishDemo(test::LocalBackend::File);
    const Publication odbc = PublishDemo(test::LocalBackend::Odbc);
    EXPECT_EQ(file.status, 0);
    EXPECT_EQ(odbc.status, 0);
    ASSERT_EQ(file.cloud.size(), odbc.cloud.size());
    size_t rows = 0;
    for (const auto& [table, fileRows] : file.cloud) {
        ASSERT_TRUE(odbc.cloud.count(table)) << table;
        EXPECT_TRUE(fileRows == odbc.cloud.at(table)) << "the cloud table " << table << " differs";
        rows += fileRows.size();
    }
    EXPECT_GT(rows, 2000u);  // the whole catalogue, not an empty cloud twice
    EXPECT_NE(file.marksAfter, file.marksBefore);  // the run wrote first-day marks...
    EXPECT_EQ(odbc.marksBefore, file.marksBefore);
    EXPECT_TRUE(odbc.marksAfter == file.marksAfter) << "the first-day marks differ";  // ...the same ones
}

}  // namespace
}  // namespace tw
