// The local database as a SQLite file: the program's Jet texts are translated into SQLite's
// dialect (platform/JetSql.h), and Jet's Instr is registered as a function of the file's
// connection. Built only where SQLite is linked in.
#pragma once

#include <filesystem>

#include "localdb/LocalConnection.h"
#include "platform/SqliteConnection.h"

namespace tw {

class SqliteLocalConnection : public LocalConnection {
public:
    // Opens the existing file; raises DbError naming it when it cannot be opened or is not a
    // database (never creates one).
    explicit SqliteLocalConnection(const std::filesystem::path& file);

    long Execute(std::string_view sql) override;
    Recordset Query(std::string_view sql, bool readOnly) override;
    void BeginTrans() override { file_.BeginTrans(); }
    void CommitTrans() override { file_.CommitTrans(); }
    void RollbackTrans() override { file_.RollbackTrans(); }
    bool InTransaction() const override { return file_.InTransaction(); }
    void SetLockWait(std::chrono::milliseconds wait) override;
    std::string Description() const override { return file_.file().string(); }
    std::string DbmsName() const override { return "SQLite"; }
    std::vector<std::string> TableNames() override;

    // The file's own connection, in SQLite's dialect (tests look beneath the translation).
    SqliteConnection& File() { return file_; }

private:
    SqliteConnection file_;
};

}  // namespace tw
