/*
 * Implements the WebDatabase interface over a SQLite file, with every statement going through one
 * SqliteConnection that Open creates on first use. SetDBName and Disconnect drop that connection,
 * so the next statement reopens the file. Transactions are tracked by inTransaction_, but each
 * check also asks SQLite whether it is still in autocommit, because the database can undo a
 * transaction on its own. ExecuteUnit wraps a batch of UnitWrites in a savepoint, and WriteRows
 * reuses one cached PreparedInsert per INSERT head. That cache is cleared before the connection
 * closes. School locks are FileByteLock objects held in locks_ until UnlockSchool erases them.
 */
#include "web/EmbeddedWebDatabase.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdlib>

#include "platform/Error.h"

namespace tw {

// "head(?,?,...)" compiled once; each row binds its values and steps it.
class EmbeddedWebDatabase::PreparedInsert {
public:
    PreparedInsert(sqlite3* db, const std::string& head, size_t columns) : db_(db) {
        // For columns = 3 the loop appends "?", ",?" and ",?", giving head + "(?,?,?)".
        std::string sql = head + "(";
        for (size_t i = 0; i < columns; ++i) sql += i ? ",?" : "?";
        sql += ")";
        CheckSqlite(db, sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr));
    }
    ~PreparedInsert() { sqlite3_finalize(stmt_); }
    // Copying is deleted because two owners would finalise the same statement twice.
    PreparedInsert(const PreparedInsert&) = delete;
    PreparedInsert& operator=(const PreparedInsert&) = delete;

    // False when a value has no bound form (the row is then written as text).
    bool Bindable(const std::vector<SqlValue>& row) const {
        for (const SqlValue& v : row)
            if (v.kind == SqlValue::Kind::Other) return false;
        return true;
    }

