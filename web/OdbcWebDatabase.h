// Server cloud database through unixODBC: production is SQL Server / Azure SQL (Microsoft's
// or FreeTDS's driver), the tests use PostgreSQL (psqlODBC) and SQLite (sqliteodbc).
//
// The connection string is DSN-less, built from the driver name and further attributes given
// at construction and from the server, database, user and password of the setters. The
// connection opens at the first statement and stays open; a setter that changes a value, or
// an error saying the link is gone (SQLSTATE class 08), closes it so that the next statement
// connects again -- except inside a transaction: a transaction never goes on, half done, on
// a new connection; every statement fails until the transaction is rolled back.
//
// Every call is bounded: statements carry the query time-out, and a watchdog cuts the link
// of a call that outlives it by a few seconds (a silent peer), so the call fails as a lost
// link instead of waiting for ever.
//
// A server link must be encrypted (see LinkSecurity): the driver is asked for encryption
// when the options ask nothing of it, the server is asked after connecting, and a plain link
// is refused before any statement of the caller's is sent, unless the settings allow it.
// On PostgreSQL the connection makes sure standard_conforming_strings is on, so that a
// backslash in a text is a backslash.
//
// Failures raise DbError carrying the driver's messages, the SQLSTATE and native code of the
// first diagnostic record. Neither the connection string nor the password ever appears in
// an error.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "web/WebDatabase.h"

namespace tw {

// One attribute value of an ODBC connection string: in braces (with "}" doubled) when it
// holds a character that would end or split it, as is otherwise.
std::string OdbcAttributeValue(const std::string& value);

// "DRIVER={driver};SERVER=...;DATABASE=...;UID=...;PWD=...;" followed by `options` (further
// attributes written as the driver expects them, e.g. "Port=1433;Encrypt=yes"). Blank
// values are left out.
std::string OdbcConnectionString(const std::string& driver, const std::string& server, const std::string& database,
                                 const std::string& user, const std::string& password, const std::string& options);

class OdbcWebDatabase : public WebDatabase {
public:
    // `allowPlainLink`: a link the server does not encrypt is used (the caller warns);
    // otherwise connecting over it fails with DbError (SQLSTATE 28000) saying which setting
    // changes that.
    OdbcWebDatabase(std::string driver, std::string options, bool allowPlainLink = false);
    ~OdbcWebDatabase() override;
    OdbcWebDatabase(OdbcWebDatabase&&) noexcept;
    OdbcWebDatabase& operator=(OdbcWebDatabase&&) noexcept;

    void SetServerName(const std::string& server) override { Change(server_, server); }
    void SetDBName(const std::string& name) override { Change(database_, name); }
    void SetUserName(const std::string& user) override { Change(user_, user); }
    void SetPassword(const std::string& password) override { Change(password_, password); }

    Recordset GetRecordset(const std::string& sql) override;
    void ReadRows(const std::string& sql, const std::function<void(const std::vector<FieldInfo>&)>& fields,
                  const std::function<void(const Row&)>& row) override;
    void ReadRowSets(const std::vector<std::string>& queries,
                     const std::function<void(size_t, const std::vector<FieldInfo>&)>& fields,
                     const std::function<void(size_t, const Row&)>& row) override;
    CommandResult ExecuteCommand(const std::string& sql) override;

