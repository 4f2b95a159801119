// The local database through an ODBC driver: [DataBase] Nome is a connection string (with
// Driver= or DSN=). The engine the driver reports (SQL_DBMS_NAME) chooses the dialect
// (localdb/LocalDialect.h): Microsoft Access gets the program's SQL as written, SQLite
// through its ODBC driver the file backend's translation; any other engine is refused.
//
// Updatable results write back through this connection with by-key UPDATE, INSERT and
// DELETE statements and bound parameters (the key from SQLPrimaryKeys, else the table's
// first unique index, else every column of the row as read). The lock wait goes to the
// driver where it takes one; beyond that, a statement refused for another program's lock is
// tried again until the wait is spent.
//
// Failures raise DbError with the driver's messages, SQLSTATE and native code; neither the
// password nor the connection string's PWD ever appears in one.
#pragma once

#include <memory>
#include <string>

#include "localdb/LocalConnection.h"

namespace tw {

class OdbcLocalConnection : public LocalConnection {
public:
    // Connects; raises DbError when the driver cannot connect, or when it reports an engine
    // whose dialect this program does not speak (naming it and what is accepted).
    explicit OdbcLocalConnection(const std::string& connectionString);
    ~OdbcLocalConnection() override;
    OdbcLocalConnection(const OdbcLocalConnection&) = delete;
    OdbcLocalConnection& operator=(const OdbcLocalConnection&) = delete;

    long Execute(std::string_view sql) override;
    Recordset Query(std::string_view sql, bool readOnly) override;
    void BeginTrans() override;
    void CommitTrans() override;
    void RollbackTrans() override;
    bool InTransaction() const override;
    void SetLockWait(std::chrono::milliseconds wait) override;
    std::string Description() const override;
    std::string DbmsName() const override;
    std::vector<std::string> TableNames() override;

    // Runs a text in the engine's own dialect, untranslated (tests look beneath the dialect).
    long ExecuteNative(const std::string& sql);

    struct Session;  // handles, dialect and the statements on them; shared with the writers

private:
    std::shared_ptr<Session> session_;
};

}  // namespace tw
