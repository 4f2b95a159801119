/*
 * Reads ODBC connection-string options to judge how a driver will protect its link.
 * DriverKindOfName picks a driver family from the driver's name, and OdbcOption finds attributes
 * through the Attributes parser. DriverTlsOf passes the options to a per-family helper, which
 * fills a DriverTls with whether encryption is required or refused, whether the certificate and
 * host name are checked, and a how text naming the deciding setting. FreeTDS findings also depend
 * on its configuration file, located by FreeTdsConfFile. WithEncryptionByDefault appends an
 * encrypting attribute when none is named, and the last functions turn these findings into user
 * messages.
 */
#include "web/LinkSecurity.h"

#include <system_error>
#include <vector>

#include "platform/IniFile.h"
#include "platform/Process.h"
#include "platform/Text.h"

namespace tw {
namespace {

// The attributes of a connection string as (key, value) pairs, braces taken off the values.
std::vector<std::pair<std::string, std::string>> Attributes(const std::string& options) {
    // Keys are trimmed and braced values are not. For " Driver = X ;PWD={a}}b};Flag;" the result
    // is ("Driver", "X") and ("PWD", "a}b"), and Flag is skipped.
    std::vector<std::pair<std::string, std::string>> out;
    size_t i = 0;
    while (i < options.size()) {
        const size_t equals = options.find('=', i);
        const size_t semicolon = options.find(';', i);
        // No '=' before the next ';' means a segment without a value. With no ';' left either, the
        // rest of the string is dropped.
        if (equals == std::string::npos || (semicolon != std::string::npos && semicolon < equals)) {
            if (semicolon == std::string::npos) break;
            i = semicolon + 1;  // an attribute without a value
            continue;
        }
        std::string key = TrimBlanks(options.substr(i, equals - i));
        std::string value;
        size_t j = equals + 1;
        if (j < options.size() && options[j] == '{') {
            // A braced value ends at a "}" that is not doubled.
            for (++j; j < options.size(); ++j) {
                if (options[j] == '}') {
                    if (j + 1 < options.size() && options[j + 1] == '}') {
                        value += '}';
                        ++j;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += options[j];
            }
            // Any text between the closing brace and the next ';' is discarded.
            const size_t end = options.find(';', j);
            i = end == std::string::npos ? options.size() : end + 1;
        } else {
            const size_t end = options.find(';', j);
            value = TrimBlanks(options.substr(j, end == std::string::npos ? std::string::npos : end - j));
            i = end == std::string::npos ? options.size() : end + 1;
        }
        out.emplace_back(std::move(key), std::move(value));
    }
    return out;
}

bool IsOneOf(const std::string& value, std::initializer_list<const char*> words) {
    // The value is trimmed and lowercased before comparing, so the words must be given in
    // lowercase.
    const std::string v = Lower(TrimBlanks(value));
    for (const char* w : words)
        if (v == w) return true;
    return false;
}

// psqlODBC's SSL mode: its own attribute, or libpq's through pqopt={sslmode=...}.
std::string PostgresSslMode(const std::string& options) {
    // A sslmode found in pqopt wins over the SSLmode attribute. Words are split on single spaces
    // and the first sslmode word counts, so "pqopt={sslmode=require}" gives "require".
    if (auto pqopt = OdbcOption(options, "pqopt")) {
        // libpq's "key=value key=value" form.
        size_t at = 0;
        while (at < pqopt->size()) {
            size_t end = pqopt->find(' ', at);
            if (end == std::string::npos) end = pqopt->size();
            const std::string word = pqopt->substr(at, end - at);
            const size_t eq = word.find('=');
            if (eq != std::string::npos && Lower(TrimBlanks(word.substr(0, eq))) == "sslmode")
                return Lower(TrimBlanks(word.substr(eq + 1)));
            at = end + 1;
        }
    }
    if (auto mode = OdbcOption(options, "SSLmode")) return Lower(TrimBlanks(*mode));
    return "disable";  // psqlODBC's own default
}

DriverTls PostgresTls(const std::string& options) {
    DriverTls tls;
    const std::string mode = PostgresSslMode(options);
    // Modes such as "prefer" or "allow" are neither required nor refused: encryption may happen
    // but is not guaranteed.
    tls.encryptionRequired = mode == "require" || mode == "verify-ca" || mode == "verify-full";
    tls.encryptionRefused = mode == "disable";
    tls.certificateChecked = mode == "verify-ca" || mode == "verify-full";
    tls.hostNameChecked = mode == "verify-full";
    tls.how = "SSLmode=" + mode;
    return tls;
}

DriverTls FreeTdsTls(const std::string& options, const std::filesystem::path& conf) {
    DriverTls tls;
    // A missing Encryption gives an empty string, which counts as neither required nor refused.
    const std::string encryption = Lower(TrimBlanks(OdbcOption(options, "Encryption").value_or("")));
    tls.encryptionRequired = encryption == "require" || encryption == "strict";
    tls.encryptionRefused = encryption == "off";
    tls.how = "Encryption=" + (encryption.empty() ? std::string("(non indicata)") : encryption);
    // The certificate authority comes from the configuration file, read only for a server
    // named in it: its section, else the global one.
    const std::string section = TrimBlanks(OdbcOption(options, "Servername").value_or(""));
    if (section.empty()) {
        tls.how += ", server senza sezione in " + conf.string() + " (FreeTDS vi legge 'ca file' solo per un server che vi ha una sezione)";
        return tls;
    }
    // The server's own section is read first, then the global section when the server's value is
    // empty.
    auto setting = [&](const char* key) {
        std::string value = GetPrivateProfileString(conf, section, key, "", 4096);
        return value.empty() ? GetPrivateProfileString(conf, "global", key, "", 4096) : value;
    };
    const std::string caFile = TrimBlanks(setting("ca file"));
    // The certificate counts as checked only when encryption is required and a ca file is named.
    tls.certificateChecked = tls.encryptionRequired && !caFile.empty();
    // The host name check is assumed on unless the setting is no, false, 0 or off, including when
    // the setting is absent.
    tls.hostNameChecked = tls.certificateChecked && !IsOneOf(setting("check certificate hostname"), {"no", "false", "0", "off"});
    tls.how += (caFile.empty() ? ", nessun 'ca file' in " : ", ca file " + caFile + " da ") + conf.string() + " [" + section + "]";
    return tls;
}

DriverTls MicrosoftTls(const std::string& options) {
    DriverTls tls;
    // Driver 18 encrypts unless told otherwise; older drivers need Encrypt=yes, which
    // WithEncryptionByDefault adds.
    const std::string encrypt = Lower(TrimBlanks(OdbcOption(options, "Encrypt").value_or("yes")));
    const bool strict = encrypt == "strict";
    tls.encryptionRequired = strict || IsOneOf(encrypt, {"yes", "true", "mandatory"});
    tls.encryptionRefused = IsOneOf(encrypt, {"no", "false", "optional"});
    const bool trusted = IsOneOf(OdbcOption(options, "TrustServerCertificate").value_or("no"), {"yes", "true"});
    // "strict" checks the certificate even with TrustServerCertificate=yes. Otherwise trusting
    // turns the check off, so "Encrypt=yes;TrustServerCertificate=yes" is required but unchecked.
    tls.certificateChecked = tls.encryptionRequired && (strict || !trusted);
    tls.hostNameChecked = tls.certificateChecked;
    tls.how = "Encrypt=" + encrypt + (trusted ? ", TrustServerCertificate=yes" : "");
    return tls;
}

}  // namespace

OdbcDriverKind DriverKindOfName(const std::string& driver) {
    // These are substring tests on the lowercased name, taken in order. "ODBC Driver 18 for SQL
    // Server" is MicrosoftSqlServer, and any name containing "postgres" is PostgreSQL first.
    const std::string name = Lower(driver);
    if (name.find("postgres") != std::string::npos) return OdbcDriverKind::PostgreSQL;
    if (name.find("freetds") != std::string::npos || name.find("libtdsodbc") != std::string::npos)
        return OdbcDriverKind::FreeTds;
    if (name.find("sql server") != std::string::npos || name.find("msodbcsql") != std::string::npos)
        return OdbcDriverKind::MicrosoftSqlServer;
    return OdbcDriverKind::Other;
}

std::optional<std::string> OdbcOption(const std::string& options, const std::string& key) {
    // Keys compare without case and the first match wins. "Encrypt=;" returns a present but empty
    // value, so WithEncryptionByDefault adds nothing for it.
    const std::string wanted = Lower(key);
    for (auto& [k, v] : Attributes(options))
        if (Lower(k) == wanted) return v;
    return std::nullopt;
}

std::string WithEncryptionByDefault(OdbcDriverKind kind, const std::string& options) {
    auto add = [&options](const std::string& attribute) {
        std::string out = options;
        // A separator is added only after non-blank options that lack a trailing ';'. "Server=x"
        // becomes "Server=x;Encrypt=yes".
        if (!TrimBlanks(out).empty() && out.back() != ';') out += ';';
        return out + attribute;
    };
    switch (kind) {
        case OdbcDriverKind::PostgreSQL: {
            // The pqopt test is a plain substring search, so any mention of sslmode counts as
            // naming a mode.
            const bool named = OdbcOption(options, "SSLmode") ||
                               Lower(OdbcOption(options, "pqopt").value_or("")).find("sslmode") != std::string::npos;
            return named ? options : add("SSLmode=verify-full");
        }
        case OdbcDriverKind::FreeTds: return OdbcOption(options, "Encryption") ? options : add("Encryption=require");
        case OdbcDriverKind::MicrosoftSqlServer: return OdbcOption(options, "Encrypt") ? options : add("Encrypt=yes");
        case OdbcDriverKind::Other: break;
    }
    return options;
}

bool FreeTdsConfNamesServer(const std::filesystem::path& conf, const std::string& server) {
    // "global" is FreeTDS's shared section, not a server. A section counts only if it has a
    // non-blank host key.
    if (TrimBlanks(server).empty() || Lower(TrimBlanks(server)) == "global") return false;
    return !TrimBlanks(GetPrivateProfileString(conf, TrimBlanks(server), "host", "", 4096)).empty();
}

std::string FreeTdsRefusalHint(const DriverTls& tls, const std::string& server) {
    // The host-name clause appears only when the host name is counted as checked.
    return ". FreeTDS non dice perche': se il server e' raggiungibile, il suo certificato non e' firmato da un'autorita' "
           "fidata (" + tls.how + ")" +
           (tls.hostNameChecked ? " oppure non porta il nome '" + server + "' (check certificate hostname)" : std::string());
}

std::filesystem::path FreeTdsConfFile() {
    // FREETDSCONF comes first, then ~/.freetds.conf if it exists (an error from exists counts as
    // absent), then the system-wide path.
    if (std::string conf = EnvironmentVariable("FREETDSCONF"); !conf.empty()) return conf;
    if (std::string home = EnvironmentVariable("HOME"); !home.empty()) {
        std::error_code ec;
        const std::filesystem::path user = std::filesystem::path(home) / ".freetds.conf";
        if (std::filesystem::exists(user, ec)) return user;
    }
    return "/etc/freetds/freetds.conf";
}

DriverTls DriverTlsOf(OdbcDriverKind kind, const std::string& options, const std::filesystem::path& freetdsConf) {
    switch (kind) {
        case OdbcDriverKind::PostgreSQL: return PostgresTls(options);
        case OdbcDriverKind::FreeTds: return FreeTdsTls(options, freetdsConf);
        case OdbcDriverKind::MicrosoftSqlServer: return MicrosoftTls(options);
        case OdbcDriverKind::Other: break;
    }
    // Other drivers get a default-constructed DriverTls.
    return {};
}

std::string LinkSecurityText(const LinkSecurity& link) {
    const std::string head = "Collegamento al database WEB: ";
    // The checks run in this order. A link without a network ends at the first check, and an
    // unencrypted one at the second.
    if (!link.network) return head + "file raggiunto dal driver, nessun collegamento di rete";
    if (!link.Encrypted()) return head + "NON cifrato (" + link.driver.how + ")";
    std::string text = head + "cifrato";
    if (!link.protocol.empty()) text += " (" + link.protocol + ")";
    // This clause covers a link that Encrypted() accepts while the encrypted field is false, so it
    // rests on the driver's settings.
    if (!link.encrypted) text += " secondo il driver (il server non lo dice a questo utente)";
    if (!link.driver.certificateChecked) return text + ", certificato del server NON verificato (" + link.driver.how + ")";
    return text + ", certificato del server verificato" +
           (link.driver.hostNameChecked ? " (nome del server compreso)" : " (ma non il nome del server)") + " (" +
           link.driver.how + ")";
}

std::string PlainLinkRefusal(OdbcDriverKind kind) {
    std::string ask;
    switch (kind) {
        case OdbcDriverKind::PostgreSQL: ask = "SSLmode=verify-full"; break;
        case OdbcDriverKind::FreeTds: ask = "Encryption=require"; break;
        case OdbcDriverKind::MicrosoftSqlServer: ask = "Encrypt=yes"; break;
        case OdbcDriverKind::Other:
            // The family is unknown here, so the spelling for each of the three drivers is listed.
            ask = "Encrypt=yes per il driver Microsoft, Encryption=require per FreeTDS, SSLmode=verify-full per psqlODBC";
            break;
    }
    return "Il collegamento al database WEB non è cifrato: la pubblicazione non parte. Chiedere la cifratura in "
           "[TarveloWeb] Opzioni (" +
           ask + ") oppure, solo su una rete fidata, impostare [TarveloWeb] Cifratura=no";
}

std::string PlainLinkWarning() {
    return "il collegamento al database WEB non è cifrato ([TarveloWeb] Cifratura=no): i dati della "
           "scuola e la password viaggiano in chiaro";
}

}  // namespace tw
