#include "CloudFixture.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "platform/Error.h"
#include "platform/SqliteConnection.h"
#include "platform/Text.h"

namespace tw::test {
namespace {

constexpr const char* kPgVariable = "TW_PG_ODBC";
constexpr const char* kTSqlVariable = "TW_TSQL_ODBC";

// Key=value pairs of an ODBC connection string (keys upper-cased, braces removed).
std::map<std::string, std::string> ParseConnectionString(const std::string& text) {
    std::map<std::string, std::string> pairs;
    size_t i = 0;
    while (i < text.size()) {
        size_t eq = text.find('=', i);
        if (eq == std::string::npos) break;
        std::string key = TrimBlanks(text.substr(i, eq - i));
        for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string value;
        i = eq + 1;
        if (i < text.size() && text[i] == '{') {
            for (++i; i < text.size(); ++i) {
                if (text[i] == '}') {
                    if (i + 1 < text.size() && text[i + 1] == '}') {
                        value += '}';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i];
            }
            size_t semi = text.find(';', i);
            i = semi == std::string::npos ? text.size() : semi + 1;
        } else {
            size_t semi = text.find(';', i);
            value = text.substr(i, semi == std::string::npos ? std::string::npos : semi - i);
            i = semi == std::string::npos ? text.size() : semi + 1;
        }
        if (!key.empty()) pairs[key] = value;
    }
    return pairs;
}

// The settings that reach the server of `variable`'s connection string: driver, server,
// database, user and password in their keys, every other attribute as further options.
WebDatabaseSettings ServerSettings(const char* variable, const char* starter) {
    const char* text = std::getenv(variable);
    if (!text || !*text)
        throw std::runtime_error(std::string(variable) + " is not set: run the tests with scripts/test, which starts " +
                                 starter);
    auto pairs = ParseConnectionString(text);
    WebDatabaseSettings settings;
    settings.driver = pairs["DRIVER"];
    settings.server = pairs["SERVER"];
    settings.databaseName = pairs["DATABASE"];
    settings.user = pairs["UID"];
    settings.password = pairs["PWD"];
    for (const auto& [key, value] : pairs)
        if (key != "DRIVER" && key != "SERVER" && key != "DATABASE" && key != "UID" && key != "PWD")
            settings.options += key + "=" + value + ";";
    return settings;
}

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
    return "?";
}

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
            settings_ = ServerSettings(kPgVariable, "a PostgreSQL server");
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
            settings_ = ServerSettings(kTSqlVariable, "a T-SQL server");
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
                    if (attempt == 20) throw;
                    usleep(100 * 1000);
                }
            }
        }
    } catch (const Error&) {
        // the server went away: nothing left to clean
    }
}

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
            throw Error(std::string(e.what()) + "\nin: " + statement);
        }
    }
}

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

long CloudDatabase::Count(const std::string& table, const std::string& where) {
    Recordset rs = admin_->GetRecordset("SELECT count(*) AS n FROM " + table + (where.empty() ? "" : " WHERE " + where));
    rs.MoveFirst();
    return rs["n"].toLong();
}

}  // namespace tw::test
