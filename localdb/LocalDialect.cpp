#include "localdb/LocalDialect.h"

#include "localdb/AccessDialect.h"
#include "localdb/OdbcSqliteDialect.h"
#include "platform/Text.h"

namespace tw {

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
