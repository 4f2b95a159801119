#include "web/OdbcWebDatabase.h"

#include <cctype>
#include <cstdint>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "platform/Date.h"
#include "platform/Error.h"
#include "platform/FileLock.h"
#include "platform/LinkWatchdog.h"
#include "platform/Odbc.h"
#include "platform/Text.h"
#include "web/LinkSecurity.h"
#include "web/SqlServerRows.h"
#include "web/StatementText.h"

namespace tw {
namespace {

// Seconds a connection attempt may take before the driver gives up, when no statement
// time-out is set.
constexpr SQLULEN kLoginTimeoutSeconds = 30;
// The watchdog gives the driver's own time-out this long to act first.
constexpr int kWatchdogGraceSeconds = 5;
constexpr const char* kUnitSavepoint = "tw_unit";

using odbc::Check;
using odbc::ColumnDescription;
using odbc::ColumnReader;
using odbc::DescribeColumn;
using odbc::Handle;
using odbc::TypeOfSql;

// One statement run on a new statement handle of the connection, left open for results.
void Run(SQLHANDLE statement, CloudDbms dbms, const std::string& sql, const std::string& secret, int timeoutSeconds,
         bool& noData) {
    // A driver that cannot bound its statements keeps the watchdog's bound only.
    if (timeoutSeconds > 0)
        SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeoutSeconds)), 0);
    // SQL Server reads a plain '...' in its collation's code page: every text goes as N'...'.
    const std::string text = dbms == CloudDbms::SqlServer ? NationalLiterals(sql) : sql;
    SQLRETURN rc = SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS);
    // An UPDATE or DELETE that touched no row answers SQL_NO_DATA: it still ran.
    noData = rc == SQL_NO_DATA;
    if (!noData) Check(rc, SQL_HANDLE_STMT, statement, "Cloud statement failed", secret);
}

// The rows of the statement's current result, one at a time: `fields` first, then `row` for each.
void EachRow(SQLHANDLE statement, const std::string& secret, const std::function<void(const std::vector<FieldInfo>&)>& fields,
             const std::function<void(const Row&)>& row) {
    SQLSMALLINT columns = 0;
    Check(SQLNumResultCols(statement, &columns), SQL_HANDLE_STMT, statement, "Cloud query failed", secret);
    std::vector<FieldInfo> infos(static_cast<size_t>(columns));
    std::vector<SQLSMALLINT> sqlTypes(static_cast<size_t>(columns));
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
        const ColumnDescription column = DescribeColumn(statement, c, "Cloud query failed", secret);
        FieldInfo& field = infos[c - 1];
        field.name = column.name;
        field.type = TypeOfSql(column.sqlType);
        sqlTypes[c - 1] = column.sqlType;
    }
    fields(infos);
    ColumnReader reader(statement, secret, "Cannot read a cloud column");
    Row values;
    while (true) {
        SQLRETURN rc = SQLFetch(statement);
        if (rc == SQL_NO_DATA) break;
        Check(rc, SQL_HANDLE_STMT, statement, "Cloud query failed", secret);
        values.clear();
        values.reserve(infos.size());
        for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) values.push_back(reader.Read(c, sqlTypes[c - 1]));
        row(values);
    }
}

// The rows of the statement's current result, all fetched.
Recordset FetchAll(SQLHANDLE statement, const std::string& secret) {
    std::vector<FieldInfo> fields;
    std::vector<Row> rows;
    EachRow(
        statement, secret, [&](const std::vector<FieldInfo>& f) { fields = f; }, [&](const Row& r) { rows.push_back(r); });
    return Recordset(std::move(fields), std::move(rows));
}

// How the watchdog cancels a running statement besides cutting its link. psqlODBC's cancel
// opens a connection of its own and waits for its answer, which a silent link would hold up:
// there the cut alone ends the call. FreeTDS over TLS, once its link is cut after the server
// said goodbye, waits on the dead socket for ever; its cancel ends the call at once.
// On Windows the cancel is the watchdog's only way to end a call, on every server.
std::function<void()> CancelOf([[maybe_unused]] CloudDbms dbms, SQLHANDLE statement) {
#ifndef _WIN32
    if (dbms == CloudDbms::PostgreSQL) return nullptr;
#endif
    return [statement] { SQLCancel(statement); };
}