    CloudDbms Dbms() override;
    void BeginTransaction() override;
    void CommitTransaction() override;
    void RollbackTransaction() override;
    bool TransactionAlive() override;
    std::vector<long> ExecuteUnit(const std::vector<UnitWrite>& writes) override;
    std::vector<long> ExecuteUnitThenQuery(const std::vector<UnitWrite>& writes, const std::string& query,
                                           Recordset& rows) override;
    bool TryLockSchool(int32_t idScuola) override;
    void UnlockSchool(int32_t idScuola) override;
    std::map<std::string, size_t> ColumnWidths() override;
    std::vector<TypedColumn> TypedColumns(const std::string& table) override;
    void SetStatementTimeout(int seconds) override { timeoutSeconds_ = seconds; }
    void Disconnect() override;
    long RoundTrips() const override { return roundTrips_; }
    std::optional<LinkSecurity> Link() override { return link_; }

private:
    struct Session;  // environment and connection handles, kept out of this header
    Session& Connect();
    // After connecting: what the server says of the link, kept in link_; refuses a plain link
    // unless allowed, and turns PostgreSQL's standard strings on where they are off.
    void CheckLink();
    // FreeTDS: "Servername=<server>" where its configuration file has a section for the server
    // (and the options name none), so that it reads the certificate authority there; empty
    // otherwise, and the server goes as SERVER=.
    std::string ServerOptions() const;
    // The options of the connection string: the settings' own, and ServerOptions.
    std::string ConnectionOptions() const;
    Session& Live();
    // The time-out handed to the driver with each statement (0: none).
    int DriverTimeout(const Session& session) const;
    Recordset Query(const std::string& sql);
    // The rows of the first `results` results of `sql` that have columns, one at a time, each
    // with its result's index; answers how many results were read.
    size_t Stream(const std::string& sql, size_t results,
                  const std::function<void(size_t, const std::vector<FieldInfo>&)>& fields,
                  const std::function<void(size_t, const Row&)>& row);
    // The row counts of the statements of `sql`; the rows of a query among them go to `rows`.
    std::vector<long> Execute(const std::string& sql, Recordset* rows = nullptr);
    // Runs `call` as a statement on the link: counted, bounded by the watchdog, and a link
    // failure forgets the connection (or breaks the transaction).
    template <typename Call>
    auto OnLink(Call&& call);
    void ForgetBrokenConnection(const DbError& error);
    void Change(std::string& setting, const std::string& value);
    // The unit inside a savepoint; `query` (when not empty) runs inside it too, after the
    // writes, and its rows go to `rows`.
    std::vector<long> RunUnit(const std::vector<UnitWrite>& writes, const std::string& query = "",
                              Recordset* rows = nullptr);
    // After a statement failed inside the transaction: rolls back to `savepoint` (none: nothing
    // to roll back) where the transaction goes on; where the failure ended the transaction on
    // the server, rolls it back whole, breaks it (nothing more is written in it) and raises
    // `failure` saying so.
    void KeepOrEndTransaction(const std::string& savepoint, const DbError& failure);
    // SQL Server: whether the probe (TransactionStateSql) finds the transaction open.
    bool TransactionStateIsOpen(const std::string& probe);
    // The text that sends a write: the server's fastest form for rows where it has one.
    std::string WriteSql(CloudDbms dbms, const UnitWrite& write);
    // `sql`, or the write's VALUES list when `sql` is empty (rows without a faster form).
    static std::string OrValues(std::string sql, const UnitWrite& write);
    // Keeps the column types of a (t, c, y) result.
    void KeepColumnTypes(Recordset& rs);
    // The column types ("table.column" -> type name), read with `typesSql` once per component.
    const std::map<std::string, std::string>& ColumnTypes(const std::string& typesSql);
    // SQL Server: whether the server reads rows as JSON (OPENJSON), asked once.
    bool TakesJsonRows();

    std::string driver_, options_, server_, database_, user_, password_;
    bool allowPlainLink_ = false;
    std::optional<LinkSecurity> link_;
    int timeoutSeconds_ = 0;
    long roundTrips_ = 0;
    bool inTransaction_ = false;
    bool transactionBroken_ = false;
    long units_ = 0;  // units of writes sent, for their savepoints' names
    // Type names of the cloud's columns ("table.column" in lower case), read once.
    std::optional<std::map<std::string, std::string>> columnTypes_;
    std::optional<bool> jsonRows_;
    std::unique_ptr<Session> session_;
};

}  // namespace tw
