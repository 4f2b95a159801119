// Embedded cloud database: a SQLite file stands in for the shop's server (the demo, the
// tests, a school without a server). The database name is the file's path, relative to the
// program's folder unless absolute; server, user and password are kept but not used.
//
// The file is opened at the first statement and never created: a missing file is a DbError
// of that statement, so that a mistyped name reads as "cloud database not reachable" and not
// as an empty database in which the school is unknown.
//
// Rows of a unit are written through prepared statements with bound values, one statement
// compiled per INSERT head, inside a savepoint. The school lock is a lock on one byte of the
// file per school.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/FileLock.h"
#include "platform/SqliteConnection.h"
#include "web/WebDatabase.h"

namespace tw {

class EmbeddedWebDatabase : public WebDatabase {
public:
    explicit EmbeddedWebDatabase(std::filesystem::path programDir);
    ~EmbeddedWebDatabase() override;

    void SetServerName(const std::string& server) override { server_ = server; }
    void SetDBName(const std::string& name) override;
    void SetUserName(const std::string& user) override { user_ = user; }
    void SetPassword(const std::string& password) override { password_ = password; }

    Recordset GetRecordset(const std::string& sql) override;
    void ReadRows(const std::string& sql, const std::function<void(const std::vector<FieldInfo>&)>& fields,
                  const std::function<void(const Row&)>& row) override;
    CommandResult ExecuteCommand(const std::string& sql) override;

    CloudDbms Dbms() override { return CloudDbms::SQLite; }
    void BeginTransaction() override;
    void CommitTransaction() override;
    void RollbackTransaction() override;
    bool TransactionAlive() override;
    std::vector<long> ExecuteUnit(const std::vector<UnitWrite>& writes) override;
    bool TryLockSchool(int32_t idScuola) override;
    void UnlockSchool(int32_t idScuola) override;
    void SetStatementTimeout(int seconds) override;
    void Disconnect() override;

    // The file the database name stands for.
    std::filesystem::path File() const;

private:
    class PreparedInsert;
    SqliteConnection& Open();
    long WriteRows(const UnitWrite& write);

    std::filesystem::path programDir_;
    std::string server_, name_, user_, password_;
    int timeoutSeconds_ = 0;
    std::unique_ptr<SqliteConnection> connection_;
    std::map<std::string, std::unique_ptr<PreparedInsert>> prepared_;  // by INSERT head; finalised first
    bool inTransaction_ = false;
    std::map<int32_t, FileByteLock> locks_;
};

}  // namespace tw
