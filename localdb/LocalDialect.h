// What differs between the database engines the local ODBC backend accepts: how the
// program's Jet texts are sent, how values come back and go in, how long a statement waits
// for another program's lock. One dialect per engine, chosen by the DBMS name the driver
// reports (SQL_DBMS_NAME).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"
#include "platform/Variant.h"

namespace tw {

// A value to bind as a statement parameter, in the form the dialect stores it.
struct BoundValue {
    enum class Kind { Null, Integer, Double, Text, Bit, Timestamp };
    Kind kind = Kind::Null;
    int64_t integer = 0;  // Integer; Bit (0 or 1)
    double number = 0;    // Double; Timestamp (a date serial)
    std::string text;     // Text
};

class LocalDialect {
public:
    virtual ~LocalDialect() = default;

    // The DBMS name the driver reports for this engine.
    virtual const char* DbmsName() const = 0;
    // The connection string with what this dialect needs of the driver added (nothing that
    // is already there is changed).
    virtual std::string Prepared(const std::string& connectionString) const = 0;
    // True when the driver named in the string (Driver=) is recognisably this engine's, so
    // that the string can be prepared before the first connection.
    virtual bool DriverIsMine(const std::string& driver) const = 0;

    // The statements that run one text of the program, in order; several run as one unit.
    virtual std::vector<std::string> Statements(std::string_view sql) const = 0;
    // Around a unit of several statements (empty when the dialect never splits one).
    virtual std::string SavepointSql() const { return ""; }
    virtual std::string RollbackToSavepointSql() const { return ""; }
    virtual std::string ReleaseSavepointSql() const { return ""; }

    // True when every value is read as the driver's text and converted by Value().
    virtual bool ReadsText() const = 0;
    // A value read as text from a column of this declared type (empty: computed).
    virtual Variant Value(std::string_view text, std::string_view /*declared*/) const { return Variant(text); }
    // The kind of value a column holds, from its declared type and the driver's SQL type kind.
    virtual Variant::Type FieldType(std::string_view declared, Variant::Type sqlKind) const = 0;
    // A value as it is written into a column of this declared type.
    virtual BoundValue Bind(const Variant& value, std::string_view declared) const = 0;
    // A name quoted for a statement.
    virtual std::string QuoteName(std::string_view name) const = 0;
    // The query that gives the key the last insert on this connection was given.
    virtual std::string LastIdentitySql() const = 0;

    // The connection string that makes the driver itself wait `wait` for another program's
    // lock (unchanged where the driver takes no such attribute). Beyond the driver's own
    // wait, the connection tries again what IsLockConflict tells until the wait is spent.
    virtual std::string WithLockWait(const std::string& connectionString, std::chrono::milliseconds wait) const = 0;
    // True when the error is another program's lock, worth trying again.
    virtual bool IsLockConflict(const DbError& error) const = 0;
};

// A null, a number or a text bound as every dialect binds it; none for a flag or a date, which
// each dialect writes its own way.
std::optional<BoundValue> BindPlainValue(const Variant& value);

// The dialect of the engine with this DBMS name (without regard to case); null for any other.
std::unique_ptr<LocalDialect> DialectForDbms(const std::string& dbmsName);
// The dialect whose driver the name recognisably is (e.g. "SQLite3"); null when none is.
std::unique_ptr<LocalDialect> DialectForDriver(const std::string& driverName);
// The engines accepted, for messages: "ACCESS (Microsoft Access), SQLite".
std::string AcceptedDbmsNames();

}  // namespace tw
