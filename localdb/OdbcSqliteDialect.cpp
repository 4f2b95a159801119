#include "localdb/OdbcSqliteDialect.h"

#include <algorithm>

#include "platform/JetSql.h"
#include "platform/Odbc.h"
#include "platform/StoredValues.h"
#include "platform/Text.h"

namespace tw {

std::string OdbcSqliteDialect::Prepared(const std::string& connectionString) const {
    if (odbc::ConnectionAttribute(connectionString, "NoCreat")) return connectionString;
    std::string out = connectionString;
    if (!out.empty() && out.back() != ';') out += ';';
    return out + "NoCreat=1";
}

bool OdbcSqliteDialect::DriverIsMine(const std::string& driver) const {
    return Lower(driver).find("sqlite") != std::string::npos;
}

std::vector<std::string> OdbcSqliteDialect::Statements(std::string_view sql) const {
    return TranslateJetToSqlite(sql, JetInstr::Rewritten);
}

Variant OdbcSqliteDialect::Value(std::string_view text, std::string_view declared) const {
    return StoredValueFromText(text, declared);
}

Variant::Type OdbcSqliteDialect::FieldType(std::string_view declared, Variant::Type) const {
    return DeclaredValueType(declared);
}

BoundValue OdbcSqliteDialect::Bind(const Variant& value, std::string_view declared) const {
    if (std::optional<BoundValue> plain = BindPlainValue(value)) return *plain;
    BoundValue b;
    if (value.type() == Variant::Type::Bool) {  // flags are stored as -1/0
        b.kind = BoundValue::Kind::Integer;
        b.integer = value.toBool() ? -1 : 0;
    } else {  // a date, as the file stores it
        b.kind = BoundValue::Kind::Text;
        b.text = StoredDateText(value.toDouble(), StoredKindOf(declared));
    }
    return b;
}

std::string OdbcSqliteDialect::QuoteName(std::string_view name) const {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string OdbcSqliteDialect::WithLockWait(const std::string& connectionString, std::chrono::milliseconds wait) const {
    return odbc::WithAttribute(connectionString, "Timeout", std::to_string(std::max<long long>(wait.count(), 1)));
}

bool OdbcSqliteDialect::IsLockConflict(const DbError& error) const {
    // SQLITE_BUSY and SQLITE_LOCKED, as the driver passes SQLite's code on.
    return error.native() == 5 || error.native() == 6 || Lower(error.what()).find("database is locked") != std::string::npos;
}

}  // namespace tw
