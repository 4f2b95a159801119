// What tells where the databases are, and what a refused start leaves behind.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tw