bool NeedsBraces(const std::string& value) {
    if (value.empty()) return false;
    if (value.front() == ' ' || value.back() == ' ') return true;
    return value.find_first_of(";{}=") != std::string::npos;
}

}  // namespace

std::string OdbcAttributeValue(const std::string& value) {
    if (!NeedsBraces(value)) return value;
    std::string out = "{";
    for (char c : value) {
        out += c;
        if (c == '}') out += '}';
    }
    return out + "}";
}

std::string OdbcConnectionString(const std::string& driver, const std::string& server, const std::string& database,
                                 const std::string& user, const std::string& password, const std::string& options) {
    std::string text;
    auto add = [&text](const char* key, const std::string& value) {
        if (!value.empty()) text += std::string(key) + "=" + OdbcAttributeValue(value) + ";";
    };
    // A driver name is always braced: names such as "ODBC Driver 18 for SQL Server" hold blanks.
    if (!driver.empty()) {
        std::string braced = "{";
        for (char c : driver) {
            braced += c;
            if (c == '}') braced += '}';
        }
        text += "DRIVER=" + braced + "};";
    }
    add("SERVER", server);
    add("DATABASE", database);
    add("UID", user);
    add("PWD", password);
    return text + options;
}

struct OdbcWebDatabase::Session {
    Handle environment;
    Handle connection;
    bool connected = false;
    CloudDbms dbms = CloudDbms::Other;
    LinkWatchdog watchdog;
    std::map<int32_t, FileByteLock> fileLocks;  // SQLite through ODBC: the school locks
    std::set<int32_t> serverLocks;              // the server's school locks this session holds

    ~Session() {
        watchdog.Forget();
        if (connected) SQLDisconnect(connection.get());
    }
    // True when the driver knows the link is gone.
    bool Dead() {
        SQLUINTEGER dead = SQL_CD_FALSE;
        if (!SQL_SUCCEEDED(SQLGetConnectAttr(connection.get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr))) return false;
        return dead == SQL_CD_TRUE;
    }
};

OdbcWebDatabase::OdbcWebDatabase(std::string driver, std::string options, bool allowPlainLink)
    : driver_(std::move(driver)),
      options_(WithEncryptionByDefault(DriverKindOfName(driver_), options)),
      allowPlainLink_(allowPlainLink) {}

OdbcWebDatabase::~OdbcWebDatabase() = default;
OdbcWebDatabase::OdbcWebDatabase(OdbcWebDatabase&&) noexcept = default;
OdbcWebDatabase& OdbcWebDatabase::operator=(OdbcWebDatabase&&) noexcept = default;

void OdbcWebDatabase::Change(std::string& setting, const std::string& value) {
    if (setting != value) session_.reset();
    setting = value;
}

OdbcWebDatabase::Session& OdbcWebDatabase::Connect() {
    if (session_) return *session_;
    auto session = std::make_unique<Session>();
    session->environment = Handle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, 0);
    Check(SQLSetEnvAttr(session->environment.get(), SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
          SQL_HANDLE_ENV, session->environment.get(), "Cannot set up ODBC", password_);
    session->connection = Handle(SQL_HANDLE_DBC, session->environment.get(), SQL_HANDLE_ENV);
    // Not every driver takes a login time-out; one that refuses it keeps its own.
    const SQLULEN login = timeoutSeconds_ > 0 ? static_cast<SQLULEN>(timeoutSeconds_) : kLoginTimeoutSeconds;
    SQLSetConnectAttr(session->connection.get(), SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(login), 0);

    // FreeTDS checks a certificate only for a server named in its configuration file: where
    // the file has a section for the host, the host is named there rather than given as is.
    // (FreeTDS takes one of SERVER and SERVERNAME, never both.)
    const bool named = DriverKindOfName(driver_) == OdbcDriverKind::FreeTds && OdbcOption(ConnectionOptions(), "Servername");
    const std::string server = named ? "" : server_;
    std::string text = OdbcConnectionString(driver_, server, database_, user_, password_, ConnectionOptions());
    SQLCHAR completed[1024];
    SQLSMALLINT completedLength = 0;
    const std::set<int> before = OpenTcpSockets();
    ++roundTrips_;
    SQLRETURN rc = SQLDriverConnect(session->connection.get(), nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                                    completed, sizeof completed, &completedLength, SQL_DRIVER_NOPROMPT);
    try {
        Check(rc, SQL_HANDLE_DBC, session->connection.get(), "Cannot connect to the cloud database", password_);
    } catch (const DbError& e) {
        // FreeTDS tells a refused certificate only as a failed connection: name the likely cause.
        const OdbcDriverKind kind = DriverKindOfName(driver_);
        const DriverTls tls =
            kind == OdbcDriverKind::FreeTds ? DriverTlsOf(kind, ConnectionOptions(), FreeTdsConfFile()) : DriverTls{};
        if (!tls.certificateChecked) throw;
        throw DbError(std::string(e.what()) + FreeTdsRefusalHint(tls, server_), e.state(), e.native());
    }
    session->connected = true;
    session->watchdog.Adopt(before);
    SQLCHAR dbms[256] = {0};
    SQLSMALLINT dbmsLength = 0;
    if (SQL_SUCCEEDED(SQLGetInfo(session->connection.get(), SQL_DBMS_NAME, dbms, sizeof dbms, &dbmsLength)))
        session->dbms = DbmsFromName(reinterpret_cast<const char*>(dbms));
    session_ = std::move(session);
    CheckLink();
    return *session_;
}

