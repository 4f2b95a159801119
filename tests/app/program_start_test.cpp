// The program run as a user or a scheduler runs it: start-up failures that name the file or
// the server and the reason, what an unattended run leaves on disk, what XC and R print,
// and the warning for a command line the program does not understand.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>

#include "tests/app/ProgramRun.h"
#include "tests/support/ServerLink.h"
#include "tests/support/TestSupport.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

// Written as the cloud password in every settings file: it must never come out.
const std::string kPassword = "Pw-Secret-913";

// A program folder with the test school and an embedded cloud database that knows it.
void MakeSchoolFolder(const fs::path& dir, const std::string& cloudSettings = "Nome=cloud.sqlite\n") {
    // The local school is built from the schema followed by the run fixture, the same two scripts
    // PublicationRun uses, so both suites start from the same courses.
    CreateDatabase(dir / "school.db", {"schema/local.sql", "tests/fixtures/run_school.sql"});
    CreateDatabase(dir / "cloud.sqlite", {"schema/cloud.sqlite.sql"});
    // Row 7 with code TEST is the cloud's copy of the local school. The case that deletes every
    // row of t_Scuole expects the reason "no school with code 'TEST'".
    SqliteConnection(dir / "cloud.sqlite").ExecuteScript("INSERT INTO t_Scuole (Id, codiceScuola, InAggiornamento) VALUES (7, 'TEST', 0);");
    // The section lines are fixed and only the [TarveloWeb] body varies. cloudSettings must end in
    // a newline so that Password starts its own line. The password written here is what every
    // check in FailuresNameWhereAndWhy looks for in the output and in files.
    WriteFile(dir / "TVDataServer.ini", "[DataBase]\nNome=school.db\n[TarveloWeb]\n" + cloudSettings + "Password=" + kPassword + "\n");
}

// The keys (upper case) of the connection string of a test server that scripts/test starts:
// TW_PG_ODBC (PostgreSQL) or TW_TSQL_ODBC (the T-SQL server). A missing server fails the test.
std::map<std::string, std::string> ServerKeys(const char* variable) { return OdbcKeys(ServerConnection(variable)); }
// OdbcKeys gives the keys in upper case, which is why the lookups in StartFailures use DATABASE,
// DRIVER, UID, PORT, SERVER and PWD.
std::map<std::string, std::string> PostgresServer() { return ServerKeys("TW_PG_ODBC"); }

// A file of the tests' certificates (TW_TLS_DIR, scripts/test-tls).
std::string TlsFile(const std::string& name) {
    const char* dir = std::getenv("TW_TLS_DIR");
    // Throwing rather than returning a bad path lets the loop in FailuresNameWhereAndWhy turn a
    // missing set-up into one reported failure for the case.
    if (!dir || !*dir) throw std::runtime_error("TW_TLS_DIR is not set: run the tests with scripts/test");
    return (fs::path(dir) / name).string();
}

// FreeTDS takes the tests' certificate authority from the freetds.conf that FREETDSCONF names.
std::vector<std::string> FreeTdsEnvironment() {
    const char* conf = std::getenv("FREETDSCONF");
    // An empty FREETDSCONF counts the same as an unset one, so the list holds at most one entry.
    return conf && *conf ? std::vector<std::string>{std::string("FREETDSCONF=") + conf} : std::vector<std::string>{};
}

// A missing report file becomes a placeholder text naming it, so a failed find prints which file
// was absent.
std::string Contents(const fs::path& file) { return fs::exists(file) ? ReadFile(file) : "(" + file.filename().string() + " missing)"; }

// One way to break start-up: a name for SCOPED_TRACE, the damage done to a fresh school folder,
// the exit status expected, and the texts that every report of the failure must contain.
struct StartFailure {
    const char* name;
    std::function<void(const fs::path&)> arrange;  // breaks the folder's set-up
    // In the table, 2 is the status when the local database cannot be opened or configured, and 3
    // when the cloud file or server cannot be used.
    int status;
    std::function<std::vector<std::string>(const fs::path&)> mentions;  // in every report of it
};

// Expected verbatim at the head of every report of a local-database failure; kCloudMessage plays
// the same part for the cloud.
const char* kLocalMessage = "Errore critico di apertura DATABASE - Database spento o non esistente o non ancora configurato !";
const char* kCloudMessage = "Connessione al server mancante......Pubblicazione non possibile !";

