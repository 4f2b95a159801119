#include "localdb/CTarveloDS.h"

#include <cctype>

#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/NumberText.h"
#include "platform/PrivateFile.h"

namespace tw {

namespace {
const char* kNoIniMessage = "Attenzione il file di inizializzazione del DataBase non è stato trovato!";
const char* kOpenFailedMessage =
    "Errore critico di apertura DATABASE - Database spento o non esistente o non ancora configurato !";
const char* kQueryFailedMessage =
    "Annotazione -> In questo momento archivio non raggiungibile - premere OK per continuare :";
}  // namespace

long Command::Execute() {
    if (!connection_) throw Error("The connection is not open");
    return connection_->Execute(text_);
}

CTarveloDS::CTarveloDS(LocalRun& run) : run_(run) {
    auto ini = run_.ProgramFolder() / kIniFile;
    connectionString_ = GetPrivateProfileString(ini, "DataBase", "Nome");
    if (TrimBlanks(connectionString_).empty()) {
        std::error_code ec;
        std::string cause = std::filesystem::exists(ini, ec) ? "[DataBase] Nome is blank in '" + ini.string() + "'"
                                                              : "Cannot read '" + ini.string() + "': no such file";
        startFailure_ = std::string(kNoIniMessage) + "\r" + cause;
        run_.Message(startFailure_, MsgIcon::Critical);
        return;
    }
    std::string web = GetPrivateProfileString(ini, "TarveloWeb", "Nome");
    webDatabaseName_ = TrimBlanks(web).empty() ? kDefaultWebName : web;
    try {
        connection_ = Open();
    } catch (const Error&) {
        // Not reported here: the first query fails and says so.
        connection_.reset();
    }
    initialised_ = true;
}

CTarveloDS::~CTarveloDS() {
    connection_.reset();
    initialised_ = false;
}

std::unique_ptr<LocalConnection> CTarveloDS::Open() const {
    auto connection = OpenLocalConnection(connectionString_, run_.ProgramFolder());
    if (lockWait_) connection->SetLockWait(*lockWait_);
    return connection;
}

LocalConnection& CTarveloDS::Require() {
    if (!connection_) throw Error("Operation is not allowed when the object is closed");
    return *connection_;
}

void CTarveloDS::AperturaDatabase() {
    ForgetReads();
    connection_.reset();
    try {
        connection_ = Open();
    } catch (const Error& e) {
        Fail(e.what());
    }
}

void CTarveloDS::Fail(const std::string& cause) {
    startFailure_ = std::string(kOpenFailedMessage) + "\r" + cause;
    run_.Message(startFailure_, MsgIcon::Critical);
    throw EndProgram{2, startFailure_};
}

void CTarveloDS::RequireAnyTable(const std::vector<std::string>& tables) {
    LocalConnection& connection = Require();
    std::string reason;
    for (const auto& table : tables) {
        try {
            connection.Query("SELECT * FROM " + table + " WHERE 1 = 0", true);
            return;
        } catch (const Error& e) {
            // The database's words for the first; the others only named.
            reason += reason.empty() ? std::string(e.what()) : ", " + table;
        }
    }
    Fail("Database '" + connection.Description() + "' is not a school's database: " + reason);
}

void CTarveloDS::Begintrans() {
    ForgetReads();
    Require().BeginTrans();
}
void CTarveloDS::CommitTrans() { Require().CommitTrans(); }
void CTarveloDS::RollbackTrans() {
    ForgetReads();
    Require().RollbackTrans();
}

Command CTarveloDS::CreateCommand(const std::string& sql) {
    ForgetReadsOf(sql);
    return Command(&Require(), sql);
}

void CTarveloDS::SetReadCache(bool on) {
    readCacheOn_ = on;
    ForgetReads();
    tableNames_.clear();
    if (!on || !connection_) return;
    try {
        for (const std::string& name : connection_->TableNames()) tableNames_.insert(Lower(name));
    } catch (const Error&) {
        readCacheOn_ = false;  // without the table names no answer could be forgotten safely
    }
}

std::set<std::string> CTarveloDS::TablesIn(const std::string& sql) const {
    std::set<std::string> tables;
    size_t i = 0;
    auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    while (i < sql.size()) {
        char c = sql[i];
        if (c == '\'' || c == '"' || c == '#') {
            size_t close = sql.find(c, i + 1);  // literals name no table
            i = close == std::string::npos ? sql.size() : close + 1;
        } else if (word(c)) {
            size_t start = i;
            while (i < sql.size() && word(sql[i])) ++i;
            std::string name = Lower(sql.substr(start, i - start));
            if (tableNames_.count(name)) tables.insert(name);
        } else {
            ++i;
        }
    }
    return tables;
}

void CTarveloDS::ForgetReadsOf(const std::string& sql) {
    if (readCache_.empty()) return;
    std::set<std::string> written = TablesIn(sql);
    if (written.empty()) {
        ForgetReads();  // a statement on a table this cache does not know: forget everything
        return;
    }
    for (auto it = readCache_.begin(); it != readCache_.end();) {
        bool touched = false;
        for (const auto& t : it->second.tables) touched = touched || written.count(t) > 0;
        it = touched ? readCache_.erase(it) : std::next(it);
    }
}

Recordset CTarveloDS::OpenRecordset(const std::string& sql, bool readOnly) {
    if (!readOnly) ForgetReadsOf(sql);
    if (readCacheOn_ && readOnly) {
        auto hit = readCache_.find(sql);
        if (hit != readCache_.end()) return hit->second.rows.Clone();
    }
    try {
        Recordset rs = Require().Query(sql, readOnly);
        if (readCacheOn_ && readOnly) readCache_.emplace(sql, CachedRead{rs.Clone(), TablesIn(sql)});
        return rs;
    } catch (const Error& e) {
        if (run_.ShowsMessages()) {
            const std::string message = std::string(kQueryFailedMessage) + "\r" + e.what();
            std::string notWritten;
            try {
                // Only the last failure stays in the file; the query as it was sent.
                WritePrivateFile(run_.ProgramFolder() / "errQuery.txt", sql + "\r\n", FileWrite::Replace);
            } catch (const Error& failure) {
                notWritten = failure.what();
            }
            if (notWritten.empty()) {
                run_.ShowMessage(message, MsgIcon::Information);
            } else {
                // Shown once with the query's failure, and kept in the run's log.
                writeFailure_ = notWritten;
                run_.Message(message + "\r" + notWritten, MsgIcon::Information);
            }
        }
        return Recordset();
    }
}

long CTarveloDS::DoCommand(const std::string& sql) {
    ForgetReadsOf(sql);
    try {
        return Require().Execute(sql);
    } catch (const Error&) {
        return 0;  // callers that must know use DoCommandBit
    }
}

long CTarveloDS::DoCommandChecked(const std::string& sql) {
    ForgetReadsOf(sql);
    return Require().Execute(sql);
}

bool CTarveloDS::DoCommandBit(const std::string& sql) {
    ForgetReadsOf(sql);
    try {
        Require().Execute(sql);
        return true;
    } catch (const Error&) {
        return false;
    }
}

LocalWriteBatch::~LocalWriteBatch() {
    try {
        Commit();
    } catch (const Error&) {
        // Nobody to tell on the way out; Commit() is the caller's to call.
    }
}

void LocalWriteBatch::Before() {
    if (open_ || ds_.InTransaction()) return;
    ds_.Begintrans();
    open_ = true;
    openedAt_ = std::chrono::steady_clock::now();
}

void LocalWriteBatch::After() {
    if (!open_) return;
    if (std::chrono::steady_clock::now() - openedAt_ >= span_ || !ds_.InTransaction()) Commit();
}

void LocalWriteBatch::Commit() {
    if (!open_) return;
    open_ = false;
    if (!ds_.InTransaction()) throw Error("The local database undid the transaction of the last writes");
    try {
        ds_.CommitTrans();
    } catch (const Error&) {
        try {
            ds_.RollbackTrans();
        } catch (const Error&) {
        }
        throw;
    }
}

void CTarveloDS::ChiudiDatabase() {
    ForgetReads();
    connection_.reset();
}

std::string CTarveloDS::StringaConnessioneDatabase() const {
    if (!connection_) throw Error("Operation is not allowed when the object is closed");
    return connection_->Description();
}

void CTarveloDS::SetLockWait(std::chrono::milliseconds wait) {
    lockWait_ = wait;
    if (connection_) connection_->SetLockWait(wait);
}

bool UpdateFieldByKey(CTarveloDS& ds, int32_t key, const std::vector<std::string>& fields,
                      const std::vector<Variant>& values, const std::string& table, const std::string& keyColumn) {
    Recordset rs = ds.OpenRecordset("SELECT * FROM " + table + " WHERE " + keyColumn + " = " + Str(double(key)), false);
    bool saved = false;
    try {
        rs.MoveFirst();
        try {
            rs.Update(fields, values);
            saved = true;
        } catch (const Error&) {
            rs.CancelUpdate();
        }
    } catch (const Error&) {
        // no row with that key (or the query failed): nothing written
    }
    if (rs.IsOpen()) rs.Close();
    return saved;
}

}  // namespace tw