std::string OdbcWebDatabase::ServerOptions() const {
    if (DriverKindOfName(driver_) != OdbcDriverKind::FreeTds || OdbcOption(options_, "Servername")) return "";
    return FreeTdsConfNamesServer(FreeTdsConfFile(), server_) ? "Servername=" + OdbcAttributeValue(server_) : "";
}

std::string OdbcWebDatabase::ConnectionOptions() const {
    const std::string named = ServerOptions();
    if (named.empty()) return options_;
    return options_.empty() || options_.back() == ';' ? options_ + named : options_ + ";" + named;
}

void OdbcWebDatabase::CheckLink() {
    const OdbcDriverKind kind = DriverKindOfName(driver_);
    LinkSecurity link;
    link.driver = DriverTlsOf(kind, ConnectionOptions(), kind == OdbcDriverKind::FreeTds ? FreeTdsConfFile() : "");
    const CloudDbms dbms = session_->dbms;
    link.network = dbms != CloudDbms::SQLite;
    const std::string probe = LinkProbeSql(dbms);
    if (!probe.empty()) {
        try {
            Recordset rs = Query(probe);
            if (rs.RecordCount() > 0) {
                rs.MoveFirst();
                auto text = [&rs](const char* field) {
                    const Variant& v = rs[field];
                    return v.isNull() || v.isEmpty() ? std::string() : Lower(TrimBlanks(v.toText()));
                };
                const std::string encrypted = text("encrypted");
                link.encrypted = encrypted == "1" || encrypted == "true" || encrypted == "t" || encrypted == "-1";
                link.protocol = TrimBlanks(rs["protocol"].isNull() ? std::string() : rs["protocol"].toText());
                if (dbms == CloudDbms::PostgreSQL && text("standard_strings") != "on")
                    Execute("SET standard_conforming_strings = on");
            }
        } catch (const DbError&) {
            // SQL Server: a login of one school may not read the server's view of its
            // connections; the driver's view stands. A lost link is the caller's to learn.
            if (!session_ || dbms == CloudDbms::PostgreSQL) throw;
        }
    }
    link_ = link;
    if (link.network && !link.Encrypted() && !allowPlainLink_) {
        session_.reset();
        throw DbError(PlainLinkRefusal(kind), "28000", 0);
    }
}

int OdbcWebDatabase::DriverTimeout(const Session& session) const {
    // psqlODBC carries a query time-out as a SET before every statement, one more round trip
    // each: there the watchdog alone bounds the call.
    return session.dbms == CloudDbms::PostgreSQL ? 0 : timeoutSeconds_;
}

OdbcWebDatabase::Session& OdbcWebDatabase::Live() {
    if (transactionBroken_)
        throw DbError("The connection to the cloud database was lost during the transaction", "08003", 0);
    return Connect();
}