std::vector<StartFailure> StartFailures() {
    // Mentions are functions of the folder because each run has its own TempDir and the reports
    // quote the full path. local(reason) yields the message, the quoted path of school.db and the
    // reason.
    auto local = [](std::string reason) {
        return [reason](const fs::path& dir) {
            return std::vector<std::string>{kLocalMessage, "'" + (dir / "school.db").string() + "'", reason};
        };
    };
    // Same shape for the embedded cloud file, which the reports introduce as "Database WEB: file "
    // followed by its path, without quotes.
    auto cloudFile = [](std::string reason) {
        return [reason](const fs::path& dir) {
            return std::vector<std::string>{kCloudMessage, "Database WEB: file " + (dir / "cloud.sqlite").string(), reason};
        };
    };
    // A PostgreSQL server's settings; `link`: the link's attributes of its connection string.
    auto server = [](const std::map<std::string, std::string>& pg, const std::string& host, const std::string& link,
                     const std::string& password) {
        // The link text sits between the port and CommLog, so it must end in its own ';'. With
        // link "SSLmode=disable;" and port 5432 the options read
        // Port=5432;SSLmode=disable;CommLog=0;Debug=0. A missing key makes at() throw, which the
        // test loop reports as a failure of the case.
        return "Nome=" + pg.at("DATABASE") + "\nServer=" + host + "\nDriver=" + pg.at("DRIVER") + "\nUtente=" +
               pg.at("UID") + "\nOpzioni=Port=" + pg.at("PORT") + ";" + link + "CommLog=0;Debug=0\nPassword=" + password +
               "\n";
    };
    // A T-SQL server's settings with the real login; `host` blank: the suite's server.
    auto tsql = [](const std::string& host, const std::string& link) {
        // Unlike server, this writes the whole settings file with the server's own PWD, so only
        // the host or the link options can make the start fail.
        auto ts = ServerKeys("TW_TSQL_ODBC");
        return "[DataBase]\nNome=school.db\n[TarveloWeb]\nNome=" + ts.at("DATABASE") + "\nServer=" +
               (host.empty() ? ts.at("SERVER") : host) + "\nDriver=" + ts.at("DRIVER") + "\nUtente=" + ts.at("UID") +
               "\nOpzioni=Port=" + ts.at("PORT") + ";" + link + "\nPassword=" + ts.at("PWD") + "\n";
    };
    // Mentions for a refused plain link: the cloud message, the reason, the option to ask for, and
    // the setting the report points at.
    auto plainLink = [](std::string ask) {
        return [ask](const fs::path&) {
            return std::vector<std::string>{kCloudMessage, "Il collegamento al database WEB non è cifrato", ask,
                                            "[TarveloWeb] Cifratura=no"};
        };
    };
    return {
        {"local database missing", [](const fs::path& dir) { fs::remove(dir / "school.db"); }, 2, local("no such file")},
        {"local database of random bytes",
         [](const fs::path& dir) {
             // A fixed seed gives the same 8192 bytes on every run, so the reason SQLite gives
             // stays reproducible.
             std::mt19937 random(13);
             std::string bytes(8192, '\0');
             for (char& b : bytes) b = static_cast<char>(random());
             WriteFile(dir / "school.db", bytes);
         },
         2, local("file is not a database")},
        {"local database empty", [](const fs::path& dir) { WriteFile(dir / "school.db", ""); }, 2,
         local("no such table: Master")},
        {"local database not configured",
         [](const fs::path& dir) { WriteFile(dir / "TVDataServer.ini", "[TarveloWeb]\nNome=cloud.sqlite\nPassword=" + kPassword + "\n"); },
         2,
         [](const fs::path& dir) {
             // The settings file written for this case has no [DataBase] section, so the reason
             // names the blank Nome and the file's full path.
             return std::vector<std::string>{"Attenzione il file di inizializzazione del DataBase non è stato trovato!",
                                             "[DataBase] Nome is blank in '" + (dir / "TVDataServer.ini").string() + "'"};
         }},
        {"cloud file missing", [](const fs::path& dir) { fs::remove(dir / "cloud.sqlite"); }, 3, cloudFile("no such file")},
        {"cloud file not a database", [](const fs::path& dir) { WriteFile(dir / "cloud.sqlite", "not a database\n"); }, 3,
         cloudFile("file is not a database")},
        {"school unknown to the cloud database",
         [](const fs::path& dir) { SqliteConnection(dir / "cloud.sqlite").ExecuteScript("DELETE FROM t_Scuole;"); }, 3,
         cloudFile("no school with code 'TEST' in t_Scuole")},
        {"PostgreSQL refuses the login",
         [server](const fs::path& dir) {
             // The real host and link options with kPassword in place of the server's PWD: the
             // link comes up and only the login is refused, naming the user.
             auto pg = PostgresServer();
             WriteFile(dir / "TVDataServer.ini", "[DataBase]\nNome=school.db\n[TarveloWeb]\n" +
                                                     server(pg, pg.at("SERVER"), LinkOptions(ServerConnection("TW_PG_ODBC")), kPassword));
         },
         3,
         [](const fs::path&) {
             auto pg = PostgresServer();
             // A server failure is reported by host and database rather than by file.
             return std::vector<std::string>{kCloudMessage, "Database WEB: server " + pg.at("SERVER") + ", database " + pg.at("DATABASE"),
                                             "password authentication failed for user \"" + pg.at("UID") + "\""};
         }},
        {"T-SQL server refuses the login",
         [](const fs::path& dir) {
             // As in the PostgreSQL case: real host, database and link options, wrong password.
             auto ts = ServerKeys("TW_TSQL_ODBC");
             WriteFile(dir / "TVDataServer.ini", "[DataBase]\nNome=school.db\n[TarveloWeb]\nNome=" + ts.at("DATABASE") +
                                                     "\nServer=" + ts.at("SERVER") + "\nDriver=" + ts.at("DRIVER") +
                                                     "\nUtente=" + ts.at("UID") + "\nOpzioni=Port=" + ts.at("PORT") + ";" +
                                                     LinkOptions(ServerConnection("TW_TSQL_ODBC")) + "\nPassword=" + kPassword + "\n");
         },
         3,
         [](const fs::path&) {
             auto ts = ServerKeys("TW_TSQL_ODBC");
             return std::vector<std::string>{kCloudMessage, "Database WEB: server " + ts.at("SERVER") + ", database " + ts.at("DATABASE"),
                                             "Login failed for user \"" + ts.at("UID") + "\""};
         }},
        {"server host unknown",
         [server](const fs::path& dir) {
             // No test server is needed here because the keys are written in place, and a host
             // name under .invalid never resolves.
             std::map<std::string, std::string> pg{{"DATABASE", "twcloud"}, {"DRIVER", "PostgreSQL Unicode"}, {"UID", "tw"}, {"PORT", "5432"}};
             WriteFile(dir / "TVDataServer.ini",
                       "[DataBase]\nNome=school.db\n[TarveloWeb]\n" + server(pg, "tw-no-such-host.invalid", "", kPassword));
         },
         3,
         [](const fs::path&) {
             return std::vector<std::string>{kCloudMessage, "Database WEB: server tw-no-such-host.invalid, database twcloud",
                                             "could not translate host name \"tw-no-such-host.invalid\""};
         }},
        // The servers speak TLS: a link that does not seal is refused, naming why and the setting.
        {"PostgreSQL link not encrypted",
         [server](const fs::path& dir) {
             // SSLmode=disable with the right password: the login would succeed, so the refusal
             // can come only from the lack of encryption.
             auto pg = PostgresServer();
             WriteFile(dir / "TVDataServer.ini", "[DataBase]\nNome=school.db\n[TarveloWeb]\n" +
                                                     server(pg, pg.at("SERVER"), "SSLmode=disable;", pg.at("PWD")));
         },
         3, plainLink("SSLmode=verify-full")},
        {"T-SQL link not encrypted",
         [tsql](const fs::path& dir) { WriteFile(dir / "TVDataServer.ini", tsql("", "TDS_Version=7.4;ClientCharset=UTF-8;Encryption=off")); },
         3, plainLink("Encryption=require")},
        {"PostgreSQL certificate from another authority",
         [server](const fs::path& dir) {
             // verify-full against another authority's root, so certificate verification fails
             // while every other setting is right.
             auto pg = PostgresServer();
             WriteFile(dir / "TVDataServer.ini",
                       "[DataBase]\nNome=school.db\n[TarveloWeb]\n" +
                           server(pg, pg.at("SERVER"), "SSLmode=verify-full;pqopt={sslrootcert=" + TlsFile("other-ca.crt") + "};",
                                  pg.at("PWD")));
         },
         3, [](const fs::path&) { return std::vector<std::string>{kCloudMessage, "certificate verify failed"}; }},
        {"PostgreSQL certificate for another host name",
         [server](const fs::path& dir) {
             // The real link options, but the server is reached as localhost, a name that the
             // expected reason says its certificate does not match.
             auto pg = PostgresServer();
             WriteFile(dir / "TVDataServer.ini", "[DataBase]\nNome=school.db\n[TarveloWeb]\n" +
                                                     server(pg, "localhost", LinkOptions(ServerConnection("TW_PG_ODBC")), pg.at("PWD")));
         },
         3,
         [](const fs::path&) {
             return std::vector<std::string>{kCloudMessage, "Database WEB: server localhost", "does not match host name \"localhost\""};
         }},
        {"T-SQL certificate for another host name",
         [tsql](const fs::path& dir) {
             // T-SQL counterpart of the host-name case. Its reason is the program's Italian
             // wording with the driver's phrase in parentheses.
             WriteFile(dir / "TVDataServer.ini", tsql("localhost", LinkOptions(ServerConnection("TW_TSQL_ODBC"))));
         },
         3,
         [](const fs::path&) {
             return std::vector<std::string>{kCloudMessage, "Database WEB: server localhost",
                                             "non porta il nome 'localhost' (check certificate hostname)"};
         }},
    };
}

