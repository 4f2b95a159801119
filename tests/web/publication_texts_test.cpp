// Whole runs of the program's entry procedure from a small local school (tests/fixtures/
// run_school.sql) into a cloud database on every engine: a text of the school with a byte that
// is not UTF-8 or a NUL arrives repaired, is reported with its row, and keeps nothing else from
// being published; another school whose code differs only in case keeps its levels and
// languages when this one is published.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "CloudFixture.h"
#include "app/Main.h"
#include "platform/SqliteConnection.h"
#include "publication/CycleSummary.h"
#include "publication/LogFiles.h"
#include "publication/RunContext.h"
#include "publication/RunReport.h"
#include "tests/app/RecordingFrontEnd.h"
#include "tests/support/LocalBackends.h"
#include "tests/support/TestSupport.h"

namespace tw::test {
namespace {

// The cloud engine, and how the program reads the local school (the SQLite file, or the same
// file through the SQLite3 ODBC driver, whose reading of a NUL differs).
struct RunCase {
    CloudEngine cloud;
    LocalBackend local;
};

std::string CaseName(const ::testing::TestParamInfo<RunCase>& info) {
    return EngineName(info.param.cloud) + (info.param.local == LocalBackend::File ? "File" : "Odbc");
}

// For GoogleTest's messages.
void PrintTo(const RunCase& c, std::ostream* os) {
    *os << EngineName(c.cloud) << " with the local school " << (c.local == LocalBackend::File ? "as a file" : "through ODBC");
}

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

class PublicationTexts : public ::testing::TestWithParam<RunCase> {
protected:
    void SetUp() override {
        CreateDatabase(dir_ / "school.db", {"schema/local.sql", "tests/fixtures/run_school.sql"});
        cloud_ = std::make_unique<CloudDatabase>(GetParam().cloud, dir_.path());
        cloud_->WriteSettingsFile(dir_.path());
        std::ofstream(dir_ / "TVDataServer.ini", std::ios::app)
            << "[DataBase]\nNome=" << LocalNome(GetParam().local, dir_.path(), "school.db") << "\n";
    }
    void TearDown() override { cloud_.reset(); }

    int Run(const std::vector<std::string>& args) { return Main(args, dir_.path().string(), ui_); }
    void Local(const std::string& sql) { SqliteConnection(dir_ / "school.db").ExecuteScript(sql); }
    // The rows of a cloud query, each as its values joined by "|".
    std::vector<std::string> Rows(const std::string& sql) {
        Recordset rs = cloud_->Admin().GetRecordset(sql);
        std::vector<std::string> rows;
        if (rs.RecordCount() == 0) return rows;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
            std::string line;
            for (size_t i = 0; i < rs.Fields().size(); ++i) {
                const Variant& v = rs[rs.Fields()[i].name];
                line += (i ? "|" : "") + (v.isNull() ? std::string("NULL") : v.toText());
            }
            rows.push_back(line);
        }
        return rows;
    }