template <typename Call>
auto OdbcWebDatabase::OnLink(Call&& call) {
    Session& session = Live();
    ++roundTrips_;
    const int grace = DriverTimeout(session) > 0 ? kWatchdogGraceSeconds : 0;
    session.watchdog.Arm(timeoutSeconds_ > 0 ? timeoutSeconds_ + grace : 0);
    try {
        auto result = call(session);
        if (session.watchdog.Disarm()) throw DbError("The link to the cloud database was cut", "08S01", 0);
        return result;
    } catch (const DbError& error) {
        const bool cut = session_ && session_->watchdog.Disarm();
        if (!cut) {
            if (session_ && session_->Dead()) {
                DbError lost(error.what(), error.state().rfind("08", 0) == 0 ? error.state() : "08S01", error.native());
                ForgetBrokenConnection(lost);
                throw lost;
            }
            ForgetBrokenConnection(error);
            throw;
        }
        DbError silent("No answer from the cloud database within " + std::to_string(timeoutSeconds_) +
                           " s (the link is silent): " + error.what(),
                       "HYT00", error.native());
        ForgetBrokenConnection(silent);
        throw silent;
    }
}

void OdbcWebDatabase::ForgetBrokenConnection(const DbError& error) {
    // A connection-class SQLSTATE or a silent link: the link is gone. Outside a transaction
    // the next statement connects again; inside one, nothing more may be written in it.
    if (!IsLinkFailure(session_ ? session_->dbms : CloudDbms::Other, error.state(), error.native())) return;
    session_.reset();
    if (inTransaction_) transactionBroken_ = true;
}

void OdbcWebDatabase::Disconnect() {
    session_.reset();
    inTransaction_ = false;
    transactionBroken_ = false;
}

Recordset OdbcWebDatabase::GetRecordset(const std::string& sql) {
    try {
        return Query(sql);
    } catch (const DbError& e) {
        KeepOrEndTransaction("", e);
        throw;
    }
}