// Every failure, run with messages (no command line) and unattended (XC): the exit status;
// the message with the file or server and the reason, printed with messages and in
// SiteUpdateErr.txt; nothing printed unattended; the run log; never the password.
TEST(ProgramStart, FailuresNameWhereAndWhy) {
    // Each case runs twice, in a fresh folder each time, so one mode's leftovers (error file, log)
    // cannot satisfy the other mode's checks.
    for (const StartFailure& c : StartFailures()) {
        // An empty mode means no command line, so messages are shown; XC is the unattended run.
        for (const std::string mode : {"", "XC"}) {
            SCOPED_TRACE(std::string(c.name) + (mode.empty() ? ", messages on" : ", XC"));
            TempDir dir;
            MakeSchoolFolder(dir.path());
            std::vector<std::string> mentions;
            // Arranging the folder and building the mentions can throw when a test server or
            // TW_TLS_DIR is missing. The case is then reported once, and break skips its remaining
            // mode.
            try {
                c.arrange(dir.path());
                mentions = c.mentions(dir.path());
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                break;
            }
            // The FreeTDS configuration is passed to every case, not only the T-SQL ones.
            ProgramResult run = RunProgram(dir.path(), mode.empty() ? std::vector<std::string>{} : std::vector<std::string>{mode},
                                           FreeTdsEnvironment());
            EXPECT_EQ(run.status, c.status) << run.out << run.err;
            // Read after the run, since the program writes both files; a missing one reads as its
            // placeholder.
            std::string errorFile = Contents(dir / "SiteUpdateErr.txt");
            std::string log = Contents(dir / "TarveloWEB.log");
            // With messages on, standard error must stay empty; unattended, both channels must.
            if (mode.empty()) {
                EXPECT_EQ(run.err, "");
            } else {
                EXPECT_EQ(run.out, "");  // unattended: nothing on either channel (not a terminal)
                EXPECT_EQ(run.err, "");
            }
            // Each expected text must appear in the error file and in the run log in both modes,
            // and on standard output only when messages are on.
            for (const auto& m : mentions) {
                if (mode.empty()) {
                    EXPECT_NE(run.out.find(m), std::string::npos) << m << "\n--- output:\n" << run.out;
                }
                EXPECT_NE(errorFile.find(m), std::string::npos) << m << "\n--- SiteUpdateErr.txt:\n" << errorFile;
                EXPECT_NE(log.find(m), std::string::npos) << m << "\n--- TarveloWEB.log:\n" << log;
            }
            // The log carries the exit status followed by a colon, e.g. "stato di uscita 3:" for a
            // cloud failure.
            EXPECT_NE(log.find("stato di uscita " + std::to_string(c.status) + ":"), std::string::npos) << log;
            EXPECT_EQ(run.out.find(kPassword), std::string::npos);
            EXPECT_EQ(run.err.find(kPassword), std::string::npos);
            // Every regular file the run left is scanned for the password. The settings file,
            // where it was written, and the entry named tarveloweb are skipped, and so are
            // directories.
            for (const auto& entry : fs::directory_iterator(dir.path())) {
                const std::string name = entry.path().filename().string();
                if (name == "TVDataServer.ini" || name == "tarveloweb" || !entry.is_regular_file()) continue;
                EXPECT_EQ(ReadFile(entry.path()).find(kPassword), std::string::npos) << name;
            }
        }
    }
}