    TempDir dir_;
    RecordingFrontEnd ui_;
    std::unique_ptr<CloudDatabase> cloud_;
};

INSTANTIATE_TEST_SUITE_P(Engines, PublicationTexts,
                         ::testing::Values(RunCase{CloudEngine::Embedded, LocalBackend::File},
                                           RunCase{CloudEngine::Embedded, LocalBackend::Odbc},
                                           RunCase{CloudEngine::Postgres, LocalBackend::File},
                                           RunCase{CloudEngine::SqliteOdbc, LocalBackend::File},
                                           RunCase{CloudEngine::TSql, LocalBackend::File}),
                         CaseName);

TEST_P(PublicationTexts, ABadByteOrANulIsRepairedReportedAndTheRestPublished) {
    cloud_->RunStatements("INSERT INTO t_Scuole (Id, codiceScuola, InAggiornamento) VALUES (7, 'TEST', 0)");
    // A Latin-1 byte left in an agency, a NUL in a course title; the second agency is clean.
    // The SQLite3 ODBC driver ends a text at its NUL before the program can see it (whatever
    // the C type asked): through it the title holds a sequence cut short instead.
    const char* titleByte = GetParam().local == LocalBackend::File ? "00" : "C3";
    Local("UPDATE t_Agenzie SET Descrizione = 'Hotel ' || CAST(X'FF' AS TEXT) || 'Neve' WHERE IDAgenzia = 1;"
          "UPDATE t_Corsi SET TitoloWebLang1 = 'Tre giorni' || CAST(X'" + std::string(titleByte) +
          "' AS TEXT) || 'sulla neve' WHERE IdCorso = 101;");
    {
        SqliteConnection local(dir_ / "school.db");
        ASSERT_EQ(local.QueryNative("SELECT length(CAST(TitoloWebLang1 AS BLOB)) AS n FROM t_Corsi WHERE IdCorso = 101", true)["n"]
                      .toLong(),
                  21);  // the NUL is there, with what follows it
    }

    EXPECT_EQ(Run({"IC101"}), 1);  // published, with omissions

    EXPECT_EQ(Rows("SELECT IDAgenzia, Descrizione FROM t_Agenzie ORDER BY IDAgenzia"),
              (std::vector<std::string>{"1|Hotel " + kReplacement + "Neve", "2|Agenzia Dieci"}));
    EXPECT_EQ(Rows("SELECT Idcorso, TitoloWebLang1 FROM t_corsi"),
              (std::vector<std::string>{"101|Tre giorni" + kReplacement + "sulla neve"}));
    // The course's other rows arrived too.
    EXPECT_GT(cloud_->Count("t_DisponibilitaCorso"), 0);
    EXPECT_EQ(cloud_->Count("t_RigheCorso"), 6);
    EXPECT_EQ(cloud_->Count("t_Scuole", "InAggiornamento = 0"), 1);

    // Each text named by its table, column and row, apart from the texts cut.
    const std::string errors = ReadFile(dir_ / "SiteUpdateErr.txt");
    EXPECT_NE(errors.find("Testi con caratteri non validi, corretti (2):"), std::string::npos) << errors;
    EXPECT_NE(errors.find("- t_Agenzie.Descrizione (CodiceScuola='TEST', IDScuola= 7, IDAgenzia= 1): 1 carattere non "
                          "valido (NUL o non UTF-8) sostituito con U+FFFD"),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("- t_corsi.TitoloWebLang1 (IdScuola=7, CodiceScuola='TEST', Idcorso= 101): 1 carattere"),
              std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("Testi ridotti"), std::string::npos) << errors;
    ASSERT_EQ(ui_.boxes.size(), 1u);
    EXPECT_EQ(ui_.boxes[0].text.rfind("ATTENZIONE !\r\nAggiornamento Shop-On Line eseguito con omissioni", 0), 0u)
        << ui_.boxes[0].text;
    // The cycle's summary, in the run log as on the console, counts them.
    const std::string log = ReadFile(dir_ / "TarveloWEB.log");
    EXPECT_NE(log.find("  testi con caratteri non validi, corretti: 2\n"), std::string::npos) << log;

    // The next run, in place of the course and comparing, finds the repaired rows already
    // there and tells them again: the school's texts are still to be mended.
    ui_.boxes.clear();
    EXPECT_EQ(Run({"IC101"}), 1);
    EXPECT_EQ(Rows("SELECT IDAgenzia, Descrizione FROM t_Agenzie ORDER BY IDAgenzia"),
              (std::vector<std::string>{"1|Hotel " + kReplacement + "Neve", "2|Agenzia Dieci"}));
    EXPECT_EQ(Rows("SELECT Idcorso, TitoloWebLang1 FROM t_corsi"),
              (std::vector<std::string>{"101|Tre giorni" + kReplacement + "sulla neve"}));
    const std::string again = ReadFile(dir_ / "SiteUpdateErr.txt");
    EXPECT_NE(again.find("t_Agenzie.Descrizione (CodiceScuola='TEST'"), std::string::npos) << again;
    EXPECT_NE(again.find("t_corsi.TitoloWebLang1 (IdScuola = 7 AND Id = "), std::string::npos) << again;
}

// 'test' and 'TEST' are two schools; SQL Server's collation and SQLite's NOCASE columns take
// one code for the other, PostgreSQL does not.
TEST_P(PublicationTexts, LevelsAndLanguagesOfASchoolWhoseCodeDiffersInCaseStay) {
    // The other school comes first: a lookup by the collation alone would find it.
    cloud_->RunStatements(
        "INSERT INTO t_Scuole (Id, codiceScuola, InAggiornamento) VALUES (6, 'test', 0);"
        "INSERT INTO t_Scuole (Id, codiceScuola, InAggiornamento) VALUES (7, 'TEST', 0);"
        "INSERT INTO t_Livelli (IdScuola, CodiceScuola, IDLivelloISO, Descrizione) VALUES (6, 'test', 5, 'Altra scuola');"
        "INSERT INTO t_Livelli (IdScuola, CodiceScuola, IDLivelloISO, Descrizione) VALUES (7, 'TEST', 9, 'Vecchio');"
        "INSERT INTO t_lingue (CodiceScuola, IDTarvelo, CodiceISO) VALUES ('test', 1, 'DE');"
        "INSERT INTO t_lingue (CodiceScuola, IDTarvelo, CodiceISO) VALUES ('TEST', 1, 'FR');");
    Local("INSERT INTO t_LivelliISO (IDLivelloISO, Descrizione, Ordine, simbolo) VALUES (1, 'Principiante', 1, 0), "
          "(2, 'Esperto', 2, 0);"
          "INSERT INTO t_LingueWeb (IDLinguaWeb, Lingua1, Lingua2) VALUES (1, 1, 3);");
    const std::string levels = "SELECT IdScuola, CodiceScuola, IDLivelloISO, Descrizione FROM t_Livelli ORDER BY ID";
    const std::string languages = "SELECT CodiceScuola, IDTarvelo, CodiceISO FROM t_lingue ORDER BY ID";

    EXPECT_EQ(Run({"I"}), 0);
    EXPECT_EQ(Rows(levels), (std::vector<std::string>{"6|test|5|Altra scuola", "7|TEST|1|Principiante",
                                                      "7|TEST|2|Esperto"}));
    EXPECT_EQ(Rows(languages), (std::vector<std::string>{"test|1|DE", "TEST|1|IT", "TEST|2|EN"}));

    // Now the other one publishes: the first school's rows stay.
    Local("UPDATE Master SET codiceScuolaWEB = 'test';");
    EXPECT_EQ(Run({"I"}), 0);
    EXPECT_EQ(Rows(levels), (std::vector<std::string>{"7|TEST|1|Principiante", "7|TEST|2|Esperto",
                                                      "6|test|1|Principiante", "6|test|2|Esperto"}));
    EXPECT_EQ(Rows(languages), (std::vector<std::string>{"TEST|1|IT", "TEST|2|EN", "test|1|IT", "test|2|EN"}));
}

// Cut texts and repaired ones travel in one list of the cycle's report; the file and the
// summary tell them apart.
TEST(TextsReport, CutAndRepairedTextsAreToldApart) {
    TempDir dir;
    RunOutcome outcome;
    outcome.cut = {"t_Agenzie.Descrizione (IDAgenzia=1): 300 caratteri ridotti a 255",
                   "t_Agenzie.Hotel (IDAgenzia=2): 1 carattere non valido (NUL o non UTF-8) sostituito con U+FFFD",
                   "t_corsi (IdScuola = 7 AND Id = 3): 2 caratteri non validi (NUL o non UTF-8) sostituiti con U+FFFD"};
    EXPECT_FALSE(IsRepairLine(outcome.cut[0]));
    EXPECT_TRUE(IsRepairLine(outcome.cut[1]));
    EXPECT_TRUE(IsRepairLine(outcome.cut[2]));
    EXPECT_TRUE(outcome.HasOmissions());
    RunFlags flags;  // a full publication: the file, no message
    RecordingFrontEnd ui;
    LogFiles files(dir.path());
    ReportRun(outcome, flags, ui, files);
    EXPECT_EQ(ReadFile(dir / "SiteUpdateErr.txt"),
              "\r\nTesti ridotti alla larghezza della colonna (1):\r\n- " + outcome.cut[0] +
                  "\r\nTesti con caratteri non validi, corretti (2):\r\n- " + outcome.cut[1] + "\r\n- " + outcome.cut[2] +
                  "\r\n");

    CycleReport report;
    report.tables["t_agenzie"].cut = 1;
    report.tables["t_agenzie"].repaired = 1;
    report.tables["t_corsi"].repaired = 2;
    EXPECT_NE(CycleSummaryText(report, 1, "TEST", 0.5).find("\n  testi con caratteri non validi, corretti: 3\n"),
              std::string::npos);
    report.tables["t_agenzie"].repaired = 0;
    report.tables["t_corsi"].repaired = 0;
    EXPECT_EQ(CycleSummaryText(report, 1, "TEST", 0.5).find("corretti"), std::string::npos);
}

}  // namespace
}  // namespace tw::test
