#include "localdb/LocalDialect.h"

#include "localdb/AccessDialect.h"
#include "localdb/OdbcSqliteDialect.h"
#include "platform/Text.h"

namespace tw {

std::optional<BoundValue> BindPlainValue(const Variant& value) {
    BoundValue b;
    switch (value.type()) {
        case Variant::Type::Empty:
        case Variant::Type::Null: return b;
        case Variant::Type::Int16:
        case Variant::Type::Int32:
        case Variant::Type::Int64:
            b.kind = BoundValue::Kind::Integer;
            b.integer = value.toInt64();
            return b;
        case Variant::Type::Double:
            b.kind = BoundValue::Kind::Double;
            b.number = value.toDouble();
            return b;
        case Variant::Type::Text:
            b.kind = BoundValue::Kind::Text;
            b.text = value.text();
            return b;
        case Variant::Type::Bool:
        case Variant::Type::Date: break;
    }
    return std::nullopt;
}

std::unique_ptr<LocalDialect> DialectForDbms(const std::string& dbmsName) {
    if (EqualsNoCase(TrimBlanks(dbmsName), "ACCESS")) return std::make_unique<AccessDialect>();
    if (EqualsNoCase(TrimBlanks(dbmsName), "SQLite")) return std::make_unique<OdbcSqliteDialect>();
    return nullptr;
}

std::unique_ptr<LocalDialect> DialectForDriver(const std::string& driverName) {
    if (AccessDialect().DriverIsMine(driverName)) return std::make_unique<AccessDialect>();
    if (OdbcSqliteDialect().DriverIsMine(driverName)) return std::make_unique<OdbcSqliteDialect>();
    return nullptr;
}

std::string AcceptedDbmsNames() { return "ACCESS (Microsoft Access, driver \"" + std::string(kAccessDriver) + "\") or SQLite"; }

}  // namespace tw
