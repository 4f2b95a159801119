#include "web/WebDatabaseSettings.h"

#include <cstdlib>

#include "platform/IniFile.h"
#include "platform/Text.h"
#include "web/EmbeddedWebDatabase.h"
#include "web/OdbcWebDatabase.h"

namespace tw {
namespace {
constexpr const char* kIniFile = "TVDataServer.ini";
constexpr const char* kSection = "TarveloWeb";
constexpr const char* kDefaultName = "Tarvelo.web";

}  // namespace

bool WebDatabaseSettings::Embedded() const { return TrimBlanks(server).empty(); }

WebDatabaseSettings ReadWebDatabaseSettings(const std::filesystem::path& programDir, const std::string& webDatabaseName) {
    const std::filesystem::path file = programDir / kIniFile;
    WebDatabaseSettings settings;
    settings.databaseName = TrimBlanks(webDatabaseName).empty() ? kDefaultName : webDatabaseName;
    settings.server = GetPrivateProfileString(file, kSection, "Server");
    settings.driver = GetPrivateProfileString(file, kSection, "Driver");
    settings.user = GetPrivateProfileString(file, kSection, "Utente");
    settings.password = GetPrivateProfileString(file, kSection, "Password");
    settings.options = GetPrivateProfileString(file, kSection, "Opzioni");
    settings.statementTimeout = GetProfileSeconds(file, kSection, "TimeoutComando", settings.statementTimeout);
    settings.retrySeconds = GetProfileSeconds(file, kSection, "TempoRiprova", settings.retrySeconds);
    settings.schoolWaitSeconds = GetProfileSeconds(file, kSection, "AttesaScuola", settings.schoolWaitSeconds);
    if (const char* password = std::getenv(kPasswordVariable); password && *password) settings.password = password;
    return settings;
}

std::unique_ptr<WebDatabase> CreateWebDatabase(const WebDatabaseSettings& settings,
                                               const std::filesystem::path& programDir) {
    if (settings.Embedded()) return std::make_unique<EmbeddedWebDatabase>(programDir);
    return std::make_unique<OdbcWebDatabase>(settings.driver, settings.options);
}

}  // namespace tw