    void Insert(const std::vector<SqlValue>& row) {
        // Resetting before binding leaves the statement ready even if an earlier step stopped
        // midway. Resetting after stepping leaves it idle between rows whatever the outcome.
        sqlite3_reset(stmt_);
        // SQLite numbers parameters from 1, hence i + 1.
        for (size_t i = 0; i < row.size(); ++i) Bind(static_cast<int>(i + 1), row[i]);
        int rc = sqlite3_step(stmt_);
        sqlite3_reset(stmt_);
        // The step's error code is reported only after the reset, so the statement stays usable
        // for the next row.
        if (rc != SQLITE_DONE) CheckSqlite(db_, rc);
    }

private:
    // The value as the SQL text would give it: a whole number too large for 64 bits is real.
    void Bind(int at, const SqlValue& v) {
        switch (v.kind) {
            case SqlValue::Kind::Text:
                // SQLITE_TRANSIENT makes SQLite take its own copy, so the binding does not depend
                // on v.text outliving the step.
                sqlite3_bind_text(stmt_, at, v.text.data(), static_cast<int>(v.text.size()), SQLITE_TRANSIENT);
                return;
            case SqlValue::Kind::Integer: {
                // strtoll sets errno only on overflow, so errno is cleared first. For
                // "9223372036854775808" it reports ERANGE and the value falls through to strtod,
                // which binds it as a double.
                errno = 0;
                long long n = std::strtoll(v.raw.c_str(), nullptr, 10);
                if (errno != ERANGE) {
                    sqlite3_bind_int64(stmt_, at, n);
                    return;
                }
                [[fallthrough]];
            }
            case SqlValue::Kind::Real: sqlite3_bind_double(stmt_, at, std::strtod(v.raw.c_str(), nullptr)); return;
            // Any kind not handled above binds NULL.
            default: sqlite3_bind_null(stmt_, at); return;
        }
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

EmbeddedWebDatabase::EmbeddedWebDatabase(std::filesystem::path programDir) : programDir_(std::move(programDir)) {}

// The statements are finalised before the rollback and before the connection member is destroyed.
EmbeddedWebDatabase::~EmbeddedWebDatabase() {
    prepared_.clear();
    RollbackTransaction();
}

void EmbeddedWebDatabase::SetDBName(const std::string& name) {
    if (name != name_) Disconnect();  // the next statement opens the new file
    name_ = name;
}

std::filesystem::path EmbeddedWebDatabase::File() const {
    std::filesystem::path file(name_);
    // A relative name such as "demo.db" resolves to programDir_ / "demo.db".
    return file.is_absolute() ? file : programDir_ / file;
}

SqliteConnection& EmbeddedWebDatabase::Open() {
    if (!connection_) {
        connection_ = std::make_unique<SqliteConnection>(File(), SqliteConnection::Mode::OpenExisting);
        // A timeout set before the first statement is applied here, converted to milliseconds.
        // Zero or less sets no busy timeout.
        if (timeoutSeconds_ > 0) sqlite3_busy_timeout(connection_->handle(), timeoutSeconds_ * 1000);
    }
    return *connection_;
}

void EmbeddedWebDatabase::Disconnect() {
    prepared_.clear();
    // The flag is cleared because closing the connection ends any transaction.
    inTransaction_ = false;
    connection_.reset();  // an open transaction is rolled back by the close
}

Recordset EmbeddedWebDatabase::GetRecordset(const std::string& sql) { return Open().QueryNative(sql, true); }

void EmbeddedWebDatabase::ReadRows(const std::string& sql,
                                   const std::function<void(const std::vector<FieldInfo>&)>& fields,
                                   const std::function<void(const Row&)>& row) {
    Open().EachRow(sql, fields, row);
}

CommandResult EmbeddedWebDatabase::ExecuteCommand(const std::string& sql) {
    int changed = Open().ExecuteNative(sql);
    // The first field is always true here; changed is the count that ExecuteNative returns.
    return CommandResult{true, changed};
}

void EmbeddedWebDatabase::BeginTransaction() {
    Open().ExecuteNative("BEGIN");
    inTransaction_ = true;
}

void EmbeddedWebDatabase::CommitTransaction() {
    if (!inTransaction_) throw Error("No transaction to commit");
    // The flag is cleared before the checks, so a failed commit never leaves the object claiming a
    // transaction. If SQLite is back in autocommit, it has already undone the transaction, and
    // that is reported as an abort rather than as a commit of nothing.
    inTransaction_ = false;
    if (sqlite3_get_autocommit(Open().handle())) throw DbError("The transaction was undone by the database", "SQLITE_ABORT", SQLITE_ABORT);
    try {
        // connection_ is non-null here because Open ran just above.
        connection_->ExecuteNative("COMMIT");
    } catch (const DbError&) {
        // A commit that failed may leave the transaction open (a busy file): undo it.
        if (connection_ && !sqlite3_get_autocommit(connection_->handle())) connection_->ExecuteNative("ROLLBACK");
        // The error is rethrown after the rollback, so the caller still sees the failed commit.
        throw;
    }
}

void EmbeddedWebDatabase::RollbackTransaction() {
    inTransaction_ = false;
    // There is nothing to undo when no connection exists or SQLite is already in autocommit.
    if (!connection_ || sqlite3_get_autocommit(connection_->handle())) return;
    try {
        connection_->ExecuteNative("ROLLBACK");
    } catch (const Error&) {
        Disconnect();  // closing the file undoes the transaction
    }
}

bool EmbeddedWebDatabase::TransactionAlive() {
    // All three conditions must hold, because the flag alone can be stale after SQLite undoes the
    // transaction.
    return inTransaction_ && connection_ && !sqlite3_get_autocommit(connection_->handle());
}

// Expects connection_ to be open, which ExecuteUnit ensures. A write without a head is SQL text
// and returns ExecuteNative's count. Otherwise rows[first, first + count) are inserted one at a
// time, and count is returned.
long EmbeddedWebDatabase::WriteRows(const UnitWrite& write) {
    if (!write.head) return connection_->ExecuteNative(*write.text);
    const auto& rows = *write.rows;
    std::unique_ptr<PreparedInsert>& prepared = prepared_[*write.head];
    // The statement is compiled with the column count of the first row written under this head,
    // then reused for later writes with the same head.
    if (!prepared) prepared = std::make_unique<PreparedInsert>(connection_->handle(), *write.head, rows[write.first].size());
    for (size_t r = write.first; r < write.first + write.count; ++r) {
        // A row holding an Other value is written as INSERT text, one row at a time.
        if (prepared->Bindable(rows[r])) prepared->Insert(rows[r]);
        else connection_->ExecuteNative(InsertRowsText(*write.head, rows, r, 1));
    }
    return static_cast<long>(write.count);
}

std::vector<long> EmbeddedWebDatabase::ExecuteUnit(const std::vector<UnitWrite>& writes) {
    // Opening first guarantees that connection_ is valid for WriteRows.
    Open();
    std::vector<long> changed;
    // The savepoint nests inside a transaction started by BeginTransaction; on its own it acts as
    // a transaction.
    connection_->ExecuteNative("SAVEPOINT tw_unit");
    try {
        for (const UnitWrite& w : writes) changed.push_back(WriteRows(w));
    } catch (const Error&) {
        // A failure that undid the whole transaction (a full disk, an I/O error) leaves no
        // savepoint: TransactionAlive then tells the caller.
        if (!sqlite3_get_autocommit(connection_->handle())) {
            // ROLLBACK TO undoes only this unit's writes but keeps the savepoint, so RELEASE must
            // follow. Earlier work of an enclosing transaction survives.
            connection_->ExecuteNative("ROLLBACK TO tw_unit");
            connection_->ExecuteNative("RELEASE tw_unit");
        }
        throw;
    }
    connection_->ExecuteNative("RELEASE tw_unit");
    return changed;
}

bool EmbeddedWebDatabase::TryLockSchool(int32_t idScuola) {
    FileByteLock lock;
    if (!lock.TryLock(File(), idScuola)) return false;
    // Moving the lock into locks_ keeps it held until UnlockSchool erases it or the object is
    // destroyed.
    locks_[idScuola] = std::move(lock);
    return true;
}

// Erasing destroys the FileByteLock; an id that was never locked is simply ignored.
void EmbeddedWebDatabase::UnlockSchool(int32_t idScuola) { locks_.erase(idScuola); }

void EmbeddedWebDatabase::SetStatementTimeout(int seconds) {
    timeoutSeconds_ = seconds;
    // An open connection gets the new timeout at once, otherwise Open applies it later. Values of
    // zero or less are only stored.
    if (connection_ && seconds > 0) sqlite3_busy_timeout(connection_->handle(), seconds * 1000);
}

}  // namespace tw