TEST(ProgramStart, UnattendedAndEndAtOncePrintNothing) {
    TempDir dir;
    MakeSchoolFolder(dir.path());
    // An attended single-course run comes first. It shows that the banner and the success text
    // exist, which gives meaning to the empty outputs checked afterwards.
    ProgramResult attended = RunProgram(dir.path(), {"C101"});
    EXPECT_EQ(attended.status, 0);
    EXPECT_NE(attended.out.find("Tarvelo WEB "), std::string::npos) << attended.out;  // what the two below must not print
    EXPECT_NE(attended.out.find("eseguito con successo"), std::string::npos) << attended.out;

    // XC publishes everything unattended and XC101 one course unattended. R and IR complete the
    // set of lines that must print nothing on either channel.
    for (const char* line : {"XC", "XC101", "R", "IR"}) {
        ProgramResult run = RunProgram(dir.path(), {line});
        EXPECT_EQ(run.status, std::string(line) == "XC" ? 1 : 0) << line;  // XC: course 102 has no price list
        EXPECT_EQ(run.out, "") << line;
        EXPECT_EQ(run.err, "") << line;
        if (std::string(line) == "XC") {  // what it did not print is on disk
            EXPECT_NE(Contents(dir / "SiteUpdateErr.txt").find("Listino Mancante"), std::string::npos);
        }
    }
    // Six course rows after all the runs: the full publication put in every course, and
    // republishing course 101 updated its row rather than adding one.
    EXPECT_EQ(SqliteConnection(dir / "cloud.sqlite").QueryNative("SELECT count(*) AS n FROM t_corsi", true)["n"].toLong(), 6);
}

