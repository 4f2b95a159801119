#include <gtest/gtest.h>

#include "platform/Error.h"
#include "CloudFixture.h"
#include "platform/SqliteConnection.h"
#include "web/EmbeddedWebDatabase.h"

namespace tw {
namespace {

class EmbeddedBatch : public ::testing::Test {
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

TEST_F(EmbeddedBatch, WritesOfABatchShowOnlyOnceCommittedAndAFailureStaysAlone) {
    {
        WebBatchScope outer(web);
        web.ExecuteCommand("INSERT INTO t_Scuole (codiceScuola) VALUES ('A')");
        EXPECT_THROW(web.ExecuteCommand("INSERT INTO t_NoSuchTable (x) VALUES (1)"), DbError);
        {
            WebBatchScope inner(web);  // nested: only the outermost commits
            web.ExecuteCommand("INSERT INTO t_Scuole (codiceScuola) VALUES ('B')");
        }
        EXPECT_EQ(Schools(), 0);  // another reader does not see them yet
    }
    EXPECT_EQ(Schools(), 2);
}

TEST_F(EmbeddedBatch, RollbackDropsTheBatch) {
    web.BeginBatch();
    web.ExecuteCommand("INSERT INTO t_Scuole (codiceScuola) VALUES ('A')");
    web.RollbackBatch();
    web.CommitBatch();  // nothing open any more: no effect
    EXPECT_EQ(Schools(), 0);
    web.ExecuteCommand("INSERT INTO t_Scuole (codiceScuola) VALUES ('C')");  // outside a batch: at once
    EXPECT_EQ(Schools(), 1);
}

}  // namespace
}  // namespace tw
