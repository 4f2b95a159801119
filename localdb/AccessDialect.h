// The school's office database, Microsoft Access (Jet/ACE), through Microsoft's ODBC driver:
// everything particular to it is here. Written from Microsoft's documentation of the driver
// and of the Jet engine; no Access driver runs on our machines, so none of it was tried.
//
//  - The driver reports SQL_DBMS_NAME "ACCESS"; its name is kAccessDriver.
//  - The program's SQL is Jet's own: it is sent as written, `#MM/DD/YYYY#` date literals,
//    True/False, Instr() and "double-quoted" texts included.
//  - The schema upgrade's data-definition dialect (DEFAULT values, TEXT(n) WITH COMPRESSION,
//    IDENTITY, several columns in one ALTER TABLE ... ADD) is Jet 4.0's ANSI-92 mode, the
//    mode of the OLE DB provider the office program uses. The ODBC driver speaks it only with
//    the connection attribute ExtendedAnsiSQL=1, which the dialect adds when the string lacks
//    it (no LIKE in the program's SQL, whose wildcards the mode would change).
//  - Lock waits: Jet retries a locked page itself (LockRetry times, LockDelay ms apart: 20 x
//    100 ms by default, machine-wide registry settings, not connection attributes); beyond
//    that a statement fails with one of Jet's lock errors, and the connection tries it again
//    until [DataBase] AttesaBlocco is spent.
//  - Values come back typed (Yes/No as SQL_BIT, Date/Time as SQL_TYPE_TIMESTAMP, a time of
//    day on 30 December 1899); they are bound the same way, a flag as SQL_BIT (stored as
//    True = -1); the key of the last insert is SELECT @@IDENTITY.
#pragma once

#include "localdb/LocalDialect.h"

namespace tw {

inline constexpr const char* kAccessDriver = "Microsoft Access Driver (*.mdb, *.accdb)";

class AccessDialect : public LocalDialect {
public:
    const char* DbmsName() const override { return "ACCESS"; }
    std::string Prepared(const std::string& connectionString) const override;
    bool DriverIsMine(const std::string& driver) const override;
    std::vector<std::string> Statements(std::string_view sql) const override { return {std::string(sql)}; }
    bool ReadsText() const override { return false; }
    Variant::Type FieldType(std::string_view, Variant::Type sqlKind) const override { return sqlKind; }
    BoundValue Bind(const Variant& value, std::string_view declared) const override;
    std::string QuoteName(std::string_view name) const override { return "[" + std::string(name) + "]"; }
    std::string LastIdentitySql() const override { return "SELECT @@IDENTITY"; }
    std::string WithLockWait(const std::string& connectionString, std::chrono::milliseconds) const override {
        return connectionString;
    }
    bool IsLockConflict(const DbError& error) const override;
};

}  // namespace tw
