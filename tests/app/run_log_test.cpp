#include <gtest/gtest.h>

#include <regex>

#include "publication/RunLog.h"
#include "tests/support/TestSupport.h"

namespace tw {
namespace {

const RunLog::Start kStart{"XC152", "1.2.3", "/srv/school.db", "server db.example, database Tarvelo",
                           "PathFT=/srv/ft (/home/u/.config/Tarvelo/settings.ini [Configurazione])"};

TEST(RunLog, ABlockSaysWhatRanWhereWhatHappenedAndHowItEnded) {
    test::TempDir dir;
    RunLog log(dir / "run.log");
    log.Begin(kStart);
    log.Note("Transazione In corso\rDatabase WEB: server db.example\r\nsecond reason");
    log.Append("t_Corsi: 3 removed, 4 written\nt_Livelli: 0 removed, 6 written");
    log.Error("Pubblicazione interrotta");
    log.End(5);
    std::string text = test::ReadFile(dir / "run.log");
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
        RunLog log(file, 200);
        log.Begin({line, "1.0.0", "a", "b", ""});  // no line for the user's settings
        log.End(0);
    };
    run("first");  // about 170 bytes: below the limit
    EXPECT_FALSE(std::filesystem::exists(old));
    run("second");  // over it now, but a run's block is never split
    EXPECT_FALSE(std::filesystem::exists(old));
    std::string two = test::ReadFile(file);
    run("third");
    EXPECT_EQ(test::ReadFile(old), two);
    EXPECT_NE(test::ReadFile(file).find("Riga di comando: third"), std::string::npos);
    EXPECT_EQ(test::ReadFile(file).find("second"), std::string::npos);
    run("fourth");
    run("fifth");  // the old file is replaced, never a second one kept
    EXPECT_NE(test::ReadFile(old).find("Riga di comando: fourth"), std::string::npos);
    EXPECT_EQ(test::ReadFile(old).find("second"), std::string::npos);
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 2u);
}

TEST(RunLog, ALogThatCannotBeWrittenSaysWhyAndStopsNothing) {
    test::TempDir dir;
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
    RunLog log;
    log.Begin(kStart);
    log.Error("x");
    log.End(1);
    EXPECT_FALSE(log.Active());
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(RunLog, EveryExitStatusHasItsMeaning) {
    for (int status = 0; status <= 5; ++status) EXPECT_NE(ExitStatusMeaning(status), ExitStatusMeaning(99)) << status;
    EXPECT_EQ(ExitStatusMeaning(3), "scuola sconosciuta al database WEB, o database WEB non raggiungibile");
}

}  // namespace
}  // namespace tw
