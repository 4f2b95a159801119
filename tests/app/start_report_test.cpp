// What tells where the databases are, and what a refused start leaves behind.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "publication/LogFiles.h"
#include "publication/StartFailure.h"
#include "tests/app/RecordingFrontEnd.h"
#include "tests/support/TestSupport.h"

namespace tw {
namespace {

TEST(CloudTarget, NamesTheFileOrTheServerAndDatabaseNeverThePassword) {
    struct Case {
        WebDatabaseSettings settings;
        std::string expected;
    } cases[] = {
        {{"cloud.sqlite", "", "", "", "pw-1", ""}, "file /srv/tw/cloud.sqlite"},
        {{"/data/cloud.sqlite", "  ", "", "u", "pw-1", ""}, "file /data/cloud.sqlite"},  // a blank server is no server
        {{"Tarvelo", "db.example", "ODBC Driver 18 for SQL Server", "publisher", "pw-1", "Encrypt=yes;PWD=pw-1"},
         "server db.example, database Tarvelo, utente publisher, driver ODBC Driver 18 for SQL Server"},
        {{"Tarvelo", "db.example", "FreeTDS", "", "pw-1", ""}, "server db.example, database Tarvelo, driver FreeTDS"},
    };
    for (const auto& c : cases) {
        std::string text = CloudTarget(c.settings, "/srv/tw");
        EXPECT_EQ(text, c.expected);
        EXPECT_EQ(text.find("pw-1"), std::string::npos) << text;
    }
}

TEST(CloudTarget, ReadFromTheSettingsFile) {
    test::TempDir dir;
    test::WriteFile(dir / "TVDataServer.ini", "[DataBase]\nNome=school.db\n[TarveloWeb]\nServer=h\nNome=web\nPassword=pw-2\n");
    EXPECT_EQ(CloudTarget(dir.path()), "server h, database web");
    EXPECT_EQ(LocalDatabaseTarget(dir.path()), (dir / "school.db").string());
    test::WriteFile(dir / "TVDataServer.ini", "[TarveloWeb]\n");
    EXPECT_EQ(CloudTarget(dir.path()), "file " + (dir / "Tarvelo.web").string());
    EXPECT_EQ(LocalDatabaseTarget(dir.path()), "(non configurato)");
}

TEST(OneLine, JoinsADriversLinesWithOneBlank) {
    EXPECT_EQ(OneLine("could not translate host name \"x\" to address: Name or service not known\n (SQLSTATE 08001)"),
              "could not translate host name \"x\" to address: Name or service not known (SQLSTATE 08001)");
    EXPECT_EQ(OneLine("  a\r\n\r\nb  "), "a b");
    EXPECT_EQ(OneLine(""), "");
}

// Messages off: reported as a stop; a full or unattended run: written to SiteUpdateErr.txt
// with the message's line breaks as the file's.
TEST(ReportStartFailure, UnattendedRunsReportAndFullOrUnattendedRunsWriteTheFile) {
    struct Case {
        bool tutto, messaggi;
        bool reported, written;
    } cases[] = {
        {true, true, false, true},    // a full publication, attended: the box was the report
        {false, true, false, false},  // C152 at the keyboard: the box only
        {false, false, true, true},   // XC152
        {true, false, true, true},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        RecordingFrontEnd ui;
        RunFlags flags;
        flags.PubblicaTutto = c.tutto;
        flags.MostraMessaggi = c.messaggi;
        ReportStartFailure(flags, ui, dir.path(), "Messaggio\rDatabase WEB: file x\rreason");
        EXPECT_EQ(ui.stops.size(), c.reported ? 1u : 0u) << c.tutto << c.messaggi;
        if (c.reported && !ui.stops.empty()) {
            EXPECT_EQ(ui.stops[0], "Messaggio\rDatabase WEB: file x\rreason");
        }
        EXPECT_EQ(std::filesystem::exists(dir / "SiteUpdateErr.txt"), c.written) << c.tutto << c.messaggi;
        if (c.written) {
            EXPECT_EQ(test::ReadFile(dir / "SiteUpdateErr.txt"), "Messaggio\r\nDatabase WEB: file x\r\nreason\r\n");
        }
    }
}

// What goes to standard error while it lives.
class CapturedError {
public:
    CapturedError() : old_(std::cerr.rdbuf(text.rdbuf())) {}
    ~CapturedError() { std::cerr.rdbuf(old_); }
    std::stringstream text;

private:
    std::streambuf* old_;
};

// The report files hold the school's data and its errors: their owner's alone, their control
// characters escaped, the message's line breaks kept.
TEST(LogFiles, WritesAPrivateFileWithItsControlsEscaped) {
    test::TempDir dir;
    LogFiles files(dir.path());
    const auto file = dir / "SiteUpdateErr.txt";
    test::WriteFile(file, "old\r\n");
    std::filesystem::permissions(file, std::filesystem::perms(0644));  // as an older program left it
    EXPECT_TRUE(files.Write("SiteUpdateErr.txt", "Righe non pubblicate (1):\r\n- t_Corsi \"Sci\x1b[31m\xc2\x9b\"\tok\r\n"));
    EXPECT_EQ(test::ReadFile(file), "Righe non pubblicate (1):\r\n- t_Corsi \"Sci\\x1B[31m\\u009B\"\tok\r\n");
    EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms(0600));
    EXPECT_TRUE(files.Write("SiteUpdate.txt", "done\r\n"));
    EXPECT_EQ(std::filesystem::status(dir / "SiteUpdate.txt").permissions(), std::filesystem::perms(0600));
    EXPECT_FALSE(files.Failed());
}

// A link put in the place of a report is refused: said on standard error with the file's name,
// remembered for the exit status, the file it leads to untouched.
TEST(LogFiles, ASymbolicLinkInAFilesPlaceIsRefusedAndRemembered) {
    for (const char* name : {"SiteUpdate.txt", "SiteUpdateErr.txt"}) {
        test::TempDir dir, elsewhere;
        test::WriteFile(elsewhere / "victim", "precious\n");
        std::filesystem::create_symlink(elsewhere / "victim", dir / name);
        LogFiles files(dir.path());
        CapturedError err;
        EXPECT_FALSE(files.Write(name, "done\r\n"));
        EXPECT_TRUE(files.Failed());
        EXPECT_NE(err.text.str().find("impossibile scrivere " + (dir / name).string()), std::string::npos) << err.text.str();
        EXPECT_NE(err.text.str().find("symbolic link"), std::string::npos) << err.text.str();
        EXPECT_EQ(test::ReadFile(elsewhere / "victim"), "precious\n");
    }
}

TEST(ReportStartFailure, TheFileIsPrivateEscapedAndNeverWrittenThroughALink) {
    RunFlags flags;
    flags.MostraMessaggi = false;  // XC
    flags.PubblicaTutto = false;
    {
        test::TempDir dir;
        RecordingFrontEnd ui;
        ReportStartFailure(flags, ui, dir.path(), "Connessione al server mancante\rcould not connect: \x1b[8mhidden");
        EXPECT_EQ(test::ReadFile(dir / "SiteUpdateErr.txt"),
                  "Connessione al server mancante\r\ncould not connect: \\x1B[8mhidden\r\n");
        EXPECT_EQ(std::filesystem::status(dir / "SiteUpdateErr.txt").permissions(), std::filesystem::perms(0600));
    }
    {
        test::TempDir dir, elsewhere;
        test::WriteFile(elsewhere / "victim", "precious\n");
        std::filesystem::create_symlink(elsewhere / "victim", dir / "SiteUpdateErr.txt");
        RecordingFrontEnd ui;
        CapturedError err;
        ReportStartFailure(flags, ui, dir.path(), "Connessione al server mancante");
        EXPECT_EQ(test::ReadFile(elsewhere / "victim"), "precious\n");
        EXPECT_NE(err.text.str().find((dir / "SiteUpdateErr.txt").string()), std::string::npos) << err.text.str();
    }
}

}  // namespace
}  // namespace tw
