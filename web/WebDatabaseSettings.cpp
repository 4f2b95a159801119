/*
 * Reads the [TarveloWeb] keys of TVDataServer.ini beside the program into a WebDatabaseSettings,
 * then CreateWebDatabase turns those settings into a component that is not yet connected. Whether
 * Server is blank decides the backend: the embedded SQLite file when the build has it, otherwise a
 * component that refuses every statement; a non-blank Server gives ODBC.
 */
#include "web/WebDatabaseSettings.h"

#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "web/OdbcWebDatabase.h"
#ifdef TW_HAVE_SQLITE
#include "web/EmbeddedWebDatabase.h"
#endif

namespace tw {
namespace {
constexpr const char* kIniFile = "TVDataServer.ini";
constexpr const char* kSection = "TarveloWeb";
constexpr const char* kDefaultName = "Tarvelo.web";

#ifndef TW_HAVE_SQLITE
// A build without SQLite (Windows) has no embedded cloud file: every call says so, and the
// run reports the cloud database as unreachable, with this reason.
class NoEmbeddedWebDatabase : public WebDatabase {
public:
    // Nothing is ever connected, so the connection values are dropped.
    void SetServerName(const std::string&) override {}
    void SetDBName(const std::string&) override {}
    void SetUserName(const std::string&) override {}
    void SetPassword(const std::string&) override {}
    // Refuse never returns, so these bodies need no return value.
    Recordset GetRecordset(const std::string&) override { Refuse(); }
    CommandResult ExecuteCommand(const std::string&) override { Refuse(); }

private:
    [[noreturn]] static void Refuse() {
        // 08001 is the SQLSTATE for a connection that could not be made, so the run treats it as
        // an unreachable database.
        throw DbError("This build has no embedded cloud database (a SQLite file): set [TarveloWeb] Server and Driver "
                      "in TVDataServer.ini to reach the cloud database through ODBC",
                      "08001", 0);
    }
};
#endif

}  // namespace

// A Server of only blanks counts as none.
bool WebDatabaseSettings::Embedded() const { return TrimBlanks(server).empty(); }

WebDatabaseSettings ReadWebDatabaseSettings(const std::filesystem::path& programDir, const std::string& webDatabaseName) {
    const std::filesystem::path file = programDir / kIniFile;
    WebDatabaseSettings settings;
    // A blank or all-blank name gives "Tarvelo.web"; a non-blank name is kept untrimmed.
    settings.databaseName = TrimBlanks(webDatabaseName).empty() ? kDefaultName : webDatabaseName;
    settings.server = GetPrivateProfileString(file, kSection, "Server");
    settings.driver = GetPrivateProfileString(file, kSection, "Driver");
    settings.user = GetPrivateProfileString(file, kSection, "Utente");
    settings.password = GetPrivateProfileString(file, kSection, "Password");
    settings.options = GetPrivateProfileString(file, kSection, "Opzioni");
    // The current value is passed as the fallback, so a blank or unreadable key keeps the struct's
    // default (30, 120, 300).
    settings.statementTimeout = GetProfileSeconds(file, kSection, "TimeoutComando", settings.statementTimeout);
    settings.retrySeconds = GetProfileSeconds(file, kSection, "TempoRiprova", settings.retrySeconds);
    settings.schoolWaitSeconds = GetProfileSeconds(file, kSection, "AttesaScuola", settings.schoolWaitSeconds);
    // Trimmed and lowered first, so " Completa " also selects a full rewrite; any other value
    // keeps the diff-based publication.
    settings.fullRewrite = Lower(TrimBlanks(GetPrivateProfileString(file, kSection, "Pubblicazione"))) == "completa";
    settings.allowPlainLink = Lower(TrimBlanks(GetPrivateProfileString(file, kSection, "Cifratura"))) == "no";
    // The variable wins over the file only when it is not empty.
    if (std::string password = EnvironmentVariable(kPasswordVariable); !password.empty()) settings.password = password;
    return settings;
}

std::unique_ptr<WebDatabase> CreateWebDatabase(const WebDatabaseSettings& settings,
                                               const std::filesystem::path& programDir) {
#ifdef TW_HAVE_SQLITE
    if (settings.Embedded()) return std::make_unique<EmbeddedWebDatabase>(programDir);
#else
    (void)programDir;
    if (settings.Embedded()) return std::make_unique<NoEmbeddedWebDatabase>();
#endif
    // Server, user and password are not passed here; the caller gives them through the setters.
    return std::make_unique<OdbcWebDatabase>(settings.driver, settings.options, settings.allowPlainLink);
}

}  // namespace tw
