// A SQLite file reached through the SQLite3 ODBC driver (DBMS name "SQLite"): the program's
// Jet texts are translated as for the file backend, Instr() into SQLite's own instr() (the
// driver's connection has no function of ours); a text the translation splits runs one
// statement per call (the driver takes no more) inside a savepoint. The driver hands every
// value over as text, so values are read as text and converted by the file's storage
// conventions (platform/StoredValues.h) and come back as the file backend gives them; reals
// keep the 15 significant digits the driver prints. The lock wait is the driver's Timeout=
// attribute in milliseconds (its own busy handler: PRAGMA busy_timeout does not reach it; 0
// would mean its default of 100 s, so no wait is 1 ms). A missing file is not created
// (NoCreat=1).
#pragma once

#include "localdb/LocalDialect.h"

namespace tw {

class OdbcSqliteDialect : public LocalDialect {
public:
    const char* DbmsName() const override { return "SQLite"; }
    std::string Prepared(const std::string& connectionString) const override;
    bool DriverIsMine(const std::string& driver) const override;
    std::vector<std::string> Statements(std::string_view sql) const override;
    std::string SavepointSql() const override { return "SAVEPOINT jet_statement"; }
    std::string RollbackToSavepointSql() const override { return "ROLLBACK TO jet_statement"; }
    std::string ReleaseSavepointSql() const override { return "RELEASE jet_statement"; }
    bool ReadsText() const override { return true; }
    Variant Value(std::string_view text, std::string_view declared) const override;
    Variant::Type FieldType(std::string_view declared, Variant::Type sqlKind) const override;
    BoundValue Bind(const Variant& value, std::string_view declared) const override;
    std::string QuoteName(std::string_view name) const override;
    std::string LastIdentitySql() const override { return "SELECT last_insert_rowid()"; }
    std::string WithLockWait(const std::string& connectionString, std::chrono::milliseconds wait) const override;
    bool IsLockConflict(const DbError& error) const override;
};

}  // namespace tw
