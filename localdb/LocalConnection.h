// The one connection to the school's local database, whatever reaches it: a SQLite file, or
// an ODBC driver (an Access database on a school's Windows office, a SQLite file through the
// SQLite3 driver). Every text it takes is in the program's own dialect (Jet, the office
// database's); a backend translates where its database speaks another.
//
// Failures raise DbError with the database's own words and code (SQLite's extended code, or
// ODBC's SQLSTATE and native error); misuse (no transaction to commit) raises Error.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Recordset.h"

namespace tw {

class LocalConnection {
public:
    virtual ~LocalConnection() = default;

    // Runs one statement; returns the number of rows it changed.
    virtual long Execute(std::string_view sql) = 0;
    // Runs a query and fetches every row. An updatable result (readOnly false) writes its
    // changes back through this connection.
    virtual Recordset Query(std::string_view sql, bool readOnly) = 0;

    virtual void BeginTrans() = 0;
    virtual void CommitTrans() = 0;
    virtual void RollbackTrans() = 0;
    // True while a transaction is open (false again once the database has undone one itself,
    // where it tells: SQLite after a full disk or an I/O error).
    virtual bool InTransaction() const = 0;

    // How long a statement waits for another program's lock before it fails.
    virtual void SetLockWait(std::chrono::milliseconds wait) = 0;

    // Where the database is, for messages and logs: the file's path, or the ODBC connection
    // string without its password.
    virtual std::string Description() const = 0;
    // The database engine as the driver names it ("SQLite" for a file; "ACCESS", "SQLite"
    // through ODBC).
    virtual std::string DbmsName() const = 0;
    // The names of the database's tables (for the read cache to know what a text names).
    virtual std::vector<std::string> TableNames() = 0;
};

// True when the text of [DataBase] Nome is an ODBC connection string (it has "Driver=" or
// "DSN=", without regard to case); otherwise it names a SQLite file.
bool IsOdbcConnectionString(const std::string& connectionString);

// The database file named by a file connection string: a plain path, or the Data Source of
// an ADO-style string; relative paths are taken from `base`.
std::filesystem::path DatabaseFileOf(const std::string& connectionString, const std::filesystem::path& base);

// Where the connection string leads, for messages and the run log: the file's path, or
// "ODBC " and the string without its password.
std::string LocalDatabaseDescription(const std::string& connectionString, const std::filesystem::path& base);

// Opens the local database the connection string names (relative file names from
// `programDir`). Raises DbError when it cannot be opened, or when an ODBC driver reports a
// database engine whose dialect this program does not speak (the message names it and what
// is accepted). The caller owns the connection.
std::unique_ptr<LocalConnection> OpenLocalConnection(const std::string& connectionString,
                                                     const std::filesystem::path& programDir);

}  // namespace tw
