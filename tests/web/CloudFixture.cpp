/*
 * Creates and removes one cloud database per test. The SQLite engines use a file in the test
 * folder. The server engines use a fresh schema (PostgreSQL) or a fresh database (T-SQL), made
 * through an owner connection. Each is loaded from its schema script, split into statements by
 * SplitSqlScript, through an admin connection that the test also uses for its own statements. On
 * T-SQL, Run retries statements that clash in the server's shared catalogue. The destructor closes
 * the admin connection before the owner drops what it made.
 */
#include "CloudFixture.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "platform/Error.h"
#include "platform/SqliteConnection.h"
#include "tests/support/ServerLink.h"

namespace tw::test {
namespace {

constexpr const char* kPgVariable = "TW_PG_ODBC";
constexpr const char* kTSqlVariable = "TW_TSQL_ODBC";

// The settings that reach the server of `variable`'s connection string: driver, server,
// database, user and password in their keys, the port and the link's own attributes (TLS,
// verified) as further options, as written.
WebDatabaseSettings ServerSettings(const char* variable) {
    // The port, when present, goes before the link options. For example, PORT=5433 gives
    // "Port=5433;" followed by them.
    const std::string text = ServerConnection(variable);
    auto keys = OdbcKeys(text);
    WebDatabaseSettings settings;
    settings.driver = keys["DRIVER"];
    settings.server = keys["SERVER"];
    settings.databaseName = keys["DATABASE"];
    settings.user = keys["UID"];
    settings.password = keys["PWD"];
    settings.options = (keys.count("PORT") ? "Port=" + keys["PORT"] + ";" : std::string()) + LinkOptions(text);
    return settings;
}

// The process id plus a per-process counter keeps names apart across parallel test processes and
// across tests within one process, e.g. "tw_web_4242_3".
std::string UniqueName(const std::string& prefix) {
    static std::atomic<int> counter{0};
    return prefix + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

void LoadSqliteFile(const std::filesystem::path& file) {
    SqliteConnection connection(file, SqliteConnection::Mode::CreateIfMissing);
    connection.ExecuteScript(ReadFile(SourceFile("schema/cloud.sqlite.sql")));
}

}  // namespace

std::string EngineName(CloudEngine engine) {
    switch (engine) {
        case CloudEngine::Embedded: return "Embedded";
        case CloudEngine::Postgres: return "Postgres";
        case CloudEngine::SqliteOdbc: return "SqliteOdbc";
        case CloudEngine::TSql: return "TSql";
    }
    // Reached only for a value outside the four enumerators.
    return "?";
}

// Semicolons and "--" inside single-quoted strings are kept. A doubled '' closes the string and
// reopens it on the next character, so its text survives whole. A comment is skipped up to its
// newline, and the newline is kept as whitespace. Leading whitespace is trimmed and empty
// statements are dropped, so "a;; b" gives "a" and "b". A last statement without a semicolon is
// still returned.
std::vector<std::string> SplitSqlScript(const std::string& script) {
    std::vector<std::string> statements;
    std::string current;
    auto finish = [&] {
        size_t start = current.find_first_not_of(" \t\r\n");
        if (start != std::string::npos) statements.push_back(current.substr(start));
        current.clear();
    };
    bool inString = false;
    for (size_t i = 0; i < script.size(); ++i) {
        char c = script[i];
        if (inString) {
            current += c;
            if (c == '\'') inString = false;  // a doubled '' opens again at once
            continue;
        }
        if (c == '-' && i + 1 < script.size() && script[i + 1] == '-') {
            while (i + 1 < script.size() && script[i + 1] != '\n') ++i;  // comment to the end of the line
            continue;
        }
        if (c == ';') {
            finish();
            continue;
        }
        if (c == '\'') inString = true;
        current += c;
    }
    finish();
    return statements;
}

std::unique_ptr<WebDatabase> Connect(const WebDatabaseSettings& settings, const std::filesystem::path& programDir) {
    auto web = CreateWebDatabase(settings, programDir);
    web->SetServerName(settings.server);
    web->SetDBName(settings.databaseName);
    web->SetUserName(settings.user);
    web->SetPassword(settings.password);
    return web;
}

// Embedded needs only the file name; SqliteOdbc adds a server and a driver to take the ODBC path.
// On the servers, the owner connects before the settings are narrowed, so it stays outside the new
// schema or database and can later drop it.
CloudDatabase::CloudDatabase(CloudEngine engine, const std::filesystem::path& folder) : engine_(engine) {
    switch (engine) {
        case CloudEngine::Embedded: {
            settings_.databaseName = (folder / "cloud.db").string();
            LoadSqliteFile(settings_.databaseName);
            admin_ = Connect(settings_, folder);
            break;
        }
        case CloudEngine::SqliteOdbc: {
            settings_.databaseName = (folder / "cloud.db").string();
            LoadSqliteFile(settings_.databaseName);
            settings_.server = "localhost";  // a server chooses ODBC; the SQLite driver ignores it
            settings_.driver = "SQLite3";
            admin_ = Connect(settings_, folder);
            break;
        }
        case CloudEngine::Postgres: {
            settings_ = ServerSettings(kPgVariable);
            owner_ = Connect(settings_, folder);
            schema_ = UniqueName("tw_web_");
            owner_->ExecuteCommand("CREATE SCHEMA " + schema_);
            // Every later connection of the test works in that schema alone.
            settings_.options += "ConnSettings=SET search_path TO " + schema_ + ";";
            admin_ = Connect(settings_, folder);
            for (const auto& statement : SplitSqlScript(ReadFile(SourceFile("schema/cloud.postgres.sql"))))
                admin_->ExecuteCommand(statement);
            break;
        }
        case CloudEngine::TSql: {
            settings_ = ServerSettings(kTSqlVariable);
            owner_ = Connect(settings_, folder);
            database_ = UniqueName("tw_web_");
            Run(*owner_, "CREATE DATABASE " + database_);
            settings_.databaseName = database_;
            admin_ = Connect(settings_, folder);
            for (const auto& statement : SplitSqlScript(ReadFile(SourceFile("schema/cloud.sqlserver.sql"))))
                Run(*admin_, statement);
            break;
        }
    }
}

// The admin session is closed first so it does not hold the database open. The SQLite engines have
// no owner, and their file stays in the folder.
CloudDatabase::~CloudDatabase() {
    admin_.reset();
    if (!owner_) return;
    try {
        if (!schema_.empty()) owner_->ExecuteCommand("DROP SCHEMA " + schema_ + " CASCADE");
        if (!database_.empty()) {
            // The T-SQL server may count a session that just closed as still in the database
            // for a moment.
            for (int attempt = 1;; ++attempt) {
                try {
                    owner_->ExecuteCommand("DROP DATABASE " + database_);
                    break;
                } catch (const Error&) {
                    // The 20th failure, after about 1.9 s of waiting, reaches the outer catch and
                    // is swallowed like any other Error.
                    if (attempt == 20) throw;
                    usleep(100 * 1000);
                }
            }
        }
    } catch (const Error&) {
        // the server went away: nothing left to clean
    }
}

// Opened without append, so it replaces the file; other sections must be appended after this call.
void CloudDatabase::WriteSettingsFile(const std::filesystem::path& programDir) const {
    std::ofstream out(programDir / "TVDataServer.ini");
    out << "[TarveloWeb]\n"
        << "Nome=" << settings_.databaseName << "\n"
        << "Server=" << settings_.server << "\n"
        << "Driver=" << settings_.driver << "\n"
        << "Utente=" << settings_.user << "\n"
        << "Password=" << settings_.password << "\n"
        << "Opzioni=" << settings_.options << "\n";
}

void CloudDatabase::RunScript(const std::filesystem::path& file) { RunStatements(ReadFile(file)); }

// Split trims leading whitespace, so the anchored pattern sees each INSERT from its start. For
// example, "INSERT INTO t_X (ID, Nome) ..." on T-SQL runs between "SET IDENTITY_INSERT t_X ON;"
// and "SET IDENTITY_INSERT t_X OFF".
void CloudDatabase::RunStatements(const std::string& script) {
    // A fixture's row with its own id: T-SQL takes one only when told so, table by table.
    static const std::regex kOwnId(R"(^INSERT\s+INTO\s+(\w+)\s*\(\s*ID\s*,)", std::regex::icase);
    for (const auto& statement : SplitSqlScript(script)) {
        std::smatch m;
        const std::string sql = engine_ == CloudEngine::TSql && std::regex_search(statement, m, kOwnId)
                                    ? "SET IDENTITY_INSERT " + m[1].str() + " ON; " + statement + "; SET IDENTITY_INSERT " +
                                          m[1].str() + " OFF"
                                    : statement;
        try {
            Run(*admin_, sql);
        } catch (const Error& e) {
            // The message quotes the statement as the script wrote it, without the IDENTITY_INSERT
            // wrapping.
            throw Error(std::string(e.what()) + "\nin: " + statement);
        }
    }
}

// The SQLite engines get a BEFORE INSERT trigger that aborts; the servers get a CHECK constraint,
// which PostgreSQL marks NOT VALID so existing rows are not checked. The name comes from the
// column, so one refusal per column name. For example, column Nome, literal 'x' and idScuola 3
// give CHECK (NOT (Nome = 'x' AND IdScuola = 3)).
void CloudDatabase::RefuseRows(const std::string& table, const std::string& column, const std::string& literal,
                               int idScuola) {
    const std::string name = "tw_refuse_" + column;
    if (!IsServer(engine_)) {
        Exec("CREATE TRIGGER " + name + " BEFORE INSERT ON " + table + " WHEN NEW." + column + " = " + literal +
             (idScuola ? " AND NEW.IdScuola = " + std::to_string(idScuola) : "") +
             " BEGIN SELECT RAISE(ABORT, 'row refused by the test'); END");
        return;
    }
    // T-SQL has no constraint that skips the rows already there (WITH NOCHECK is not taken
    // everywhere): the school's scope keeps them valid.
    Exec("ALTER TABLE " + table + " ADD CONSTRAINT " + name + " CHECK (NOT (" + column + " = " + literal +
         (idScuola ? " AND IdScuola = " + std::to_string(idScuola) : "") + "))" +
         (engine_ == CloudEngine::Postgres ? " NOT VALID" : ""));
}

// Only T-SQL errors whose message contains "concurrently" are retried, up to 20 attempts 100 ms
// apart. Any other error is rethrown at once.
void CloudDatabase::Run(WebDatabase& db, const std::string& sql) {
    for (int attempt = 1;; ++attempt) {
        try {
            db.ExecuteCommand(sql);
            return;
        } catch (const Error& e) {
            // Babelfish keeps every T-SQL database in one PostgreSQL catalogue.
            const bool raced = engine_ == CloudEngine::TSql && std::string(e.what()).find("concurrently") != std::string::npos;
            if (!raced || attempt == 20) throw;
            usleep(100 * 1000);
        }
    }
}

// Reads the first row's n, which count(*) always returns, even for an empty table.
long CloudDatabase::Count(const std::string& table, const std::string& where) {
    Recordset rs = admin_->GetRecordset("SELECT count(*) AS n FROM " + table + (where.empty() ? "" : " WHERE " + where));
    rs.MoveFirst();
    return rs["n"].toLong();
}

}  // namespace tw::test
