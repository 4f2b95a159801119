// Throwaway cloud databases for the web tests, one per test, on three real engines:
//   Embedded   - a SQLite file read by the embedded backend;
//   Postgres   - the PostgreSQL server of TW_PG_ODBC (scripts/test starts one) through
//                psqlODBC, in a schema of its own so that tests can run side by side;
//   SqliteOdbc - a SQLite file through the sqliteodbc driver;
//   TSql       - the T-SQL server of TW_TSQL_ODBC (scripts/test starts one) through FreeTDS,
//                the shop's own dialect, in a database of its own.
// Each is loaded with its schema from schema/ and torn down afterwards. A database that
// cannot be reached makes the test fail (Create raises), never skip. The servers are reached
// over TLS as their connection strings say (tests/support/ServerLink.h).
#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ForwardingWebDatabase.h"
#include "tests/support/TestSupport.h"
#include "web/WebDatabase.h"
#include "web/WebDatabaseSettings.h"

namespace tw::test {

enum class CloudEngine { Embedded, Postgres, SqliteOdbc, TSql };

std::string EngineName(CloudEngine engine);
inline std::ostream& operator<<(std::ostream& out, CloudEngine engine) { return out << EngineName(engine); }
inline const std::vector<CloudEngine> kAllEngines = {CloudEngine::Embedded, CloudEngine::Postgres, CloudEngine::SqliteOdbc,
                                                     CloudEngine::TSql};
// The engines that are database servers: column widths, constraints, concurrent sessions.
inline bool IsServer(CloudEngine engine) { return engine == CloudEngine::Postgres || engine == CloudEngine::TSql; }

// The statements of a SQL script, comments dropped, split at the semicolons that end them.
std::vector<std::string> SplitSqlScript(const std::string& script);

class CloudDatabase {
public:
    // Creates and loads the database; `folder` holds its file for the SQLite engines.
    CloudDatabase(CloudEngine engine, const std::filesystem::path& folder);
    ~CloudDatabase();
    CloudDatabase(const CloudDatabase&) = delete;
    CloudDatabase& operator=(const CloudDatabase&) = delete;

    CloudEngine engine() const { return engine_; }
    // The [TarveloWeb] settings that reach this database.
    const WebDatabaseSettings& Settings() const { return settings_; }
    // Writes them as TVDataServer.ini into `programDir` (with the name as [TarveloWeb] Nome).
    void WriteSettingsFile(const std::filesystem::path& programDir) const;

    // A connection of the test's own, to arrange rows and look at them.
    WebDatabase& Admin() { return *admin_; }
    void Exec(const std::string& sql) { Run(*admin_, sql); }
    // Runs every statement of a script (a fixture file of tests/fixtures).
    void RunScript(const std::filesystem::path& file);
    // Runs every statement of a script text.
    void RunStatements(const std::string& script);
    // From now on the cloud refuses a new row of `table` whose `column` is `literal` (a SQL
    // literal), of school `idScuola` alone when it is not 0, as a constraint of the shop would;
    // the rows already there stay.
    void RefuseRows(const std::string& table, const std::string& column, const std::string& literal, int idScuola = 0);
    // Number of rows of `table` that satisfy `where` (whole table when empty).
    long Count(const std::string& table, const std::string& where = "");

private:
    // Runs a statement of the test's own; on the T-SQL server a data definition that meets
    // another test's in the server's shared catalogue is tried again.
    void Run(WebDatabase& db, const std::string& sql);

    CloudEngine engine_;
    WebDatabaseSettings settings_;
    std::string schema_;    // PostgreSQL: this database's own schema
    std::string database_;  // T-SQL: this test's own database
    std::unique_ptr<WebDatabase> admin_;
    std::unique_ptr<WebDatabase> owner_;  // the connection that made the schema or the database
};

// Keeps the text of each statement sent (and of each write of a unit), to look at statements
// exactly as they were written.
class RecordingWebDatabase : public ForwardingWebDatabase {
public:
    RecordingWebDatabase(std::unique_ptr<WebDatabase> inner, std::vector<std::string>& log)
        : ForwardingWebDatabase(std::move(inner)), log_(log) {}
    Recordset GetRecordset(const std::string& sql) override {
        log_.push_back(sql);
        return ForwardingWebDatabase::GetRecordset(sql);
    }
    CommandResult ExecuteCommand(const std::string& sql) override {
        log_.push_back(sql);
        return ForwardingWebDatabase::ExecuteCommand(sql);
    }
    std::vector<long> ExecuteUnit(const std::vector<UnitWrite>& writes) override {
        for (const UnitWrite& w : writes) log_.push_back(w.Sql());
        return ForwardingWebDatabase::ExecuteUnit(writes);
    }
    std::vector<long> ExecuteUnitThenQuery(const std::vector<UnitWrite>& writes, const std::string& query,
                                           Recordset& rows) override {
        for (const UnitWrite& w : writes) log_.push_back(w.Sql());
        log_.push_back(query);
        return ForwardingWebDatabase::ExecuteUnitThenQuery(writes, query, rows);
    }

private:
    std::vector<std::string>& log_;
};

// A component connected as the settings say (setters called as Initialize calls them).
std::unique_ptr<WebDatabase> Connect(const WebDatabaseSettings& settings, const std::filesystem::path& programDir);

}  // namespace tw::test
