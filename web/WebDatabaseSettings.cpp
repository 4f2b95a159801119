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

// A whole number of seconds from the settings file; `fallback` when blank or not a number
// from 0 to a day.
int Seconds(const std::filesystem::path& file, const char* key, int fallback) {
    const std::string text = TrimBlanks(GetPrivateProfileString(file, kSection, key));
    if (text.empty()) return fallback;
    try {
        size_t used = 0;
        int value = std::stoi(text, &used);
        if (used == text.size() && value >= 0 && value <= 86400) return value;
    } catch (const std::exception&) {
    }
    return fallback;
}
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
    settings.statementTimeout = Seconds(file, "TimeoutComando", settings.statementTimeout);
    settings.retrySeconds = Seconds(file, "TempoRiprova", settings.retrySeconds);
    settings.schoolWaitSeconds = Seconds(file, "AttesaScuola", settings.schoolWaitSeconds);
    if (const char* password = std::getenv(kPasswordVariable); password && *password) settings.password = password;
    return settings;
}

std::unique_ptr<WebDatabase> CreateWebDatabase(const WebDatabaseSettings& settings,
                                               const std::filesystem::path& programDir) {
    if (settings.Embedded()) return std::make_unique<EmbeddedWebDatabase>(programDir);
    return std::make_unique<OdbcWebDatabase>(settings.driver, settings.options);
}

}  // namespace tw
