#include <gtest/gtest.h>

#include "CloudFixture.h"
#include "platform/Error.h"
#include "platform/SqliteConnection.h"
#include "web/EmbeddedWebDatabase.h"

namespace tw {
namespace {

class EmbeddedTransaction : public ::testing::Test {
protected:
    void SetUp() override {
        SqliteConnection(file, SqliteConnection::Mode::CreateIfMissing)
            .ExecuteScript(test::ReadFile(test::SourceFile("schema/cloud.sqlite.sql")));
        web.SetDBName("cloud.sqlite");
    }
    long Schools() {
        SqliteConnection db(file);
        return db.QueryNative("SELECT count(*) AS n FROM t_Scuole", true)["n"].toLong();
    }
    test::TempDir dir;  // the web tests' own helpers (CloudFixture.h)
    std::filesystem::path file = dir.path() / "cloud.sqlite";
    EmbeddedWebDatabase web{dir.path()};
};

TEST_F(EmbeddedTransaction, WritesShowOnlyOnceCommittedAndAFailedUnitIsUndoneAlone) {
    const std::string a = "INSERT INTO t_Scuole (codiceScuola) VALUES ('A')";
    const std::string bad = "INSERT INTO t_NoSuchTable (x) VALUES (1)";
    const std::string b = "INSERT INTO t_Scuole (codiceScuola) VALUES ('B')";
    web.BeginTransaction();
    web.ExecuteUnit({UnitWrite{nullptr, nullptr, 0, 0, &a}});
    // The unit with the failing statement leaves nothing, also not its good first statement.
    EXPECT_THROW(web.ExecuteUnit({UnitWrite{nullptr, nullptr, 0, 0, &b}, UnitWrite{nullptr, nullptr, 0, 0, &bad}}),
                 DbError);
    EXPECT_TRUE(web.TransactionAlive());
    EXPECT_EQ(Schools(), 0);  // another reader does not see the transaction's rows
    web.CommitTransaction();
    EXPECT_EQ(Schools(), 1);
}

TEST_F(EmbeddedTransaction, RollbackDropsEverything) {
    web.BeginTransaction();
    web.ExecuteCommand("INSERT INTO t_Scuole (codiceScuola) VALUES ('A')");
    web.RollbackTransaction();
    EXPECT_FALSE(web.TransactionAlive());
    web.RollbackTransaction();  // nothing open any more: no effect
    EXPECT_EQ(Schools(), 0);
    web.ExecuteCommand("INSERT INTO t_Scuole (codiceScuola) VALUES ('C')");  // outside a transaction: at once
    EXPECT_EQ(Schools(), 1);
}

TEST_F(EmbeddedTransaction, SchoolLockIsPerSchoolAndEndsWithItsHolder) {
    EmbeddedWebDatabase other{dir.path()};
    other.SetDBName("cloud.sqlite");
    ASSERT_TRUE(web.TryLockSchool(5));
    EXPECT_FALSE(other.TryLockSchool(5));  // a second holder of the same school waits
    EXPECT_TRUE(other.TryLockSchool(6));   // another school does not
    web.UnlockSchool(5);
    EXPECT_TRUE(other.TryLockSchool(5));
}

}  // namespace
}  // namespace tw
