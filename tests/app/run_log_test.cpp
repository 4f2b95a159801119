/*
 * Tests the run log and the warning about a readable password. A RunLog is opened on a path, and
 * an optional byte limit decides when the old file is rotated. Begin writes a block's heading
 * lines, then Note, Append, Warning and Error add lines, and End closes the block with the exit
 * status and its meaning. A write failure never throws; it is kept in WriteFailure. The last tests
 * drive Main to show that every run, even one that cannot start, writes to TarveloWEB.log beside
 * the settings, and that a log it cannot write makes the exit status nonzero.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>

#include "app/Main.h"
#include "publication/RunLog.h"
#include "publication/SettingsFileCheck.h"
#include "tests/app/RecordingFrontEnd.h"
#include "tests/support/TestSupport.h"

namespace tw {
namespace {

// The five start fields, in order, become the command line, version, local database, cloud
// database and user settings lines of each block.
const RunLog::Start kStart{"XC152", "1.2.3", "/srv/school.db", "server db.example, database Tarvelo",
                           "PathFT=/srv/ft (/home/u/.config/Tarvelo/settings.ini [Configurazione])"};

TEST(RunLog, ABlockSaysWhatRanWhereWhatHappenedAndHowItEnded) {
    test::TempDir dir;
    RunLog log(dir / "run.log");
    log.Begin(kStart);
    // Both "\r" and "\r\n" break a message. Each further line is indented by four spaces under its
    // heading, and the lines given to Append are indented the same way rather than getting a
    // heading of their own.
    log.Note("Transazione In corso\rDatabase WEB: server db.example\r\nsecond reason");
    log.Append("t_Corsi: 3 removed, 4 written\nt_Livelli: 0 removed, 6 written");
    log.Error("Pubblicazione interrotta");
    log.End(5);
    std::string text = test::ReadFile(dir / "run.log");
    // Times and the duration vary, so the regex only checks their digit shape. The end line turns
    // status 5 into its meaning.
    std::regex shape(
        "==== \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d inizio, tarveloweb 1\\.2\\.3\n"
        "Riga di comando: XC152\n"
        "Database locale: /srv/school\\.db\n"
        "Database WEB: server db\\.example, database Tarvelo\n"
        "Impostazioni utente: PathFT=/srv/ft \\(/home/u/\\.config/Tarvelo/settings\\.ini \\[Configurazione\\]\\)\n"
        "Messaggio: Transazione In corso\n"
        "    Database WEB: server db\\.example\n"
        "    second reason\n"
        "    t_Corsi: 3 removed, 4 written\n"
        "    t_Livelli: 0 removed, 6 written\n"
        "Errore: Pubblicazione interrotta\n"
        "==== \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d fine dopo \\d+ s, stato di uscita 5: interrotto da un errore\n");
    EXPECT_TRUE(std::regex_match(text, shape)) << text;
    EXPECT_TRUE(log.WriteFailure().empty());
}

TEST(RunLog, RotatesWhenARunBeginsKeepingOneOldFile) {
    test::TempDir dir;
    const auto file = dir / "run.log", old = dir / "run.log.1";
    auto run = [&](const std::string& line) {
        // A 200-byte limit makes rotation reachable within a few short runs. The check is made
        // only when Begin starts a block.
        RunLog log(file, 200);
        log.Begin({line, "1.0.0", "a", "b", ""});  // no line for the user's settings
        log.End(0);
    };
    run("first");  // about 170 bytes: below the limit
    EXPECT_FALSE(std::filesystem::exists(old));
    // At this Begin the file is still about 170 bytes, under 200, so the second block is appended
    // even though the file then passes the limit.
    run("second");  // over it now, but a run's block is never split
    EXPECT_FALSE(std::filesystem::exists(old));
    std::string two = test::ReadFile(file);
    run("third");
    // At the third Begin the file is over the limit. It is moved whole to run.log.1, and a fresh
    // file holds only the third block.
    EXPECT_EQ(test::ReadFile(old), two);
    EXPECT_NE(test::ReadFile(file).find("Riga di comando: third"), std::string::npos);
    EXPECT_EQ(test::ReadFile(file).find("second"), std::string::npos);
    run("fourth");
    // The fifth Begin rotates again. run.log.1 now holds the fourth block and the second block is
    // gone.
    run("fifth");  // the old file is replaced, never a second one kept
    EXPECT_NE(test::ReadFile(old).find("Riga di comando: fourth"), std::string::npos);
    EXPECT_EQ(test::ReadFile(old).find("second"), std::string::npos);
    size_t files = 0;
    // Exactly two entries in the folder proves no further numbered file was made.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 2u);
}

TEST(RunLog, ALogThatCannotBeWrittenSaysWhyAndStopsNothing) {
    test::TempDir dir;
    // Opening fails on a folder. Begin, Error and End still return normally, and the failure names
    // the path.
    std::filesystem::create_directory(dir / "run.log");  // a folder where the file should be
    RunLog log(dir / "run.log");
    log.Begin(kStart);
    log.Error("x");
    log.End(0);
    EXPECT_NE(log.WriteFailure().find("Cannot write '" + (dir / "run.log").string() + "'"), std::string::npos)
        << log.WriteFailure();
}

TEST(RunLog, AnInactiveLogWritesNothing) {
    test::TempDir dir;
    // A default-constructed log has no path: nothing is created and Active stays false.
    RunLog log;
    log.Begin(kStart);
    log.Error("x");
    log.End(1);
    EXPECT_FALSE(log.Active());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(RunLog, TheFileIsTheOwnersAloneAndAWiderOneIsNarrowed) {
    test::TempDir dir;
    const auto file = dir / "run.log";
    auto run = [&] {
        RunLog log(file);
        log.Begin(kStart);
        log.End(0);
        EXPECT_TRUE(log.WriteFailure().empty()) << log.WriteFailure();
    };
    run();
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0600));
    // Widening the mode by hand shows that a later run also narrows an existing file back to 0600,
    // not only a new one.
    std::filesystem::permissions(file, std::filesystem::perms(0644));  // as an older program left it
    run();
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0600));
}

// A link put in the log's place (by someone who may write the program's folder) is neither
// written through nor rotated: the file it leads to is left as it was, and the failure says why.
TEST(RunLog, ASymbolicLinkInItsPlaceIsNeitherFollowedNorRotated) {
    // A limit of 1 byte would rotate the 100-byte target; the default limit would not. Either way
    // the link must stay and no run.log.1 may appear.
    for (std::uintmax_t rotateBytes : {std::uintmax_t{1}, RunLog::kRotateBytes}) {
        test::TempDir dir, elsewhere;
        const auto file = dir / "run.log", old = dir / "run.log.1", target = elsewhere / "victim";
        test::WriteFile(target, std::string(100, 'x'));  // over the smaller limit
        std::filesystem::create_symlink(target, file);
        RunLog log(file, rotateBytes);
        log.Begin(kStart);
        log.Error("x");
        log.End(1);
        EXPECT_NE(log.WriteFailure().find("Cannot write '" + file.string() + "'"), std::string::npos) << log.WriteFailure();
        EXPECT_NE(log.WriteFailure().find("symbolic link"), std::string::npos) << log.WriteFailure();
        EXPECT_TRUE(std::filesystem::is_symlink(file));
        // symlink_status also counts a link as existing, even one whose target is missing.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(old))) << rotateBytes;
        EXPECT_EQ(test::ReadFile(target), std::string(100, 'x'));
    }
}

// A school's text or a driver's message may hold terminal sequences: the log shows them.
TEST(RunLog, ControlCharactersAreWrittenEscapedLineBreaksKept) {
    test::TempDir dir;
    RunLog log(dir / "run.log");
    log.Begin({"XC\x1b[2J", "1.0.0", "a", "b", ""});
    log.Error("Pubblicazione interrotta per un errore : corso \"Sci\x1b]0;x\x07\"\rSQLSTATE 22001 \xc2\x9b" "1m");
    log.Append("t_Corsi: 1 written\x7f\nt_Livelli: 0 written");
    log.End(5);
    const std::string text = test::ReadFile(dir / "run.log");
    EXPECT_NE(text.find("Riga di comando: XC\\x1B[2J\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Errore: Pubblicazione interrotta per un errore : corso \"Sci\\x1B]0;x\\x07\"\n"
                        "    SQLSTATE 22001 \\u009B1m\n"
                        "    t_Corsi: 1 written\\x7F\n"
                        "    t_Livelli: 0 written\n"),
              std::string::npos)
        << text;
    // Every byte except the newline is at least 0x20, so no raw control character reaches the
    // file.
    for (char c : text) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
}

TEST(RunLog, AWarningHasALineOfItsOwn) {
    test::TempDir dir;
    RunLog log(dir / "run.log");
    log.Begin(kStart);
    // The file is read before End, so a warning is written as soon as it is given.
    log.Warning("prima riga\rseconda riga");
    EXPECT_NE(test::ReadFile(dir / "run.log").find("\nAttenzione: prima riga\n    seconda riga\n"), std::string::npos)
        << test::ReadFile(dir / "run.log");
}

TEST(ReadablePasswordWarning, WhenTheSettingsFileHoldsAPasswordThatOthersCanRead) {
    // A warning is due only when the group or others may read the file and the cloud section,
    // matched in any case, holds a nonblank Password. An owner-only mode, an empty or blank value,
    // no key, or a password in another section gives none.
    struct Case {
        const char* settings;
        std::filesystem::perms mode;
        bool warned;
    } cases[] = {
        {"[TarveloWeb]\nServer=h\nPassword=Pw-Secret-913\n", std::filesystem::perms(0644), true},
        {"[TarveloWeb]\nServer=h\nPassword=Pw-Secret-913\n", std::filesystem::perms(0640), true},
        {"[TarveloWeb]\nServer=h\nPassword=Pw-Secret-913\n", std::filesystem::perms(0604), true},
        {"[tarveloweb]\npassword=Pw-Secret-913\n", std::filesystem::perms(0644), true},  // names without regard to case
        {"[TarveloWeb]\nServer=h\nPassword=Pw-Secret-913\n", std::filesystem::perms(0600), false},
        {"[TarveloWeb]\nServer=h\nPassword=Pw-Secret-913\n", std::filesystem::perms(0400), false},
        {"[TarveloWeb]\nServer=h\nPassword=\n", std::filesystem::perms(0644), false},
        {"[TarveloWeb]\nServer=h\nPassword=   \n", std::filesystem::perms(0644), false},
        {"[TarveloWeb]\nServer=h\n", std::filesystem::perms(0644), false},
        {"[DataBase]\nPassword=other\n", std::filesystem::perms(0644), false},  // not the cloud's
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const auto ini = dir / "TVDataServer.ini";
        test::WriteFile(ini, c.settings);
        std::filesystem::permissions(ini, c.mode);
        const std::string warning = ReadablePasswordWarning(dir.path());
        EXPECT_EQ(!warning.empty(), c.warned) << c.settings << std::oct << int(c.mode) << "\n" << warning;
        // The warning must never carry the password's value.
        EXPECT_EQ(warning.find("Pw-Secret-913"), std::string::npos) << warning;
        if (c.warned) {
            EXPECT_NE(warning.find(ini.string()), std::string::npos) << warning;
            EXPECT_NE(warning.find("chmod 600"), std::string::npos) << warning;
            EXPECT_NE(warning.find("TARVELOWEB_PASSWORD"), std::string::npos) << warning;
        }
    }
    test::TempDir none;
    // With no settings file at all, the empty string is returned.
    EXPECT_EQ(ReadablePasswordWarning(none.path()), "");  // no settings file: nothing to say
}

// The warning is in every run's log, also of a run that cannot start, until the file is narrowed.
TEST(ReadablePasswordWarning, EveryRunsLogCarriesIt) {
    test::TempDir dir;
    const auto ini = dir / "TVDataServer.ini";
    // With no DataBase section the run cannot start. Main returns 2 each time, yet the log is
    // still written.
    test::WriteFile(ini, "[TarveloWeb]\nNome=cloud.sqlite\nPassword=Pw-Secret-913\n");  // no local database
    std::filesystem::permissions(ini, std::filesystem::perms(0644));
    const std::string line = "\nAttenzione: il file delle impostazioni " + ini.string() + " contiene la password";
    RecordingFrontEnd ui;
    EXPECT_EQ(Main({"XC"}, dir.path().string(), ui), 2);
    EXPECT_EQ(Main({"XC"}, dir.path().string(), ui), 2);
    std::string log = test::ReadFile(dir / "TarveloWEB.log");
    const size_t first = log.find(line);
    ASSERT_NE(first, std::string::npos) << log;
    // Searching from past the first match finds the second run's own copy of the warning.
    EXPECT_NE(log.find(line, first + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("Pw-Secret-913"), std::string::npos) << log;
    // The warning goes to the log only; the front end's warnings stay empty.
    EXPECT_TRUE(ui.warnings.empty());  // the log's business: an unattended run prints nothing
    std::filesystem::permissions(ini, std::filesystem::perms(0600));
    // The old log is removed, so the check below sees only the run made after the file was
    // narrowed.
    std::filesystem::remove(dir / "TarveloWEB.log");
    EXPECT_EQ(Main({"XC"}, dir.path().string(), ui), 2);
    log = test::ReadFile(dir / "TarveloWEB.log");
    EXPECT_EQ(log.find("Attenzione:"), std::string::npos) << log;
}

// A run log that cannot be written is a file beside the program not written: said, and the
// exit status is not 0. R ends at once after the local database has opened.
TEST(RunLog, ARunWhoseLogCannotBeWrittenDoesNotEndWithZero) {
    test::TempDir dir, elsewhere;
    test::CreateDatabase(dir / "school.db", {"schema/local.sql", "tests/fixtures/run_school.sql"});
    test::WriteFile(dir / "TVDataServer.ini", "[DataBase]\nNome=school.db\n[TarveloWeb]\nNome=cloud.sqlite\n");
    RecordingFrontEnd ui;
    // Here R writes its log and ends with 0 and no warning, which sets the baseline for the run
    // below.
    EXPECT_EQ(Main({"R"}, dir.path().string(), ui), 0);
    EXPECT_TRUE(ui.warnings.empty());
    std::filesystem::remove(dir / "TarveloWEB.log");
    test::WriteFile(elsewhere / "victim", "precious\n");
    std::filesystem::create_symlink(elsewhere / "victim", dir / "TarveloWEB.log");
    // The log's place now holds a link, so the same run ends with 1 instead. One warning names the
    // path and the link, and the target is left untouched.
    EXPECT_EQ(Main({"R"}, dir.path().string(), ui), 1);
    ASSERT_EQ(ui.warnings.size(), 1u);
    EXPECT_NE(ui.warnings[0].find("'" + (dir / "TarveloWEB.log").string() + "'"), std::string::npos) << ui.warnings[0];
    EXPECT_NE(ui.warnings[0].find("symbolic link"), std::string::npos) << ui.warnings[0];
    EXPECT_EQ(test::ReadFile(elsewhere / "victim"), "precious\n");
}

TEST(RunLog, EveryExitStatusHasItsMeaning) {
    // Each status from 0 to 5 must read differently from the meaning given to an unknown status,
    // 99.
    for (int status = 0; status <= 5; ++status) EXPECT_NE(ExitStatusMeaning(status), ExitStatusMeaning(99)) << status;
    EXPECT_EQ(ExitStatusMeaning(3),
              "scuola sconosciuta al database WEB o non concessa al suo utente, o database WEB non raggiungibile "
              "(o collegamento non cifrato)");
}

}  // namespace
}  // namespace tw
