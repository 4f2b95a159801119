// The cloud database component: the six operations through which every statement for the
// shop's database passes, and what a publication cycle needs besides them: a transaction,
// units of writes that travel together and succeed or fail as one, a lock per school.
// There is no connect call: a backend connects by itself when the first statement arrives.
//
// Failures: every operation raises DbError (the driver's message, SQLSTATE or SQLite code,
// native code; never the password) or Error. A query with no rows is not a failure. The
// setters never fail; a changed value takes effect at the next connection.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Recordset.h"
#include "web/CloudDialect.h"
#include "web/LinkSecurity.h"
#include "web/SqlStatement.h"

namespace tw {

// What ExecuteCommand reports: whether the statement ran and how many rows it changed (0
// when the driver cannot tell). Converted to a boolean it says "the statement ran".
struct CommandResult {
    bool ran = false;
    long rowsAffected = 0;
    explicit operator bool() const { return ran; }
};

// One write of a unit: the rows [first, first + count) of an INSERT (rows of several INSERTs
// with one head), or a statement as text.
struct UnitWrite {
    const std::string* head = nullptr;  // INSERT head; null for a text statement
    const std::vector<std::vector<SqlValue>>* rows = nullptr;
    size_t first = 0, count = 0;
    const std::string* text = nullptr;
    // The INSERT's table and columns as written (for a server that takes rows another way).
    const std::string* table = nullptr;
    const std::vector<std::string>* columns = nullptr;

    std::string Sql() const { return head ? InsertRowsText(*head, *rows, first, count) : *text; }
};

class WebDatabase {
public:
    virtual ~WebDatabase() = default;

    virtual void SetServerName(const std::string& server) = 0;
    virtual void SetDBName(const std::string& name) = 0;
    virtual void SetUserName(const std::string& user) = 0;
    virtual void SetPassword(const std::string& password) = 0;

    // Runs a SELECT; the result is static and fully fetched (RecordCount is the true
    // count), read-only, its fields found by name without regard to case. The caller owns it.
    virtual Recordset GetRecordset(const std::string& sql) = 0;
    // Runs a SELECT and hands over its rows one at a time, none kept: `fields` first (even
    // with no rows), then `row` for each. For reads too large to hold at once.
    virtual void ReadRows(const std::string& sql, const std::function<void(const std::vector<FieldInfo>&)>& fields,
                          const std::function<void(const Row&)>& row) {
        Recordset rs = GetRecordset(sql);
        fields(rs.Fields());
        if (rs.RecordCount() == 0) return;
        for (const Row& r : rs.TakeRows()) row(r);
    }
    // Several SELECTs, in one round trip where the server takes several statements at once;
    // their rows are handed over as ReadRows does, each with the index of its query.
    virtual void ReadRowSets(const std::vector<std::string>& queries,
                             const std::function<void(size_t, const std::vector<FieldInfo>&)>& fields,
                             const std::function<void(size_t, const Row&)>& row) {
        for (size_t q = 0; q < queries.size(); ++q)
            ReadRows(
                queries[q], [&](const std::vector<FieldInfo>& f) { fields(q, f); }, [&](const Row& r) { row(q, r); });
    }
    // Runs an INSERT, UPDATE or DELETE.
    virtual CommandResult ExecuteCommand(const std::string& sql) = 0;
    // The same, for a statement whose failure the caller must learn at once, followed by
    // `query` (when not empty) that reads what it did (an id the database just gave); returns
    // the query's rows. A component that holds writes back sends what it holds, this statement
    // and the query before it returns, in one round trip where the server allows. Raises
    // DbError when the statement is refused; the query is then not answered.
    virtual Recordset ExecuteNow(const std::string& sql, const std::string& query) {
        ExecuteCommand(sql);
        return query.empty() ? Recordset() : GetRecordset(query);
    }

    // --- What a cycle needs; the defaults suit a component with none of it -------------
    // The server kind, once connected (connects when needed).
    virtual CloudDbms Dbms() { return CloudDbms::Other; }
    // One transaction on the connection: until Commit or Rollback nothing is seen by others.
    // Rollback never raises (a connection already gone has rolled back by itself).
    virtual void BeginTransaction() {}
    virtual void CommitTransaction() {}
    virtual void RollbackTransaction() {}
    // False once the transaction begun has ended on its own (lost connection, a failure
    // that undid it): nothing more may be written in it.
    virtual bool TransactionAlive() { return true; }
    // Runs the writes in order as one unit, in one round trip where the server takes
    // several statements at once: either all of them take effect, or none does and DbError
    // is raised (inside a transaction, the transaction stays usable when TransactionAlive).
    // Returns the rows changed by each write.
    virtual std::vector<long> ExecuteUnit(const std::vector<UnitWrite>& writes) {
        std::vector<long> changed;
        for (const UnitWrite& w : writes) changed.push_back(ExecuteCommand(w.Sql()).rowsAffected);
        return changed;
    }
    // ExecuteUnit, then the query, in the same round trip where the server takes several
    // statements at once; the query's rows go to `rows`. When the unit fails, nothing of it
    // took effect, the query is not answered and DbError is raised.
    virtual std::vector<long> ExecuteUnitThenQuery(const std::vector<UnitWrite>& writes, const std::string& query,
                                                   Recordset& rows) {
        std::vector<long> changed = ExecuteUnit(writes);
        rows = GetRecordset(query);
        return changed;
    }
    // Takes the school's publication lock without waiting: true when it is now held by this
    // connection (or process, for a file). It ends with UnlockSchool, the connection or the
    // process.
    virtual bool TryLockSchool(int32_t /*idScuola*/) { return true; }
    virtual void UnlockSchool(int32_t /*idScuola*/) {}
    // Width in characters of the bounded text columns, keyed "table.column" in lower case.
    virtual std::map<std::string, size_t> ColumnWidths() { return {}; }
    // The columns of a table with their types' names, where the server computes the digests of
    // rows (RowDigestsSql); empty elsewhere or when the table is not known. Read once per
    // connection (with ColumnWidths when that came first).
    virtual std::vector<TypedColumn> TypedColumns(const std::string& /*table*/) { return {}; }
    // Seconds a statement may take before it is abandoned as a failure of the link (0: no
    // bound). Also bounds the wait for a locked database file.
    virtual void SetStatementTimeout(int /*seconds*/) {}
    // Drops the connection; the next statement connects anew.
    virtual void Disconnect() {}
    // How the last connection's link is sealed; nothing for a backend with no link (a file).
    virtual std::optional<LinkSecurity> Link() { return std::nullopt; }
    // Calls that went to the server and waited for its answer, since the component was made.
    virtual long RoundTrips() const { return 0; }
};

}  // namespace tw