// Words that are no selectors keep their meaning (none), but the run says which and what it
// publishes; the publication is the same as without them.
TEST(ProgramStart, CommandLineNotUnderstoodIsToldAndPublishesAsBefore) {
    // Each case gives the arguments, the unknown word as quoted in the warning, the publication
    // the warning announces, the exit status and the cloud course count afterwards.
    struct Case {
        std::vector<std::string> args;
        const char* unknown;
        const char* publishes;
        int status;
        long courses;  // cloud course rows afterwards
    } cases[] = {
        {{"Q?!"}, "\"Q?!\"", "si pubblica: tutto", 1, 6},
        {{"help"}, "\"help\"", "si pubblica: tutto", 1, 6},
        {{"c101"}, "\"c101\"", "si pubblica: tutto", 1, 6},
        {{"C101", "subito"}, "\"subito\"", "si pubblica: corso 101", 0, 1},
    };
    // A lowercase c101 is no selector: it is warned about, everything is published, and the run
    // ends with 1 from course 102's missing list. "C101 subito" keeps the selector and drops only
    // the extra word.
    for (const auto& c : cases) {
        TempDir dir;
        MakeSchoolFolder(dir.path());
        // A new folder per case, so each course count starts from an empty cloud.
        ProgramResult run = RunProgram(dir.path(), c.args);
        SCOPED_TRACE(c.unknown);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        // The warning goes to standard error with the word quoted, and the run log repeats it.
        EXPECT_NE(run.err.find(std::string("Riga di comando: non compreso ") + c.unknown), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.publishes), std::string::npos) << run.err;
        EXPECT_EQ(SqliteConnection(dir / "cloud.sqlite").QueryNative("SELECT count(*) AS n FROM t_corsi", true)["n"].toLong(),
                  c.courses);
        EXPECT_NE(ReadFile(dir / "TarveloWEB.log").find(std::string("non compreso ") + c.unknown), std::string::npos);
    }
    TempDir plain;
    MakeSchoolFolder(plain.path());
    EXPECT_EQ(RunProgram(plain.path(), {"IM"}).err, "");  // selectors alone: no warning
}

}  // namespace
}  // namespace tw::test
