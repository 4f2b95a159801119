#include "CloudFixture.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "platform/Error.h"
#include "platform/SqliteConnection.h"
#include "platform/Text.h"

namespace tw::test {
namespace {

constexpr const char* kPgVariable = "TW_PG_ODBC";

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
            const char* text = std::getenv(kPgVariable);
            if (!text || !*text)
                throw std::runtime_error(std::string(kPgVariable) +
                                         " is not set: run the tests with scripts/test, which starts a PostgreSQL server");
            auto pairs = ParseConnectionString(text);
            settings_.driver = pairs["DRIVER"];
            settings_.server = pairs["SERVER"];
            settings_.databaseName = pairs["DATABASE"];
            settings_.user = pairs["UID"];
            settings_.password = pairs["PWD"];
            for (const auto& [key, value] : pairs)
                if (key != "DRIVER" && key != "SERVER" && key != "DATABASE" && key != "UID" && key != "PWD")
                    settings_.options += key + "=" + value + ";";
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
    }
}

CloudDatabase::~CloudDatabase() {
    admin_.reset();
    if (owner_ && !schema_.empty()) {
        try {
            owner_->ExecuteCommand("DROP SCHEMA " + schema_ + " CASCADE");
        } catch (const Error&) {
            // the server went away: nothing left to clean
        }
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

void CloudDatabase::RunScript(const std::filesystem::path& file) {
    for (const auto& statement : SplitSqlScript(ReadFile(file))) {
        try {
            admin_->ExecuteCommand(statement);
        } catch (const Error& e) {
            throw Error(std::string(e.what()) + "\nin: " + statement);
        }
    }
}

long CloudDatabase::Count(const std::string& table, const std::string& where) {
    Recordset rs = admin_->GetRecordset("SELECT count(*) AS n FROM " + table + (where.empty() ? "" : " WHERE " + where));
    rs.MoveFirst();
    return rs["n"].toLong();
}

}  // namespace tw::test
