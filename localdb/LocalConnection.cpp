#include "localdb/LocalConnection.h"

#include "localdb/OdbcLocalConnection.h"
#include "platform/Error.h"
#include "platform/Odbc.h"
#include "platform/Text.h"

#ifdef TW_HAVE_SQLITE
#include "localdb/SqliteLocalConnection.h"
#endif

namespace tw {

bool IsOdbcConnectionString(const std::string& connectionString) {
    const std::string lower = Lower(connectionString);
    return lower.find("driver=") != std::string::npos || lower.find("dsn=") != std::string::npos;
}

std::filesystem::path DatabaseFileOf(const std::string& connectionString, const std::filesystem::path& base) {
    std::string file = connectionString;
    // ADO style: Provider=...;Data Source=path;...
    std::string lower = Lower(connectionString);
    size_t at = lower.find("data source");
    if (at != std::string::npos) {
        size_t eq = lower.find('=', at);
        if (eq != std::string::npos) {
            size_t end = connectionString.find(';', eq + 1);
            file = TrimBlanks(connectionString.substr(eq + 1, end == std::string::npos ? end : end - eq - 1));
            if (file.size() >= 2 && file.front() == '"' && file.back() == '"') file = file.substr(1, file.size() - 2);
        }
    }
    std::filesystem::path path(file);
    return path.is_absolute() ? path : base / path;
}

std::string LocalDatabaseDescription(const std::string& connectionString, const std::filesystem::path& base) {
    if (IsOdbcConnectionString(connectionString)) return "ODBC " + odbc::WithoutPassword(connectionString);
    return DatabaseFileOf(connectionString, base).string();
}

std::unique_ptr<LocalConnection> OpenLocalConnection(const std::string& connectionString,
                                                     const std::filesystem::path& programDir) {
    if (IsOdbcConnectionString(connectionString)) return std::make_unique<OdbcLocalConnection>(connectionString);
    const std::filesystem::path file = DatabaseFileOf(connectionString, programDir);
#ifdef TW_HAVE_SQLITE
    return std::make_unique<SqliteLocalConnection>(file);
#else
    throw DbError("Cannot open database '" + file.string() +
                      "': this build reaches the local database through ODBC only ([DataBase] Nome must be an ODBC "
                      "connection string with Driver= or DSN=)",
                  "HY000", 0);
#endif
}

}  // namespace tw
