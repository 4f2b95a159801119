// What the settings ask of each driver's encryption, and what the run then says of the link.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "web/LinkSecurity.h"

namespace tw {
namespace {

// The kind comes from the driver's name alone: a PostgreSQL, a FreeTDS and a Microsoft SQL Server
// name each map to their own kind, and any other name, here the SQLite3 driver, falls to Other.
TEST(LinkSecurity, DriverKindFromItsName) {
    EXPECT_EQ(DriverKindOfName("PostgreSQL Unicode"), OdbcDriverKind::PostgreSQL);
    EXPECT_EQ(DriverKindOfName("FreeTDS"), OdbcDriverKind::FreeTds);
    EXPECT_EQ(DriverKindOfName("ODBC Driver 18 for SQL Server"), OdbcDriverKind::MicrosoftSqlServer);
    EXPECT_EQ(DriverKindOfName("SQLite3"), OdbcDriverKind::Other);
}

// The key matches regardless of case, and spaces around a value are trimmed (" require " gives
// "require"). A braced value keeps its semicolons, and a doubled "}}" inside it stands for one
// literal "}". A key with nothing after "=" gives an empty string, while an absent key gives a
// result that tests false, so the two cases differ.
TEST(LinkSecurity, OptionsAreReadWithoutRegardToCaseAndBraces) {
    const std::string options = "Port=5432; sslmode = require ;pqopt={sslrootcert=/a;b/c}}d.crt};Empty=";
    EXPECT_EQ(OdbcOption(options, "SSLmode"), "require");
    EXPECT_EQ(OdbcOption(options, "PQOPT"), "sslrootcert=/a;b/c}d.crt");
    EXPECT_EQ(OdbcOption(options, "Empty"), "");
    EXPECT_EQ(OdbcOption(options, "Port"), "5432");
    EXPECT_FALSE(OdbcOption(options, "Encrypt"));
}

// A default is appended only when the kind's own encryption key is absent. A trailing ";" is not
// doubled. For PostgreSQL, an sslmode inside pqopt counts as given. The Other kind gets nothing
// added.
TEST(LinkSecurity, EncryptionIsAskedWhenTheOptionsSayNothing) {
    struct Case {
        OdbcDriverKind kind;
        std::string options, expected;
    } cases[] = {
        {OdbcDriverKind::PostgreSQL, "", "SSLmode=verify-full"},
        {OdbcDriverKind::PostgreSQL, "Port=5432", "Port=5432;SSLmode=verify-full"},
        {OdbcDriverKind::PostgreSQL, "Port=5432;", "Port=5432;SSLmode=verify-full"},
        // What the user wrote is kept, plain included: the server check then refuses it.
        {OdbcDriverKind::PostgreSQL, "SSLmode=disable", "SSLmode=disable"},
        {OdbcDriverKind::PostgreSQL, "pqopt={sslmode=require}", "pqopt={sslmode=require}"},
        {OdbcDriverKind::FreeTds, "Port=1433;TDS_Version=7.4", "Port=1433;TDS_Version=7.4;Encryption=require"},
        {OdbcDriverKind::FreeTds, "Encryption=off", "Encryption=off"},
        {OdbcDriverKind::MicrosoftSqlServer, "", "Encrypt=yes"},
        {OdbcDriverKind::MicrosoftSqlServer, "Encrypt=strict", "Encrypt=strict"},
        {OdbcDriverKind::Other, "Port=1", "Port=1"},
    };
    // The options are streamed with each failure so the failing row can be told apart.
    for (const Case& c : cases)
        EXPECT_EQ(WithEncryptionByDefault(c.kind, c.options), c.expected) << c.options;
}

// Required and refused are separate flags, so "prefer" sets neither. For PostgreSQL, empty options
// count as refused; for SQL Server, empty options mean encryption with both checks. An sslmode
// inside pqopt wins over the top-level SSLmode. TrustServerCertificate=yes drops both checks under
// Encrypt=yes but not under Encrypt=strict. Other reports nothing even with Encrypt=yes.
TEST(LinkSecurity, WhatEachDriverIsAskedToCheck) {
    struct Case {
        OdbcDriverKind kind;
        std::string options;
        bool required, refused, certificate, hostName;
    } cases[] = {
        {OdbcDriverKind::PostgreSQL, "SSLmode=verify-full", true, false, true, true},
        {OdbcDriverKind::PostgreSQL, "SSLmode=verify-ca", true, false, true, false},
        {OdbcDriverKind::PostgreSQL, "SSLmode=require", true, false, false, false},
        {OdbcDriverKind::PostgreSQL, "SSLmode=prefer", false, false, false, false},
        {OdbcDriverKind::PostgreSQL, "SSLmode=disable", false, true, false, false},
        {OdbcDriverKind::PostgreSQL, "", false, true, false, false},
        {OdbcDriverKind::PostgreSQL, "SSLmode=disable;pqopt={sslmode=verify-full}", true, false, true, true},
        {OdbcDriverKind::MicrosoftSqlServer, "Encrypt=yes", true, false, true, true},
        {OdbcDriverKind::MicrosoftSqlServer, "", true, false, true, true},
        {OdbcDriverKind::MicrosoftSqlServer, "Encrypt=yes;TrustServerCertificate=yes", true, false, false, false},
        {OdbcDriverKind::MicrosoftSqlServer, "Encrypt=strict;TrustServerCertificate=yes", true, false, true, true},
        {OdbcDriverKind::MicrosoftSqlServer, "Encrypt=no", false, true, false, false},
        {OdbcDriverKind::Other, "Encrypt=yes", false, false, false, false},
    };
    for (const Case& c : cases) {
        // An empty configuration path is passed here; only the FreeTDS test below gives one.
        const DriverTls tls = DriverTlsOf(c.kind, c.options, "");
        EXPECT_EQ(tls.encryptionRequired, c.required) << c.options;
        EXPECT_EQ(tls.encryptionRefused, c.refused) << c.options;
        EXPECT_EQ(tls.certificateChecked, c.certificate) << c.options;
        EXPECT_EQ(tls.hostNameChecked, c.hostName) << c.options;
    }
}

TEST(LinkSecurity, FreeTdsChecksTheCertificateOnlyForAServerNamedInItsConfiguration) {
    // The directory is named after GoogleTest's random seed and is removed at the end of the test.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("tw_link_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    const auto conf = dir / "freetds.conf";
    // Each write truncates the file, so every step sees only the text just written.
    auto write = [&conf](const std::string& text) { std::ofstream(conf, std::ios::trunc) << text; };

    // A host given as SERVER= never reaches the file: the global authority is not used.
    write("[global]\n\tca file = /etc/ssl/certs/ca-certificates.crt\n");
    // With no Servername there is no section to look up, so the ca file under [global] does not
    // make the certificate checked.
    DriverTls tls = DriverTlsOf(OdbcDriverKind::FreeTds, "Encryption=require", conf);
    EXPECT_TRUE(tls.encryptionRequired);
    EXPECT_FALSE(tls.certificateChecked);
    EXPECT_FALSE(FreeTdsConfNamesServer(conf, "shop.example"));
    // The [global] section is not taken as a server name, and a host found in no section gives
    // false.
    EXPECT_FALSE(FreeTdsConfNamesServer(conf, "global"));

    // A named server takes its section's authority, or the global one.
    write("[global]\n\tca file = /global.crt\n[shop.example]\n\thost = shop.example\n[other]\n\thost = o\n\tca file = /other.crt\n");
    EXPECT_TRUE(FreeTdsConfNamesServer(conf, "shop.example"));
    // Section names are compared regardless of case.
    EXPECT_TRUE(FreeTdsConfNamesServer(conf, "SHOP.example"));
    tls = DriverTlsOf(OdbcDriverKind::FreeTds, "Servername=shop.example;Encryption=require", conf);
    EXPECT_TRUE(tls.certificateChecked);
    EXPECT_TRUE(tls.hostNameChecked);
    // The how text names the authority file used: [shop.example] has no ca file and inherits
    // /global.crt, while [other] uses its own /other.crt.
    EXPECT_NE(tls.how.find("/global.crt"), std::string::npos);
    tls = DriverTlsOf(OdbcDriverKind::FreeTds, "Servername=other;Encryption=require", conf);
    EXPECT_NE(tls.how.find("/other.crt"), std::string::npos);

    // "check certificate hostname = no" under [global] is inherited by [shop]: the certificate is
    // still checked, but the host name is not.
    write("[global]\n\tca file = /ca.crt\n\tcheck certificate hostname = no\n[shop]\n\thost = shop\n");
    tls = DriverTlsOf(OdbcDriverKind::FreeTds, "Servername=shop;Encryption=require", conf);
    EXPECT_TRUE(tls.certificateChecked);
    EXPECT_FALSE(tls.hostNameChecked);

    // No authority at all: encrypted, nothing checked.
    write("[shop]\n\thost = shop\n");
    tls = DriverTlsOf(OdbcDriverKind::FreeTds, "Servername=shop;Encryption=require", conf);
    EXPECT_FALSE(tls.certificateChecked);

    // Without encryption there is no certificate to check, whatever the file says.
    write("[global]\n\tca file = /ca.crt\n[shop]\n\thost = shop\n");
    tls = DriverTlsOf(OdbcDriverKind::FreeTds, "Servername=shop;Encryption=off", conf);
    EXPECT_TRUE(tls.encryptionRefused);
    EXPECT_FALSE(tls.certificateChecked);
    std::filesystem::remove_all(dir);
}

TEST(LinkSecurity, TheLogLineSaysWhatIsKnown) {
    // LinkSecurity holds the server's report (encrypted, protocol), the driver's demands and a
    // network flag, and the log line is built from all of them.
    LinkSecurity link;
    link.encrypted = true;
    link.protocol = "TLSv1.3";
    link.driver = DriverTlsOf(OdbcDriverKind::PostgreSQL, "SSLmode=verify-full", "");
    // The expected line ends with the driver's option text in parentheses.
    EXPECT_EQ(LinkSecurityText(link),
              "Collegamento al database WEB: cifrato (TLSv1.3), certificato del server verificato (nome del server "
              "compreso) (SSLmode=verify-full)");

    link.driver = DriverTlsOf(OdbcDriverKind::PostgreSQL, "SSLmode=require", "");
    EXPECT_NE(LinkSecurityText(link).find("certificato del server NON verificato"), std::string::npos);

    // The server's word wins over what the driver was asked.
    link.encrypted = false;
    // Encrypted() follows the server's answer whenever it is set, even though the driver was asked
    // for verify-full.
    EXPECT_FALSE(link.Encrypted());
    EXPECT_NE(LinkSecurityText(link).find("NON cifrato"), std::string::npos);

    // A login that may not ask the server: the driver's demand stands, and the line says so.
    link.encrypted.reset();
    link.protocol.clear();
    link.driver = DriverTlsOf(OdbcDriverKind::MicrosoftSqlServer, "Encrypt=yes", "");
    // With encrypted unset, Encrypted() falls back to the driver's encryptionRequired.
    EXPECT_TRUE(link.Encrypted());
    EXPECT_NE(LinkSecurityText(link).find("secondo il driver"), std::string::npos);

    // With network false, the line says there is no network link at all.
    link.network = false;
    EXPECT_NE(LinkSecurityText(link).find("nessun collegamento di rete"), std::string::npos);
}

TEST(LinkSecurity, TheRefusalNamesTheSettings) {
    // The refusal for a plain link names the option to set for this driver kind and the program
    // setting that turns encryption off.
    const std::string text = PlainLinkRefusal(OdbcDriverKind::FreeTds);
    EXPECT_NE(text.find("Encryption=require"), std::string::npos);
    EXPECT_NE(text.find("[TarveloWeb] Cifratura=no"), std::string::npos);
    EXPECT_NE(PlainLinkRefusal(OdbcDriverKind::PostgreSQL).find("SSLmode=verify-full"), std::string::npos);
}

}  // namespace
}  // namespace tw
