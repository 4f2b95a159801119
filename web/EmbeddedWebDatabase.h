// Embedded cloud database: a SQLite file stands in for the shop's server (the demo, the
// tests, a school without a server). The database name is the file's path, relative to the
// program's folder unless absolute; server, user and password are kept but not used.
//
// The file is opened at the first statement and never created: a missing file is a DbError
// of that statement, so that a mistyped name reads as "cloud database not reachable" and not
// as an empty database in which the school is unknown.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/SqliteConnection.h"
#include "web/WebDatabase.h"

namespace tw {

class EmbeddedWebDatabase : public WebDatabase {
public:
    explicit EmbeddedWebDatabase(std::filesystem::path programDir);

    void SetServerName(const std::string& server) override { server_ = server; }
    void SetDBName(const std::string& name) override;
    void SetUserName(const std::string& user) override { user_ = user; }
    void SetPassword(const std::string& password) override { password_ = password; }

    Recordset GetRecordset(const std::string& sql) override;
    CommandResult ExecuteCommand(const std::string& sql) override;

    // Writes between BeginBatch and CommitBatch go into one transaction, so that the file is
    // synced once rather than after every row. A statement that fails inside it is undone
    // alone, as it would be on its own. Batches nest; the outermost one commits.
    void BeginBatch() override;
    void CommitBatch() override;
    void RollbackBatch() override;

    // The file the database name stands for.
    std::filesystem::path File() const;

private:
    SqliteConnection& Open();

    std::filesystem::path programDir_;
    std::string server_, name_, user_, password_;
    std::unique_ptr<SqliteConnection> connection_;
    int batchDepth_ = 0;
};

}  // namespace tw
