// What every ODBC user of the program shares: handles freed by their owner, the driver's
// diagnostics as one DbError (its messages, the SQLSTATE and native code of the first
// record), column values read into Variants, and the pieces of a connection string.
//
// For the .cpp files that talk ODBC; it brings in the ODBC headers.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Error.h"
#include "platform/Variant.h"

namespace tw::odbc {

// Every occurrence of `secret` in `text` hidden: a driver may echo what it was given.
std::string Scrub(std::string text, const std::string& secret);

// The diagnostic records of a handle, as one error: "<context>: <messages> (SQLSTATE s,
// native n)", with `secret` hidden.
DbError Diagnostics(SQLSMALLINT type, SQLHANDLE handle, const std::string& context, const std::string& secret);

// Raises the handle's diagnostics unless `rc` is a success (SQL_SUCCESS_WITH_INFO is one).
void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const std::string& context, const std::string& secret);

// One ODBC handle, freed when it goes out of scope.
class Handle {
public:
    Handle() = default;
    // Allocates a handle of `type` under `parent`; raises DbError when it cannot.
    Handle(SQLSMALLINT type, SQLHANDLE parent, SQLSMALLINT parentType);
    ~Handle();
    Handle(Handle&& other) noexcept : type_(other.type_), handle_(std::exchange(other.handle_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    SQLHANDLE get() const { return handle_; }
    SQLSMALLINT type() const { return type_; }

private:
    SQLSMALLINT type_ = 0;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// The kind of value a column of this SQL type reads as.
Variant::Type TypeOfSql(SQLSMALLINT sqlType);

// The name and SQL type of a result column (1-based), from SQLDescribeCol.
struct ColumnDescription {
    std::string name;
    SQLSMALLINT sqlType = 0;
};
ColumnDescription DescribeColumn(SQLHANDLE statement, SQLUSMALLINT column, const std::string& context,
                                 const std::string& secret);

// Reads the columns of the current row of a statement; a failure raises the statement's
// diagnostics under `context`.
class ColumnReader {
public:
    ColumnReader(SQLHANDLE statement, const std::string& secret, std::string context)
        : statement_(statement), secret_(secret), context_(std::move(context)) {}

    // The value as its SQL type reads (TypeOfSql); Null for a null.
    Variant Read(SQLUSMALLINT column, SQLSMALLINT sqlType);
    // The value as the driver writes it as text, of any length; nullopt for a null.
    std::optional<std::string> ReadText(SQLUSMALLINT column);

private:
    // False for a null value.
    bool Get(SQLUSMALLINT column, SQLSMALLINT cType, void* target, SQLLEN size);
    Variant ReadDate(SQLUSMALLINT column, SQLSMALLINT sqlType);

    SQLHANDLE statement_;
    const std::string& secret_;
    std::string context_;
};

// The value of one attribute of a connection string ("Driver", "DSN", ...; keys without
// regard to case), unbraced; nullopt when the string has no such attribute.
std::optional<std::string> ConnectionAttribute(std::string_view connectionString, std::string_view key);
// The connection string with the attribute set to `value` (in place of every value it had,
// or added at the end); the value braced where it needs to be.
std::string WithAttribute(std::string_view connectionString, std::string_view key, const std::string& value);
// The connection string without its password attributes (PWD, Password), for messages.
std::string WithoutPassword(std::string_view connectionString);

}  // namespace tw::odbc
