// The program's one connection to the school's local database.
//
// The constructor reads `TVDataServer.ini` in the program's folder: [DataBase] Nome is the
// database (see OpenLocalConnection: a SQLite file's path, relative to the program's folder
// unless absolute, or an ADO-style string with Data Source=), [TarveloWeb] Nome the web
// database name of the run. Every local SQL text goes through here in the Jet dialect; the
// connection's backend translates it where its database speaks another.
//
// Failures: a blank connection string leaves the object uninitialised (message when
// messages are on, naming the settings file); a connection that cannot be opened leaves it
// initialised, and each later query fails. OpenRecordset returns a closed recordset when
// the query fails. `run` outlives the object.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "localdb/LocalConnection.h"
#include "localdb/LocalRun.h"
#include "platform/Recordset.h"

namespace tw {

// A statement bound to the connection, run only when asked.
class Command {
public:
    Command(LocalConnection* connection, std::string text) : connection_(connection), text_(std::move(text)) {}
    const std::string& CommandText() const { return text_; }
    // Runs the statement; returns the number of rows changed; raises on failure.
    long Execute();

private:
    LocalConnection* connection_;
    std::string text_;
};

class CTarveloDS {
public:
    static constexpr const char* kIniFile = "TVDataServer.ini";
    static constexpr const char* kDefaultWebName = "Tarvelo.web";

    explicit CTarveloDS(LocalRun& run);
    ~CTarveloDS();
    CTarveloDS(const CTarveloDS&) = delete;
    CTarveloDS& operator=(const CTarveloDS&) = delete;

    // Opens a new connection in place of the current one; when that fails, shows the
    // critical message with the database and the driver's reason (messages on) and ends the
    // program (EndProgram, status 2).
    void AperturaDatabase();
    // Ends the program as AperturaDatabase does when none of `tables` is in the open
    // database (an empty file, another program's database), with the database's reason.
    void RequireAnyTable(const std::vector<std::string>& tables);
    // The message of the failure that kept this connection from starting (no database
    // configured, or not opened); empty while there was none.
    const std::string& StartFailure() const { return startFailure_; }
    // Transactions and commands raise the connection's errors to the caller.
    void Begintrans();
    void CommitTrans();
    void RollbackTrans();
    Command CreateCommand(const std::string& sql);

    // Runs the query; a failure gives a closed recordset, a message (messages on) and the
    // query text in errQuery.txt.
    Recordset OpenRecordset(const std::string& sql, bool readOnly);
    // Why errQuery.txt could not be written (the last time it could not); empty while it could.
    const std::string& WriteFailure() const { return writeFailure_; }
    // Rows changed by the statement; 0 when it failed.
    long DoCommand(const std::string& sql);
    // True when the statement ran without error.
    bool DoCommandBit(const std::string& sql);
    // Rows changed by the statement; raises the connection's error (a locked file, a full
    // disk) for the caller that must not go on without the write.
    long DoCommandChecked(const std::string& sql);

    // True while a transaction is open on the connection.
    bool InTransaction() const { return connection_ && connection_->InTransaction(); }

    bool Inizializzato() const { return initialised_; }
    // The cloud database name the settings file gives ([TarveloWeb] Nome), "Tarvelo.web"
    // when blank; empty when the file names no local database.
    const std::string& WebDatabaseName() const { return webDatabaseName_; }
    void ChiudiDatabase();
    // Where the open connection leads: the database file's path, or the ODBC connection
    // string (never its password).
    std::string StringaConnessioneDatabase() const;
    // How long a local write waits for another program's lock before it fails; kept for a
    // connection opened again.
    void SetLockWait(std::chrono::milliseconds wait);

    // The open connection, or null; raises nothing.
    LocalConnection* Connection() const { return connection_.get(); }

    // While on, a read-only query answers from the result of the same text run before. A
    // statement or an updatable query through this object forgets the answers of every query
    // that names one of the tables it names (a write may follow); a transaction forgets all.
    // The publication turns it on for a cycle, in which the same lookups recur in its stages
    // (the private-lesson lists ask the same discounts and prices for every season, band and
    // agency); the course loop reads its lists once into its own catalogue instead.
    void SetReadCache(bool on);

private:
    [[noreturn]] void Fail(const std::string& cause);
    LocalConnection& Require();
    // The connection the settings name, with the lock wait set; raises as OpenLocalConnection.
    std::unique_ptr<LocalConnection> Open() const;

    // The tables of the database that the text names (lower case).
    std::set<std::string> TablesIn(const std::string& sql) const;
    void ForgetReads() { readCache_.clear(); }
    void ForgetReadsOf(const std::string& sql);

    struct CachedRead {
        Recordset rows;
        std::set<std::string> tables;
    };
    LocalRun& run_;
    bool initialised_ = false;
    bool readCacheOn_ = false;
    std::set<std::string> tableNames_;  // of the database, while the cache is on
    std::unordered_map<std::string, CachedRead> readCache_;
    std::string connectionString_;
    std::string webDatabaseName_;
    std::string startFailure_;
    std::string writeFailure_;
    std::optional<std::chrono::milliseconds> lockWait_;
    std::unique_ptr<LocalConnection> connection_;
};

// Writes `values` into `fields` of the row of `table` whose `keyColumn` equals `key`, in
// one update. False when no row has that key or the save fails (the change is cancelled).
bool UpdateFieldByKey(CTarveloDS& ds, int32_t key, const std::vector<std::string>& fields,
                      const std::vector<Variant>& values, const std::string& table, const std::string& keyColumn);

// Turns the read cache on for its lifetime.
class ReadCacheScope {
public:
    explicit ReadCacheScope(CTarveloDS& ds) : ds_(ds) { ds_.SetReadCache(true); }
    ~ReadCacheScope() { ds_.SetReadCache(false); }
    ReadCacheScope(const ReadCacheScope&) = delete;
    ReadCacheScope& operator=(const ReadCacheScope&) = delete;

private:
    CTarveloDS& ds_;
};

// Groups the writes made between Before() and After() into transactions that stay open at
// most `span`, so that the file is synced once per group rather than once per statement,
// and other users of the database wait at most about that long for it. A statement that
// fails inside a group fails alone, as it would outside one. The last group is committed
// by Commit(), or by the destructor, which can tell no one when that fails: call Commit().
class LocalWriteBatch {
public:
    LocalWriteBatch(CTarveloDS& ds, std::chrono::milliseconds span) : ds_(ds), span_(span) {}
    ~LocalWriteBatch();
    LocalWriteBatch(const LocalWriteBatch&) = delete;
    LocalWriteBatch& operator=(const LocalWriteBatch&) = delete;

    // Opens a group when none is open (without one inside a transaction of someone else's).
    void Before();
    // Commits the group when it has been open longer than the span. Raises when writes of
    // the group were lost: SQLite rolled the group back after a failed statement (Error), or
    // the commit failed (the connection's error; the group is then rolled back).
    void After();
    // Commits the open group; raises as After() does.
    void Commit();

private:
    CTarveloDS& ds_;
    std::chrono::milliseconds span_;
    bool open_ = false;
    std::chrono::steady_clock::time_point openedAt_;
};

}  // namespace tw