void OdbcWebDatabase::KeepOrEndTransaction(const std::string& savepoint, const DbError& failure) {
    if (!TransactionAlive()) return;
    const CloudDbms dbms = session_->dbms;
    try {
        const std::string probe = TransactionStateSql(dbms, savepoint);
        if (probe.empty()) {
            if (!savepoint.empty()) Execute(RollbackToSavepointSql(dbms, savepoint));
            return;
        }
        // SQL Server: some failures end the whole transaction (or doom it); a statement sent
        // after them would begin a new one, and the cycle would commit half its writes.
        if (TransactionStateIsOpen(probe)) return;
    } catch (const DbError&) {
        if (!TransactionAlive()) return;  // the link went: the caller learns it
        // The savepoint is not there: the unit failed before any of it ran (a statement the
        // server could not read). SQL Server's transaction goes on; PostgreSQL's is spoilt.
        if (dbms == CloudDbms::SqlServer && TransactionStateIsOpen(TransactionStateSql(dbms, ""))) return;
    }
    if (session_) {
        SQLEndTran(SQL_HANDLE_DBC, session_->connection.get(), SQL_ROLLBACK);
        SQLSetConnectAttr(session_->connection.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    }
    transactionBroken_ = true;
    throw DbError(std::string(failure.what()) + " (the cloud database ended the transaction)", failure.state(),
                  failure.native());
}

bool OdbcWebDatabase::TransactionStateIsOpen(const std::string& probe) {
    Recordset state = Query(probe);
    if (state.RecordCount() == 0) return false;
    state.MoveFirst();
    return state["Stato"].toLong() == 1;
}

CommandResult OdbcWebDatabase::ExecuteCommand(const std::string& sql) {
    std::vector<long> counts = Execute(sql);
    return CommandResult{true, counts.empty() ? 0 : counts.back()};
}

CloudDbms OdbcWebDatabase::Dbms() { return Live().dbms; }

void OdbcWebDatabase::BeginTransaction() {
    Session& session = Live();
    // The driver opens the transaction with the next statement: no round trip of its own.
    Check(SQLSetConnectAttr(session.connection.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0),
          SQL_HANDLE_DBC, session.connection.get(), "Cannot begin a transaction", password_);
    inTransaction_ = true;
    transactionBroken_ = false;
}

void OdbcWebDatabase::CommitTransaction() {
    if (!inTransaction_) throw Error("No transaction to commit");
    OnLink([&](Session& session) {
        Check(SQLEndTran(SQL_HANDLE_DBC, session.connection.get(), SQL_COMMIT), SQL_HANDLE_DBC, session.connection.get(),
              "Cannot commit the cloud transaction", password_);
        return 0;
    });
    inTransaction_ = false;
    if (session_)
        SQLSetConnectAttr(session_->connection.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
}

void OdbcWebDatabase::RollbackTransaction() {
    const bool open = inTransaction_ && !transactionBroken_ && session_;
    inTransaction_ = false;
    transactionBroken_ = false;
    if (!open) return;
    try {
        OnLink([&](Session& session) {
            SQLEndTran(SQL_HANDLE_DBC, session.connection.get(), SQL_ROLLBACK);
            return 0;
        });
        if (session_)
            SQLSetConnectAttr(session_->connection.get(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    } catch (const Error&) {
        session_.reset();  // the server undoes what a dropped connection had begun
    }
}

bool OdbcWebDatabase::TransactionAlive() { return inTransaction_ && !transactionBroken_ && session_; }

std::vector<long> OdbcWebDatabase::ExecuteUnit(const std::vector<UnitWrite>& writes) {
    if (inTransaction_) return RunUnit(writes);
    BeginTransaction();
    try {
        std::vector<long> counts = RunUnit(writes);
        CommitTransaction();
        return counts;
    } catch (...) {
        RollbackTransaction();
        throw;
    }
}

std::vector<long> OdbcWebDatabase::ExecuteUnitThenQuery(const std::vector<UnitWrite>& writes,
                                                        const std::string& query, Recordset& rows) {
    if (!inTransaction_) return WebDatabase::ExecuteUnitThenQuery(writes, query, rows);
    return RunUnit(writes, query, &rows);
}

std::vector<long> OdbcWebDatabase::RunUnit(const std::vector<UnitWrite>& writes, const std::string& query,
                                           Recordset* rows) {
    const CloudDbms dbms = Dbms();
    // A name of its own for each unit: SQL Server keeps every savepoint until the commit, and
    // rolling back to a name the failed unit never set would undo an earlier unit instead.
    const std::string savepoint = kUnitSavepoint + std::to_string(++units_);
    const std::string release = ReleaseSavepointSql(dbms, savepoint);
    if (!TakesStatementBatches(dbms)) {
        Execute(SavepointSql(dbms, savepoint));
        std::vector<long> counts;
        try {
            for (const UnitWrite& w : writes) {
                std::vector<long> c = Execute(w.Sql());
                counts.push_back(c.empty() ? 0 : c.back());
            }
            if (!query.empty()) *rows = Query(query);
        } catch (const DbError& e) {
            KeepOrEndTransaction(savepoint, e);
            throw;
        }
        if (!release.empty()) Execute(release);
        return counts;
    }
    // One round trip: the savepoint, the writes, the query and the release in one batch.
    std::string batch = SavepointSql(dbms, savepoint);
    for (const UnitWrite& w : writes) batch += ";\n" + WriteSql(dbms, w);
    if (!query.empty()) batch += ";\n" + query;
    if (!release.empty()) batch += ";\n" + release;
    std::vector<long> results;
    try {
        results = Execute(batch, query.empty() ? nullptr : rows);
    } catch (const DbError& e) {
        KeepOrEndTransaction(savepoint, e);
        throw;
    }
    // The savepoint statements answer too: keep the counts of the writes.
    if (results.size() > writes.size()) results.erase(results.begin());
    results.resize(writes.size(), 0);
    return results;
}

std::string OdbcWebDatabase::WriteSql(CloudDbms dbms, const UnitWrite& write) {
    if (!write.head || !write.table || !write.columns) return write.Sql();
    const std::string typesSql = ColumnTypesSql(dbms);
    if (typesSql.empty()) return write.Sql();
    const std::map<std::string, std::string>& types = ColumnTypes(typesSql);
    if (dbms != CloudDbms::SqlServer)
        return OrValues(ArrayInsertSql(*write.table, *write.columns, types, *write.rows, write.first, write.count), write);
    if (!TakesJsonRows()) return write.Sql();
    return OrValues(JsonInsertSql(*write.table, *write.columns, types, *write.rows, write.first, write.count), write);
}

const std::map<std::string, std::string>& OdbcWebDatabase::ColumnTypes(const std::string& typesSql) {
    if (!columnTypes_) {
        Recordset rs = Query(typesSql);
        KeepColumnTypes(rs);
    }
    return *columnTypes_;
}

std::string OdbcWebDatabase::OrValues(std::string sql, const UnitWrite& write) {
    return sql.empty() ? write.Sql() : sql;
}

void OdbcWebDatabase::KeepColumnTypes(Recordset& rs) {
    std::map<std::string, std::string> types;
    if (rs.RecordCount() > 0)
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) types[Lower(rs["t"].toText() + "." + rs["c"].toText())] = rs["y"].toText();
    columnTypes_ = std::move(types);
}

bool OdbcWebDatabase::TakesJsonRows() {
    if (jsonRows_) return *jsonRows_;
    // Asked alone, so that a server without OPENJSON fails this query and not a unit of writes.
    try {
        Recordset rs = Query(JsonRowsProbeSql());
        jsonRows_ = rs.RecordCount() == 1 && (rs.MoveFirst(), rs["n"].toLong() == 2);
    } catch (const DbError& e) {
        if (IsTransientFailure(CloudDbms::SqlServer, e.state(), e.native())) throw;
        jsonRows_ = false;
        KeepOrEndTransaction("", e);
    }
    return *jsonRows_;
}

bool OdbcWebDatabase::TryLockSchool(int32_t idScuola) {
    Session& session = Live();
    const CloudDbms dbms = session.dbms;
    if (dbms == CloudDbms::SQLite) {
        FileByteLock lock;
        if (!lock.TryLock(database_, idScuola)) return false;
        session.fileLocks[idScuola] = std::move(lock);
        return true;
    }
    const std::string sql = TrySchoolLockSql(dbms, idScuola);
    if (sql.empty()) return true;  // no lock of this kind on this server
    Recordset rs = Query(sql);
    bool granted = false;
    if (rs.RecordCount() > 0) {
        rs.MoveFirst();
        granted = SchoolLockGranted(dbms, rs.Fields().empty() ? 0 : rs[rs.Fields()[0].name].toDouble());
    }
    if (granted) {
        session.serverLocks.insert(idScuola);
    } else if (dbms == CloudDbms::SqlServer && !inTransaction_ && session.serverLocks.empty()) {
        // The next attempt asks on a new connection: a T-SQL server (Babelfish 4.3) fails hard
        // after a few refusals of sp_getapplock in one session, and a login costs little
        // against the second that the caller waits between attempts.
        session_.reset();
    }
    return granted;
}

void OdbcWebDatabase::UnlockSchool(int32_t idScuola) {
    if (!session_) return;  // gone with the connection
    session_->fileLocks.erase(idScuola);
    session_->serverLocks.erase(idScuola);
    const std::string sql = SchoolUnlockSql(session_->dbms, idScuola);
    if (sql.empty()) return;
    try {
        Query(sql);
    } catch (const Error&) {
        // the lock ends with the connection anyway
    }
}

std::map<std::string, size_t> OdbcWebDatabase::ColumnWidths() {
    std::map<std::string, size_t> widths;
    const CloudDbms dbms = Dbms();
    const std::string sql = ColumnWidthsSql(dbms);
    if (sql.empty()) return widths;
    Recordset rs = Query(sql);
    // The read answers the types of the bulk path and of the digests too (ColumnTypesSql), and
    // SQL Server is asked whether it reads JSON while no transaction is open.
    if (!ColumnTypesSql(dbms).empty()) KeepColumnTypes(rs);
    if (dbms == CloudDbms::SqlServer && !inTransaction_) TakesJsonRows();
    if (rs.RecordCount() == 0) return widths;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        if (rs["w"].isNull()) continue;  // not a text column
        const double w = rs["w"].toDouble();
        if (w > 0) widths[Lower(rs["t"].toText() + "." + rs["c"].toText())] = static_cast<size_t>(w);
    }
    return widths;
}

std::vector<TypedColumn> OdbcWebDatabase::TypedColumns(const std::string& table) {
    if (Dbms() != CloudDbms::PostgreSQL) return {};
    const std::map<std::string, std::string>& types = ColumnTypes(ColumnTypesSql(CloudDbms::PostgreSQL));
    std::vector<TypedColumn> columns;
    const std::string prefix = Lower(table) + ".";
    for (auto c = types.lower_bound(prefix); c != types.end() && c->first.rfind(prefix, 0) == 0; ++c)
        columns.push_back({c->first.substr(prefix.size()), c->second});
    return columns;
}

Recordset OdbcWebDatabase::Query(const std::string& sql) {
    std::vector<FieldInfo> fields;
    std::vector<Row> rows;
    Stream(
        sql, 1, [&](size_t, const std::vector<FieldInfo>& f) { fields = f; }, [&](size_t, const Row& r) { rows.push_back(r); });
    return Recordset(std::move(fields), std::move(rows));
}

size_t OdbcWebDatabase::Stream(const std::string& sql, size_t results,
                               const std::function<void(size_t, const std::vector<FieldInfo>&)>& fields,
                               const std::function<void(size_t, const Row&)>& row) {
    return OnLink([&](Session& session) {
        bool noData = false;
        Handle statement(SQL_HANDLE_STMT, session.connection.get(), SQL_HANDLE_DBC);
        LinkWatchdog::Running running(session.watchdog, CancelOf(session.dbms, statement.get()));
        Run(statement.get(), session.dbms, sql, password_, DriverTimeout(session), noData);
        // The results that have columns, in order: a batch's DECLARE or EXEC answers a count (or
        // only a message) before them, and counts may come between them.
        size_t next = 0;
        while (!noData && next < results) {
            SQLSMALLINT columns = 0;
            Check(SQLNumResultCols(statement.get(), &columns), SQL_HANDLE_STMT, statement.get(), "Cloud query failed",
                  password_);
            if (columns > 0) {
                const size_t q = next++;
                EachRow(
                    statement.get(), password_, [&](const std::vector<FieldInfo>& f) { fields(q, f); },
                    [&](const Row& r) { row(q, r); });
                if (next == results) break;
            }
            SQLRETURN rc = SQLMoreResults(statement.get());
            if (rc == SQL_NO_DATA) break;
            Check(rc, SQL_HANDLE_STMT, statement.get(), "Cloud query failed", password_);
        }
        return next;
    });
}

void OdbcWebDatabase::ReadRowSets(const std::vector<std::string>& queries,
                                  const std::function<void(size_t, const std::vector<FieldInfo>&)>& fields,
                                  const std::function<void(size_t, const Row&)>& row) {
    if (queries.size() < 2 || !TakesStatementBatches(Dbms())) return WebDatabase::ReadRowSets(queries, fields, row);
    std::string batch;
    for (const std::string& q : queries) batch += (batch.empty() ? "" : ";\n") + q;
    try {
        const size_t answered = Stream(batch, queries.size(), fields, row);
        if (answered < queries.size())
            throw DbError("The cloud answered " + std::to_string(answered) + " of " + std::to_string(queries.size()) +
                              " queries",
                          "HY000", 0);
    } catch (const DbError& e) {
        KeepOrEndTransaction("", e);
        throw;
    }
}

void OdbcWebDatabase::ReadRows(const std::string& sql, const std::function<void(const std::vector<FieldInfo>&)>& fields,
                               const std::function<void(const Row&)>& row) {
    try {
        const size_t read = Stream(
            sql, 1, [&](size_t, const std::vector<FieldInfo>& f) { fields(f); }, [&](size_t, const Row& r) { row(r); });
        if (read == 0) fields({});
    } catch (const DbError& e) {
        KeepOrEndTransaction("", e);
        throw;
    }
}

std::vector<long> OdbcWebDatabase::Execute(const std::string& sql, Recordset* rows) {
    return OnLink([&](Session& session) {
        bool noData = false;
        Handle statement(SQL_HANDLE_STMT, session.connection.get(), SQL_HANDLE_DBC);
        LinkWatchdog::Running running(session.watchdog, CancelOf(session.dbms, statement.get()));
        Run(statement.get(), session.dbms, sql, password_, DriverTimeout(session), noData);
        std::vector<long> counts;
        if (noData) {
            counts.push_back(0);
            return counts;
        }
        // One count per statement of a batch, or the rows of a query; a statement that failed
        // after the first reports its error here.
        while (true) {
            SQLSMALLINT columns = 0;
            if (rows && SQL_SUCCEEDED(SQLNumResultCols(statement.get(), &columns)) && columns > 0) {
                *rows = FetchAll(statement.get(), password_);
            } else {
                SQLLEN count = 0;
                if (!SQL_SUCCEEDED(SQLRowCount(statement.get(), &count)) || count < 0) count = 0;
                counts.push_back(static_cast<long>(count));
            }
            SQLRETURN rc = SQLMoreResults(statement.get());
            if (rc == SQL_NO_DATA) break;
            Check(rc, SQL_HANDLE_STMT, statement.get(), "Cloud statement failed", password_);
        }
        return counts;
    });
}

}  // namespace tw
