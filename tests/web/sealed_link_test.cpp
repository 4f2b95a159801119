// Whole runs of the program into the test servers, which speak TLS as the shop's server does:
// the run log says how the link is sealed; a plain link is refused before anything is read or
// written, unless [TarveloWeb] Cifratura=no, which every run then warns about.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CloudFixture.h"
#include "app/Main.h"
#include "platform/SqliteConnection.h"
#include "tests/app/RecordingFrontEnd.h"
#include "tests/support/TestSupport.h"

namespace tw::test {
namespace {

class SealedLink : public ::testing::TestWithParam<CloudEngine> {
protected:
    void SetUp() override {
        CreateDatabase(dir_ / "school.db", {"schema/local.sql", "tests/fixtures/run_school.sql"});
        cloud_ = std::make_unique<CloudDatabase>(GetParam(), dir_.path());
        cloud_->RunStatements("INSERT INTO t_Scuole (Id, codiceScuola, InAggiornamento) VALUES (7, 'TEST', 0)");
    }
    void TearDown() override { cloud_.reset(); }

    // The suite's settings with the link's options replaced by `options` and `extra` lines added.
    void WriteSettings(const std::string& options, const std::string& extra = "") {
        cloud_->WriteSettingsFile(dir_.path());
        std::ifstream in(dir_ / "TVDataServer.ini");
        std::string text, line;
        while (std::getline(in, line)) text += (line.rfind("Opzioni=", 0) == 0 ? "Opzioni=" + options : line) + "\n";
        in.close();
        std::ofstream(dir_ / "TVDataServer.ini", std::ios::trunc) << text << extra << "[DataBase]\nNome=school.db\n";
    }
    // The suite's options with encryption turned off.
    std::string PlainOptions() const {
        std::string options = cloud_->Settings().options;
        const std::string sealed = GetParam() == CloudEngine::Postgres ? "SSLmode=verify-full" : "Encryption=require";
        const size_t at = options.find(sealed);
        EXPECT_NE(at, std::string::npos) << options;
        if (at != std::string::npos)
            options.replace(at, sealed.size(), GetParam() == CloudEngine::Postgres ? "SSLmode=disable" : "Encryption=off");
        return options;
    }
    int Run(const std::vector<std::string>& args) { return Main(args, dir_.path().string(), ui_); }
    std::string Log() { return ReadFile(dir_ / "TarveloWEB.log"); }

    TempDir dir_;
    RecordingFrontEnd ui_;
    std::unique_ptr<CloudDatabase> cloud_;
};

INSTANTIATE_TEST_SUITE_P(Servers, SealedLink, ::testing::Values(CloudEngine::Postgres, CloudEngine::TSql),
                         [](const auto& info) { return EngineName(info.param); });

TEST_P(SealedLink, TheRunLogSaysTheLinkIsEncryptedAndTheCertificateChecked) {
    WriteSettings(cloud_->Settings().options);
    EXPECT_EQ(Run({"I"}), 0) << Log();
    const std::string log = Log();
    EXPECT_NE(log.find("Collegamento al database WEB: cifrato"), std::string::npos) << log;
    EXPECT_NE(log.find("certificato del server verificato (nome del server compreso)"), std::string::npos) << log;
    EXPECT_EQ(log.find("Attenzione: il collegamento"), std::string::npos) << log;
    EXPECT_EQ(cloud_->Count("t_Agenzie"), 2);
}

TEST_P(SealedLink, APlainLinkIsRefusedBeforeAnythingIsWritten) {
    WriteSettings(PlainOptions());
    EXPECT_EQ(Run({"I"}), 3);
    const std::string log = Log();
    EXPECT_NE(log.find("Il collegamento al database WEB non è cifrato: la pubblicazione non parte"), std::string::npos) << log;
    EXPECT_NE(log.find("[TarveloWeb] Cifratura=no"), std::string::npos) << log;
    EXPECT_EQ(cloud_->Count("t_Agenzie"), 0);
    EXPECT_EQ(cloud_->Count("t_Scuole", "InAggiornamento = 0"), 1);
}

TEST_P(SealedLink, APlainLinkAllowedBySettingIsWarnedAboutInEveryRun) {
    WriteSettings(PlainOptions(), "Cifratura=no\n");
    for (int run = 0; run < 2; ++run) EXPECT_EQ(Run({"I"}), 0) << Log();
    const std::string log = Log();
    const std::string warning = "Attenzione: il collegamento al database WEB non è cifrato ([TarveloWeb] Cifratura=no)";
    const size_t first = log.find(warning);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find(warning, first + 1), std::string::npos) << log;  // the second run's block too
    EXPECT_NE(log.find("Collegamento al database WEB: NON cifrato"), std::string::npos) << log;
    EXPECT_EQ(cloud_->Count("t_Agenzie"), 2);
}

}  // namespace
}  // namespace tw::test

namespace tw::test {
namespace {

// A PostgreSQL server, database or role may turn standard_conforming_strings off: there a
// backslash in a text would escape the apostrophe that ends it, and the next text would be
// read as SQL. The program's connection turns it back on.
TEST(SealedLinkPostgres, ABackslashStaysABackslashWhereTheServerHasNoStandardStrings) {
    TempDir dir;
    CreateDatabase(dir / "school.db", {"schema/local.sql", "tests/fixtures/run_school.sql"});
    SqliteConnection(dir / "school.db")
        .ExecuteScript("UPDATE t_Agenzie SET Descrizione = 'C:\\' WHERE IDAgenzia = 1;"
                       "UPDATE t_Agenzie SET Descrizione = ', 0); DELETE FROM t_Scuole; --' WHERE IDAgenzia = 2;");
    CloudDatabase cloud(CloudEngine::Postgres, dir.path());
    cloud.RunStatements("INSERT INTO t_Scuole (Id, codiceScuola, InAggiornamento) VALUES (7, 'TEST', 0);"
                        "INSERT INTO t_Scuole (Id, codiceScuola, InAggiornamento) VALUES (8, 'ALTRA', 0)");
    cloud.WriteSettingsFile(dir.path());
    // Every connection of the program begins with the setting off, as such a server's would.
    std::string text = ReadFile(dir / "TVDataServer.ini");
    const size_t at = text.find("ConnSettings=");
    ASSERT_NE(at, std::string::npos) << text;
    const size_t end = text.find(';', at);
    const std::string first = text.substr(at + 13, end - at - 13);
    text.replace(at, end - at, "ConnSettings={" + first + ";SET standard_conforming_strings TO off}");
    std::ofstream(dir / "TVDataServer.ini", std::ios::trunc) << text << "[DataBase]\nNome=school.db\n";

    RecordingFrontEnd ui;
    EXPECT_EQ(Main({"I"}, dir.path().string(), ui), 0) << ReadFile(dir / "TarveloWEB.log");
    Recordset rs = cloud.Admin().GetRecordset("SELECT Descrizione FROM t_Agenzie ORDER BY IDAgenzia");
    ASSERT_EQ(rs.RecordCount(), 2);
    rs.MoveFirst();
    EXPECT_EQ(rs["Descrizione"].toText(), "C:\\");
    rs.MoveNext();
    EXPECT_EQ(rs["Descrizione"].toText(), ", 0); DELETE FROM t_Scuole; --");
    EXPECT_EQ(cloud.Count("t_Scuole"), 2);
}

}  // namespace
}  // namespace tw::test
