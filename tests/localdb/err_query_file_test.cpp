// errQuery.txt, the text of the last local query that failed: written beside the program for
// its owner alone, never through a link put in its place.
#include <gtest/gtest.h>

#include "localdb/CTarveloDS.h"
#include "tests/support/TestSupport.h"

namespace tw {
namespace {

class ErrQueryFile : public ::testing::Test {
protected:
    void SetUp() override {
        SqliteConnection(dir / "school.db", SqliteConnection::Mode::CreateIfMissing)
            .ExecuteScript("CREATE TABLE t_Zone (IDZona INTEGER PRIMARY KEY);");
        test::WriteFile(dir / "TVDataServer.ini", "[DataBase]\nNome=school.db\n");
    }

    test::TempDir dir, elsewhere;
    test::RecordingView view;
    test::TestLocalRun run{dir.path(), view};
};

TEST_F(ErrQueryFile, IsTheOwnersAlone) {
    CTarveloDS ds(run);
    EXPECT_FALSE(ds.OpenRecordset("SELECT * FROM NoTable", true).IsOpen());
    EXPECT_EQ(test::ReadFile(dir / "errQuery.txt"), "SELECT * FROM NoTable\r\n");
    EXPECT_EQ(std::filesystem::status(dir / "errQuery.txt").permissions(), std::filesystem::perms(0600));
    EXPECT_EQ(ds.WriteFailure(), "");
    EXPECT_EQ(view.shown.size(), 1u);
}

// The query's failure is still shown, once, with why its file was not written; the file the
// link leads to is left as it was, and the connection remembers the failure for the exit status.
TEST_F(ErrQueryFile, ALinkInItsPlaceIsRefusedAndTold) {
    test::WriteFile(elsewhere / "victim", "precious\n");
    std::filesystem::create_symlink(elsewhere / "victim", dir / "errQuery.txt");
    CTarveloDS ds(run);
    EXPECT_FALSE(ds.OpenRecordset("SELECT * FROM NoTable", true).IsOpen());
    EXPECT_EQ(test::ReadFile(elsewhere / "victim"), "precious\n");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "errQuery.txt"));
    const std::string file = "'" + (dir / "errQuery.txt").string() + "'";
    EXPECT_NE(ds.WriteFailure().find(file), std::string::npos) << ds.WriteFailure();
    ASSERT_EQ(view.shown.size(), 1u);
    EXPECT_EQ(view.shown[0].text.rfind("Annotazione -> In questo momento archivio non raggiungibile", 0), 0u);
    EXPECT_NE(view.shown[0].text.find("no such table"), std::string::npos) << view.shown[0].text;
    EXPECT_NE(view.shown[0].text.find("\rCannot write " + file + ": it is a symbolic link"), std::string::npos)
        << view.shown[0].text;
}

}  // namespace
}  // namespace tw
