// One connection to a SQLite database file, with statements, recordsets and transactions.
//
// Texts are in SQLite's own dialect (the local database's Jet texts are translated by its
// backend, localdb/SqliteLocalConnection.h). Query results are fully fetched; an updatable result writes its
// changes back to the rows it came from. Failures raise DbError carrying SQLite's message
// and extended result code.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Recordset.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tw {

class SqliteConnection {
public:
    enum class Mode { OpenExisting, CreateIfMissing };
    // Opens the file; raises DbError when it cannot be opened (or does not exist with
    // OpenExisting: the local database is never created by accident).
    explicit SqliteConnection(const std::filesystem::path& file, Mode mode = Mode::OpenExisting);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Runs one statement; returns the number of rows it changed.
    int ExecuteNative(std::string_view sql);
    Recordset QueryNative(std::string_view sql, bool readOnly);
    // The same query's rows one at a time, none kept: `fields` first (even with no rows),
    // then `row` for each.
    void EachRow(std::string_view sql, const std::function<void(const std::vector<FieldInfo>&)>& fields,
                 const std::function<void(const Row&)>& row);
    // Runs a script of several statements (schemas, fixtures).
    void ExecuteScript(std::string_view sql);

    // How long a statement waits for another program's lock on the file before it fails.
    void SetBusyTimeout(int milliseconds);

    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    // True while a transaction is open (false again once SQLite has rolled one back itself,
    // as it does after some failed statements: a full disk, an I/O error).
    bool InTransaction() const;

    const std::filesystem::path& file() const { return file_; }
    sqlite3* handle() const { return db_.get(); }

private:
    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::filesystem::path file_;
    std::unique_ptr<sqlite3, Closer> db_;
};

// Raises DbError with the connection's last message when `rc` is not a success code.
void CheckSqlite(sqlite3* db, int rc);

}  // namespace tw
