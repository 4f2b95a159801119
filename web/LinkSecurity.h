// Whether the link to a cloud server is sealed: encrypted, and the server's certificate
// checked. The shop's database holds every school's catalogue and the shop users' passwords,
// so a server link is encrypted and verified unless the settings say otherwise.
//
// Two views meet here. The driver's: what the connection string asked for (and, for FreeTDS,
// its configuration file), which alone tells whether the certificate was checked. The
// server's: what it says of the session itself (PostgreSQL's pg_stat_ssl, SQL Server's
// encrypt_option), which tells whether the link really is encrypted; a login that may not
// read it leaves the driver's view.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tw {

enum class OdbcDriverKind { PostgreSQL, FreeTds, MicrosoftSqlServer, Other };

// From the driver's name as the settings give it ("PostgreSQL Unicode", "FreeTDS",
// "ODBC Driver 18 for SQL Server").
OdbcDriverKind DriverKindOfName(const std::string& driver);

// The value of `key` (without regard to case) in a connection string's attributes, braces
// taken off; nothing when the key is absent.
std::optional<std::string> OdbcOption(const std::string& options, const std::string& key);

// `options` with the driver's encryption asked for when they ask nothing of it: psqlODBC
// "SSLmode=verify-full", FreeTDS "Encryption=require", Microsoft's driver "Encrypt=yes".
std::string WithEncryptionByDefault(OdbcDriverKind kind, const std::string& options);

// The driver's view of a link before anything is known from the server.
struct DriverTls {
    bool encryptionRequired = false;  // the driver refuses to go on without encryption
    bool encryptionRefused = false;   // the settings turn it off
    bool certificateChecked = false;  // against a trusted authority
    bool hostNameChecked = false;     // and the certificate names the server
    std::string how;                  // the settings that say so, for the log
};

// What the settings ask of the driver. FreeTDS takes its certificate authority from its
// configuration file: `freetdsConf` (the file FreeTDS reads, see FreeTdsConfFile).
DriverTls DriverTlsOf(OdbcDriverKind kind, const std::string& options, const std::filesystem::path& freetdsConf);

// Whether FreeTDS's configuration file has a section for `server` (one with a "host" key).
// FreeTDS reads the file only for a server named in it, never for a host given as SERVER=.
bool FreeTdsConfNamesServer(const std::filesystem::path& conf, const std::string& server);

// What a failed FreeTDS connection that checks certificates adds to the driver's words, which
// do not say that the certificate was refused.
std::string FreeTdsRefusalHint(const DriverTls& tls, const std::string& server);

// The configuration file FreeTDS reads: $FREETDSCONF, else ~/.freetds.conf when present, else
// the system's.
std::filesystem::path FreeTdsConfFile();

// The link of one connection, as far as it is known.
struct LinkSecurity {
    bool network = true;              // false for a database file reached through a driver
    std::optional<bool> encrypted;    // the server's word, when it could be asked
    std::string protocol;             // e.g. "TLSv1.3", when the server says
    DriverTls driver;

    // Encrypted by the server's word, or (the server not saying) by the driver's demand.
    bool Encrypted() const { return encrypted ? *encrypted : driver.encryptionRequired && !driver.encryptionRefused; }
};

// One line for the run log and the start of a run, in the staff's words, e.g.
// "Collegamento al database WEB: cifrato (TLSv1.3), certificato verificato (nome del server compreso)".
std::string LinkSecurityText(const LinkSecurity& link);

// Why a plain link is refused, naming the settings that change it.
std::string PlainLinkRefusal(OdbcDriverKind kind);

// The warning every run with an accepted plain link writes in its log (after "Attenzione").
std::string PlainLinkWarning();

}  // namespace tw
