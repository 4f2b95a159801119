// Where the cloud database is: the [TarveloWeb] keys of TVDataServer.ini beside the program
// (Server, Driver, Utente, Password, Opzioni; the database name comes with the run), and the
// component they choose: no Server means the embedded SQLite file, a Server means ODBC.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "web/WebDatabase.h"

namespace tw {

struct WebDatabaseSettings {
    std::string databaseName;  // the SQLite file for the embedded backend
    std::string server;
    std::string driver;
    std::string user;
    std::string password;
    std::string options;  // further ODBC attributes, e.g. "Port=1433;Encrypt=yes"
    // Bounds of a run against faults (whole seconds; a blank or unreadable key keeps the
    // default, 0 is taken as it is where it makes sense):
    int statementTimeout = 30;   // TimeoutComando: a statement longer than this is a lost link
    int retrySeconds = 120;      // TempoRiprova: how long passing faults are retried
    int schoolWaitSeconds = 300; // AttesaScuola: waiting for another run of the same school
    // Pubblicazione=completa: every cycle deletes the school's rows and writes them all anew
    // (every id renewed) instead of writing only what differs from the cloud.
    bool fullRewrite = false;
    // Cifratura=no: a server link without encryption is accepted (every run's log warns);
    // otherwise it is refused.
    bool allowPlainLink = false;

    bool Embedded() const;
};

// Environment variable that, when set and not empty, takes the place of the Password key
// (so that the secret need not sit in the file).
inline constexpr const char* kPasswordVariable = "TARVELOWEB_PASSWORD";

// Reads the settings file of the program's folder; a missing file or key reads as blank.
// `webDatabaseName` is the run's cloud database name, "Tarvelo.web" when blank.
WebDatabaseSettings ReadWebDatabaseSettings(const std::filesystem::path& programDir, const std::string& webDatabaseName);

// The component the settings choose, not yet connected. The caller hands it the server,
// database, user and password through its setters.
std::unique_ptr<WebDatabase> CreateWebDatabase(const WebDatabaseSettings& settings,
                                               const std::filesystem::path& programDir);

}  // namespace tw
