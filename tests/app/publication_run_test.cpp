// Whole publication runs of a small school into an embedded cloud database, through the
// program's entry procedure, with a front-end that records what it is asked to show; the
// local school through each backend (the SQLite file, and the file through the SQLite3 ODBC
// driver).
#include <gtest/gtest.h>

#include "app/Main.h"
#include "localdb/CTarveloDS.h"
#include "platform/Date.h"
#include "platform/Format.h"
#include "publication/CTarvelo.h"
#include "publication/FrontEnd.h"
#include "publication/RunLog.h"
#include "publication/SessionPriceGrid.h"
#include "tests/app/RecordingFrontEnd.h"
#include "tests/support/LocalBackends.h"
#include "tests/support/TestSupport.h"

namespace tw {
namespace {

class PublicationRun : public ::testing::TestWithParam<test::LocalBackend> {
protected:
    // Each test gets a folder with the local school, reached through the backend under test, and a
    // cloud file with two schools, 7 TEST and 8 CLUB, the second used by the two-identity tests.
    // The settings file points at both.
    void SetUp() override {
        test::CreateDatabase(dir / "school.db", {"schema/local.sql", "tests/fixtures/run_school.sql"});
        test::CreateDatabase(dir / "cloud.sqlite", {"schema/cloud.sqlite.sql"});
        Cloud("INSERT INTO t_Scuole (Id, codiceScuola, InAggiornamento) VALUES (7, 'TEST', 0), (8, 'CLUB', 0);");
        // Only the local Nome depends on the backend. The cloud Nome stays a name relative to the
        // folder, and the reports show it with the folder's full path.
        test::WriteFile(dir / "TVDataServer.ini",
                        "[DataBase]\nNome=" + test::LocalNome(GetParam(), dir.path(), "school.db") +
                            "\n[TarveloWeb]\nNome=cloud.sqlite\n");
    }
    // How the run names the local database in messages and in the log, which differs per backend.
    std::string LocalTarget(const std::string& file = "school.db") {
        return test::LocalTarget(GetParam(), dir.path(), file);
    }
    // Calls the entry procedure in-process with the shared recorder. A test that runs several
    // times must clear ui.boxes between runs to check each run's box alone.
    int Run(std::vector<std::string> args = {}) { return Main(args, dir.path().string(), ui); }
    // Both helpers open the SQLite files directly, whatever the backend, so set-up does not go
    // through the driver under test.
    void Local(const std::string& sql) { SqliteConnection(dir / "school.db").ExecuteScript(sql); }
    void Cloud(const std::string& sql) { SqliteConnection(dir / "cloud.sqlite").ExecuteScript(sql); }
    // The condition is pasted into the SQL as it is; the default 1=1 counts every row.
    long Count(const std::string& table, const std::string& where = "1=1") {
        SqliteConnection db(dir / "cloud.sqlite");
        return db.QueryNative("SELECT count(*) AS n FROM " + table + " WHERE " + where, true)["n"].toLong();
    }
    // Read as text so a test can compare it with "0", the value left by every finished run,
    // including refused and interrupted ones.
    std::string InAggiornamento(int id = 7) {
        SqliteConnection db(dir / "cloud.sqlite");
        return db.QueryNative("SELECT InAggiornamento FROM t_Scuole WHERE Id = " + std::to_string(id), true)["InAggiornamento"]
            .toText();
    }
    bool Exists(const std::string& file) { return std::filesystem::exists(dir / file); }

    // Declared before ui and so built first; SetUp runs only after both exist.
    test::TempDir dir;
    RecordingFrontEnd ui;
};

TEST_P(PublicationRun, FullPublicationPublishesCoursesAndReportsMissingListsInTheFile) {
    EXPECT_EQ(Run(), 1);  // course 102 has no price list
    EXPECT_TRUE(ui.boxes.empty());  // a full publication shows no message
    // rfind at position 0 tests that the caption starts with the prefix and leaves the version
    // free.
    EXPECT_EQ(ui.caption.rfind("Tarvelo WEB ", 0), 0u);
    EXPECT_EQ(ui.schoolCode, "TEST");
    // The front-end receives the school id with a leading space.
    EXPECT_EQ(ui.schoolId, " 7");
    EXPECT_EQ(ui.server, "cloud.sqlite");
    EXPECT_EQ(InAggiornamento(), "0");
    // A full publication leaves SiteUpdate.txt holding done with a CR LF ending.
    EXPECT_EQ(test::ReadFile(dir / "SiteUpdate.txt"), "done\r\n");
    std::string errors = test::ReadFile(dir / "SiteUpdateErr.txt");
    // The missing-list entries carry the session's first day as DD/MM/YYYY, and the first session
    // starts today.
    std::string today = FormatPattern(Variant::Date(Today()), "DD/MM/YYYY");
    EXPECT_NE(errors.find("- Corso senza listino Periodo " + today + " -> "), std::string::npos) << errors;
    EXPECT_NE(errors.find(" Listino Mancante - prezzo nullo"), std::string::npos);
    // The session description is kept out of the error text.
    EXPECT_EQ(errors.find("Collettivo tre giorni"), std::string::npos);
    // With one identity every course is published, the club's course 106 too.
    EXPECT_EQ(Count("t_corsi", "IdScuola = 7"), 6);
    // Course 101: sessions of 3 days over its 6 days, priced for the school and for agency 2
    // (discount); agency 1 has neither a list nor a discount.
    SqliteConnection cloud(dir / "cloud.sqlite");
    // The cloud gives the course its own ID. Sessions and days refer to that ID, not to the local
    // Idcorso 101.
    long web101 = cloud.QueryNative("SELECT ID FROM t_corsi WHERE Idcorso = 101", true)["ID"].toLong();
    Recordset s = cloud.QueryNative("SELECT * FROM t_DisponibilitaCorso WHERE IDCorso = " + std::to_string(web101) +
                                        " ORDER BY DataDal, IDAgenzia",
                                    true);
    // Two 3-day sessions over 6 days, each with a school row (agency 0) and an agency 2 row: 4
    // rows, the school's first for each date.
    ASSERT_EQ(s.RecordCount(), 4);
    EXPECT_EQ(s["IDAgenzia"].toLong(), 0);
    EXPECT_EQ(s["Prz1ggListino"].toDouble(), 100);
    EXPECT_EQ(s["Prz3gg"].toDouble(), 270);
    EXPECT_EQ(s["Prz3ggPag"].toDouble(), 81);  // 30 % deposit of 270
    // A 3-day session has no 4-day price, so that column stays 0.
    EXPECT_EQ(s["Prz4gg"].toDouble(), 0);
    s.MoveNext();
    EXPECT_EQ(s["IDAgenzia"].toLong(), 2);
    EXPECT_EQ(s["Prz1gg"].toDouble(), 90);  // 10 % off
    // Each of course 101's 6 days is published as a day row.
    EXPECT_EQ(Count("t_RigheCorso", "IDCorso = " + std::to_string(web101)), 6);
    // After the run the progress display is hidden and the pointer is back to the default.
    EXPECT_FALSE(ui.progressVisible);
    EXPECT_EQ(ui.pointer, MousePointer::Default);
}

TEST_P(PublicationRun, SessionsOnEachSideOfASeasonBoundaryArePricedByTheirFirstDays) {
    // Course 101's sessions begin today and in 4 days; the high season ends in 3 days.
    Local("UPDATE Master SET ListinoCorsixStagionalita = -1;"
          "INSERT INTO t_Stagionalita (IDStagionalita, Stagionalita) VALUES (1, 'Alta'), (2, 'Bassa');"
          "INSERT INTO t_Periodi (IDPeriodo, IdStagionalita, Dal, Al) VALUES"
          " (1, 1, date('now', '-30 day'), date('now', '+3 day')), (2, 2, date('now', '+4 day'), date('now', '+60 day'));"
          "INSERT INTO SC_Listino (IdGiorno, Idstagionalita, IdTipoDiCorso, IdAgenzia, Prezzo) VALUES"
          " (1, 1, 10, -1, 120), (2, 1, 10, -1, 230), (3, 1, 10, -1, 330),"
          " (1, 2, 10, -1, 80), (2, 2, 10, -1, 150), (3, 2, 10, -1, 210);");
    // With the Master flag set to -1, prices come from the seasonal rows inserted above. The
    // session starting today falls in period 1 (high), and the one starting in 4 days in period 2
    // (low).
    EXPECT_EQ(Run({"C101"}), 0);
    SqliteConnection cloud(dir / "cloud.sqlite");
    Recordset s = cloud.QueryNative("SELECT * FROM t_DisponibilitaCorso ORDER BY DataDal, IDAgenzia", true);
    ASSERT_EQ(s.RecordCount(), 4);
    // Rows in date then agency order. High season: 120 a day and 330 for 3 days, agency 2 10 %
    // less (108 and 297) with the school's list price 120. Low season: 80 and 210, agency 2 72 and
    // 189.
    struct Row {
        long agency;
        double list1, price1, price3;
    } expected[] = {{0, 120, 120, 330}, {2, 120, 108, 297}, {0, 80, 80, 210}, {2, 80, 72, 189}};
    // Each expected row is matched against the next recordset row, so the query's ORDER BY
    // matters.
    for (const Row& r : expected) {
        EXPECT_EQ(s["IDAgenzia"].toLong(), r.agency);
        EXPECT_EQ(s["Prz1ggListino"].toDouble(), r.list1);
        EXPECT_EQ(s["Prz1gg"].toDouble(), r.price1);
        EXPECT_EQ(s["Prz3gg"].toDouble(), r.price3);
        s.MoveNext();
    }
}

TEST_P(PublicationRun, ContinuousCourseEndsTheSessionBeforeAForcedFirstDay) {
    // Course 103's days are cut into two sessions at the first day forced 4 days ahead; the exit
    // status is not checked here.
    Run({"C103"});
    SqliteConnection cloud(dir / "cloud.sqlite");
    long web = cloud.QueryNative("SELECT ID FROM t_corsi WHERE Idcorso = 103", true)["ID"].toLong();
    Recordset s = cloud.QueryNative("SELECT DataDal, DataAl FROM t_DisponibilitaCorso WHERE IDCorso = " +
                                        std::to_string(web) + " AND IDAgenzia = 0 ORDER BY DataDal",
                                    true);
    ASSERT_EQ(s.RecordCount(), 2);
    // The cloud stores dates as YYYYMMDD text, so the expected days are formatted the same way.
    auto ymd = [](double d) { return FormatPattern(Variant::Date(d), "YYYYMMDD"); };
    // The first session runs from today to today + 3, the day before the forced first day; the
    // second runs from today + 4 to today + 9.
    EXPECT_EQ(s["DataDal"].toText(), ymd(Today()));
    EXPECT_EQ(s["DataAl"].toText(), ymd(Today() + 3));
    s.MoveNext();
    EXPECT_EQ(s["DataDal"].toText(), ymd(Today() + 4));
    EXPECT_EQ(s["DataAl"].toText(), ymd(Today() + 9));
}

TEST_P(PublicationRun, FirstDayMarksAreWrittenBackToTheLocalDatabase) {
    // Every day of course 105 is marked as a first day beforehand, so the check shows the run
    // clearing marks and not only setting them.
    Local("UPDATE t_RigheCorso SET PrimoGiornoWeb = -1 WHERE IDCorso = 105;");
    Run({"C105"});
    SqliteConnection local(dir / "school.db");
    Recordset rs = local.QueryNative("SELECT PrimoGiornoWeb FROM t_RigheCorso WHERE IDCorso = 105 ORDER BY Data", true);
    // 7 days by date: only the earliest keeps the mark once it is written back into the local
    // database.
    ASSERT_EQ(rs.RecordCount(), 7);
    EXPECT_TRUE(rs["PrimoGiornoWeb"].toBool());
    for (rs.MoveNext(); !rs.IsEOF(); rs.MoveNext()) EXPECT_FALSE(rs["PrimoGiornoWeb"].toBool());
}

TEST_P(PublicationRun, OneCourseOnly) {
    // A single-course run writes no SiteUpdate.txt and shows one success box; its last progress
    // line names the course as added.
    EXPECT_EQ(Run({"C101"}), 0);
    EXPECT_EQ(Count("t_corsi"), 1);
    EXPECT_FALSE(Exists("SiteUpdate.txt"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Aggiornamento Shop-On Line eseguito con successo !");
    EXPECT_EQ(ui.boxes[0].title, "OK !");
    EXPECT_EQ(ui.progress.back().rfind("Aggiunto il Corso :Tre giorni sulla neve", 0), 0u);
    // A second run updates the course in place.
    RecordingFrontEnd second;
    EXPECT_EQ(Main({"C101"}, dir.path().string(), second), 0);
    EXPECT_EQ(Count("t_corsi"), 1);
    // The progress must include the update line for the same course.
    EXPECT_NE(std::find(second.progress.begin(), second.progress.end(), "Aggiornato il Corso :Tre giorni sulla neve"),
              second.progress.end());
    EXPECT_EQ(Count("t_DisponibilitaCorso", "IDAgenzia = 0"), 2);  // the old sessions were cleared
}

TEST_P(PublicationRun, SettingsOnlyReportsSuccessAndPublishesNoCourse) {
    EXPECT_EQ(Run({"I"}), 0);
    EXPECT_EQ(Count("t_corsi"), 0);
    EXPECT_EQ(test::ReadFile(dir / "SiteUpdate.txt"), "done\r\n");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].icon, MsgIcon::Information);
}

TEST_P(PublicationRun, MissingListWithMessagesShowsTheFailureBox) {
    // With messages on, a missing list is shown in a box and not written to SiteUpdateErr.txt.
    EXPECT_EQ(Run({"C102"}), 1);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              "ATTENZIONE !\r\nAggiornamento del corso nello Shop-On-Line fallito : Controllare i Periodi ed il listino del "
              "corso !");
    EXPECT_EQ(ui.boxes[0].title, "Attenzione !");
    EXPECT_FALSE(Exists("SiteUpdateErr.txt"));
}

TEST_P(PublicationRun, RowsTheCloudRefusesAreShownAsOmissionsAndWrittenToTheFile) {
    // The trigger aborts every day-row insert in the cloud, so each of course 101's days is
    // refused with the trigger's message.
    Cloud("CREATE TRIGGER refuse_days BEFORE INSERT ON t_RigheCorso BEGIN SELECT RAISE(ABORT, 'no days here'); END;");
    EXPECT_EQ(Run({"C101"}), 1);
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The box begins with the omission notice and the count of refused rows; only that prefix is
    // checked.
    EXPECT_EQ(ui.boxes[0].text.rfind("ATTENZIONE !\r\nAggiornamento Shop-On Line eseguito con omissioni : vedere "
                                     "SiteUpdateErr.txt\r\nRighe non pubblicate (",
                                     0),
              0u)
        << ui.boxes[0].text;
    EXPECT_EQ(ui.boxes[0].icon, MsgIcon::Exclamation);
    const std::string file = test::ReadFile(dir / "SiteUpdateErr.txt");
    EXPECT_NE(file.find("t_RigheCorso"), std::string::npos) << file;
    EXPECT_NE(file.find("no days here"), std::string::npos) << file;
    // No day row got in, yet sessions did: refused rows do not stop the course's other rows.
    EXPECT_EQ(Count("t_RigheCorso"), 0);
    EXPECT_GT(Count("t_DisponibilitaCorso"), 0);  // the course's other rows arrived
}

TEST_P(PublicationRun, UnattendedRunShowsNothingAndWritesTheErrorFile) {
    // A stale error file is put in first. The unattended run deletes it and, having nothing to
    // report, does not write it again.
    test::WriteFile(dir / "SiteUpdateErr.txt", "old");
    EXPECT_EQ(Run({"XC101"}), 0);
    EXPECT_TRUE(ui.boxes.empty());
    // The unattended run sets the recorder's collapsed state and shows no box.
    EXPECT_TRUE(ui.collapsed);
    EXPECT_FALSE(Exists("SiteUpdateErr.txt"));  // deleted, and nothing to write
    // XC102 then fails on the missing list and, with no box to show it, writes it to the file.
    EXPECT_EQ(Run({"XC102"}), 1);
    EXPECT_NE(test::ReadFile(dir / "SiteUpdateErr.txt").find("Listino Mancante"), std::string::npos);
}

TEST_P(PublicationRun, RefusedStarts) {
    // R ends at once with status 0, shows nothing and leaves the school unmarked.
    EXPECT_EQ(Run({"R"}), 0);
    EXPECT_EQ(InAggiornamento(), "0");
    EXPECT_TRUE(ui.boxes.empty());

    // A transaction row for school 7 refuses the start with status 4. The box gives the message,
    // the cloud file and the reason, separated by CR alone, and no course is published.
    Cloud("INSERT INTO t_TransazioniInCorso (Idscuola) VALUES (7);");
    EXPECT_EQ(Run(), 4);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Transazione In corso - Pubblicazione corsi interrotta. Riprovare fra qualche minuto....\r"
                                "Database WEB: file " + (dir / "cloud.sqlite").string() +
                                    "\rt_TransazioniInCorso holds a payment of school 7");
    EXPECT_EQ(Count("t_corsi"), 0);

    // With the transaction gone, renaming the cloud school makes the local code TEST unknown:
    // status 3 and a critical box.
    Cloud("DELETE FROM t_TransazioniInCorso; UPDATE t_Scuole SET codiceScuola = 'ALTRA' WHERE Id = 7;");
    ui.boxes.clear();
    EXPECT_EQ(Run(), 3);
    ASSERT_EQ(ui.boxes.size(), 1u);
    // The specified message, then where the cloud database is and why the school is not there.
    EXPECT_EQ(ui.boxes[0].text, "Connessione al server mancante......Pubblicazione non possibile !\rDatabase WEB: file " +
                                    (dir / "cloud.sqlite").string() + "\rno school with code 'TEST' in t_Scuole");
    EXPECT_EQ(ui.boxes[0].icon, MsgIcon::Critical);

    ui.boxes.clear();
    EXPECT_EQ(Run({"XC"}), 3);  // the same, silently
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_P(PublicationRun, LocalDatabaseMissingOrNotConfigured) {
    // Without the local file, the file backend reports its own fixed wording. Through the ODBC
    // driver only the text up to the reason is fixed, since the driver words the rest.
    std::filesystem::remove(dir / "school.db");
    EXPECT_EQ(Run(), 2);
    ASSERT_EQ(ui.boxes.size(), 1u);
    const std::string head = "Errore critico di apertura DATABASE - Database spento o non esistente o non ancora configurato !\r";
    if (GetParam() == test::LocalBackend::File)
        EXPECT_EQ(ui.boxes[0].text, head + "Cannot open database '" + (dir / "school.db").string() + "': no such file");
    else  // the driver's reason, after where the database is
        EXPECT_EQ(ui.boxes[0].text.rfind(head + "Cannot open the local database '" + LocalTarget() + "': ", 0), 0u)
            << ui.boxes[0].text;
    // Opening must not have created an empty file in its place.
    EXPECT_FALSE(Exists("school.db"));
    // A settings file without [DataBase]: the blank Nome is reported with the file's path.
    test::WriteFile(dir / "TVDataServer.ini", "[TarveloWeb]\nNome=cloud.sqlite\n");
    ui.boxes.clear();
    EXPECT_EQ(Run(), 2);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Attenzione il file di inizializzazione del DataBase non è stato trovato!\r"
                                "[DataBase] Nome is blank in '" + (dir / "TVDataServer.ini").string() + "'");
    // With no settings file at all, the reason names the file and says that it does not exist.
    std::filesystem::remove(dir / "TVDataServer.ini");
    ui.boxes.clear();
    EXPECT_EQ(Run(), 2);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_NE(ui.boxes[0].text.find("Cannot read '" + (dir / "TVDataServer.ini").string() + "': no such file"),
              std::string::npos) << ui.boxes[0].text;
}

TEST_P(PublicationRun, AnErrorThatStopsTheCycleIsReportedAndTheSchoolUnmarked) {
    Cloud("DROP TABLE t_Livelli;");  // the levels cannot be cleared
    // Dropping a table the cycle clears stops it: status 5, the school unmarked again, and one
    // stop message naming the table, also written to the error file.
    EXPECT_EQ(Run(), 5);
    EXPECT_EQ(InAggiornamento(), "0");
    ASSERT_EQ(ui.stops.size(), 1u);
    EXPECT_NE(ui.stops[0].find("Pubblicazione interrotta per un errore : "), std::string::npos);
    EXPECT_NE(ui.stops[0].find("t_livelli"), std::string::npos) << ui.stops[0];
    EXPECT_NE(test::ReadFile(dir / "SiteUpdateErr.txt").find("Pubblicazione interrotta"), std::string::npos);
    ASSERT_EQ(ui.boxes.size(), 1u);  // messages are on in a full publication
    EXPECT_EQ(ui.boxes[0].icon, MsgIcon::Critical);
}

TEST_P(PublicationRun, TwoIdentitiesPublishTheClubCoursesInTheSecondCycle) {
    // The alternative code is stored with spaces around it and still matches the cloud's CLUB, so
    // the run trims it.
    Local("UPDATE Master4 SET codiceScuolaAlt = ' CLUB ';"
          "INSERT INTO MasterSC (Id, codiceScuolaWEB) VALUES (1, 'CLUB'); INSERT INTO Master4SC (Id) VALUES (1);");
    // Status 1 comes from course 102 in the first cycle. School 7 gets 5 courses and school 8 only
    // the club's course 106, whereas with one identity school 7 gets all 6.
    EXPECT_EQ(Run({"C"}), 1);
    EXPECT_EQ(Count("t_corsi", "IdScuola = 7"), 5);
    EXPECT_EQ(Count("t_corsi", "IdScuola = 8 AND Idcorso = 106"), 1);
    EXPECT_EQ(Count("t_corsi", "IdScuola = 8"), 1);
    EXPECT_EQ(ui.cycleCaptions, (std::vector<std::string>{"Pubblicazione WEB in Corso.....CICLO 1",
                                                          "Pubblicazione WEB in Corso.....CICLO 2"}));
    // The recorder keeps the last school shown, the club of cycle 2.
    EXPECT_EQ(ui.schoolCode, "CLUB");
    EXPECT_EQ(InAggiornamento(8), "0");
}

TEST_P(PublicationRun, SecondIdentityUnknownStopsAfterTheFirstCycle) {
    // The cloud does not know this alternative code. The first cycle publishes course 101, then
    // the second cannot connect, and the run ends with status 3 and a box naming the club.
    Local("UPDATE Master4 SET codiceScuolaAlt = 'NESSUNO';");
    EXPECT_EQ(Run({"C101"}), 3);
    EXPECT_EQ(Count("t_corsi", "IdScuola = 7"), 1);  // what the first cycle published stays
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              "Connessione al server per Pubblicazione SCI CLUB mancante......Pubblicazione non possibile !");
}

// The price grid and its pieces, on the same school.
class PriceGrid : public PublicationRun {
protected:
    // Builds the pieces a run uses, without Main: a RunContext over the folder and recorder, the
    // root CTarvelo, and the price grid over the root's local database with this fixture's rsCorsi
    // and errors.
    void SetUp() override {
        PublicationRun::SetUp();
        context = std::make_unique<RunContext>(dir.path(), ui);
        root = std::make_unique<CTarvelo>(*context);
        // ASSERT ends the test here, before the grid is built on a root that did not initialize.
        ASSERT_TRUE(root->Initialize());
        form = std::make_unique<SessionPriceGrid>(root->TVDB(), ui, rsCorsi, errors);
    }
    void Course(int32_t id) {
        // Reassigns the rsCorsi member the grid was built with: one course, with its description
        // as DescrizioneCorso, then moves to that row.
        rsCorsi = root->TVDB().DS().OpenRecordset("SELECT t_Corsi.*, Descrizione AS DescrizioneCorso FROM t_Corsi WHERE IdCorso = " +
                                                      std::to_string(id),
                                                  true);
        rsCorsi.MoveFirst();
    }
    std::unique_ptr<RunContext> context;
    std::unique_ptr<CTarvelo> root;
    Recordset rsCorsi;
    MissingPrices errors;
    // Declared last, so it is destroyed first, before the rsCorsi and errors passed to its
    // constructor.
    std::unique_ptr<SessionPriceGrid> form;
};

TEST_P(PriceGrid, ThreeDayCourseWithAThreeDayList) {
    Course(101);
    // PreparaSessioni comes before any session is added. AggiungiSessione then prices one session
    // from today to today + 2 for each agency that has a list or a discount.
    form->PreparaSessioni();
    form->AggiungiSessione(101, 55, Today(), Today() + 2, "Piazzale", "https://m", "Collettivo tre giorni", 3, 0);
    Recordset& s = form->rsSessioni();
    ASSERT_EQ(s.RecordCount(), 2);  // the school and agency 2; agency 1 has no list and no discount
    s.MoveFirst();
    EXPECT_EQ(s["IdcorsoWeb"].toLong(), 55);
    EXPECT_EQ(s["IDAgenzia"].toLong(), 0);
    // The school's 3-day list price; a 3-day session has neither a 4-day price nor one for 40
    // days.
    EXPECT_EQ(s["Lis3gg"].toDouble(), 270);
    EXPECT_EQ(s["Prz4gg"].toDouble(), 0);
    EXPECT_EQ(s["Lis40gg"].toDouble(), 0);
    s.MoveNext();
    EXPECT_EQ(s["IDAgenzia"].toLong(), 2);
    EXPECT_EQ(s["Lis2gg"].toDouble(), 190);  // the list price is always the school's
    // 171 is the school's 190 less agency 2's 10 %.
    EXPECT_EQ(s["Prz2gg"].toDouble(), 171);
    EXPECT_EQ(form->NumeroErrori(), 0);
}

TEST_P(PriceGrid, NoFixedNumberOfDaysIsCheckedOverFortyDays) {
    Course(103);
    form->PreparaSessioni();
    // Course 103 has no fixed day count (0), so every count up to 40 is looked up; with all of
    // them present there are two rows and no error.
    form->AggiungiSessione(103, 9, Today(), Today() + 9, "", "", "Corso stagionale", 0, 0);
    EXPECT_EQ(form->rsSessioni().RecordCount(), 2);
    EXPECT_EQ(form->NumeroErrori(), 0);
    // Removing only the 40-day price leaves one error and no session rows at all.
    Local("DELETE FROM SC_Listino WHERE IdTipoDiCorso = 30 AND IdGiorno = 40;");
    form->PreparaSessioni();
    form->AggiungiSessione(103, 9, Today(), Today() + 9, "", "", "Corso stagionale", 0, 0);
    EXPECT_EQ(form->rsSessioni().RecordCount(), 0);
    EXPECT_EQ(form->NumeroErrori(), 1);  // only the 40-day count is missing
}

TEST_P(PriceGrid, ErrorTextStopsGrowingAfterThirtyEntries) {
    Course(102);
    form->PreparaSessioni();
    for (int i = 0; i < 11; ++i)  // 3 missing day counts each: 33 entries
        form->AggiungiSessione(102, 1, Today(), Today() + 2, "", "", "Senza listino", 3, 0);
    EXPECT_EQ(form->NumeroErrori(), 33);
    // The text keeps entries only up to 30; counting the CR LF dash openings shows where it
    // stopped.
    const std::string& t = form->TestoErrori();
    size_t entries = 0;
    for (size_t p = t.find("\r\n- "); p != std::string::npos; p = t.find("\r\n- ", p + 1)) ++entries;
    EXPECT_EQ(entries, 30u);
    // Nothing but the 25-character notice follows the end of the last entry.
    EXPECT_EQ(t.size() - t.rfind("prezzo nullo") - std::string("prezzo nullo").size(),
              std::string("SEGUONO ALTRI ERRORI.....").size());  // appended once, without a line break
    EXPECT_EQ(t.substr(t.size() - 25), "SEGUONO ALTRI ERRORI.....");
}

TEST_P(PriceGrid, OnlineAmount) {
    struct Case {
        const char* tipoPagamento;
        const char* tipoAcconto;
        double expected;
    } cases[] = {
        {"1", "1", 30},     // 30 % of 99.5 = 29.85, rounded
        {"0", "1", 99.5},   // paid in full online
        {"1", "0", 15},     // fixed deposit
        {"1", "NULL", 30},  // a missing deposit kind counts as not fixed
    };
    // Each case rewrites course 101's payment fields with PercAcconto 30 and ValoreAcconto 15. It
    // then reloads the course so the grid reads the new values; TipoPagamentoWeb 0 means the whole
    // price is paid online.
    for (const auto& c : cases) {
        Local(std::string("UPDATE t_Corsi SET TipoPagamentoWeb = ") + c.tipoPagamento + ", TipoAcconto = " + c.tipoAcconto +
              ", PercAcconto = 30, ValoreAcconto = 15 WHERE IdCorso = 101;");
        Course(101);
        EXPECT_EQ(form->AccontoOnline(101, 99.5), c.expected) << c.tipoPagamento << "/" << c.tipoAcconto;
    }
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// Session-sold courses whose days from today on hold no first day: the start is the last
// first day of the last 150 days, and without one nothing is published.
TEST_P(PublicationRun, SessionStartLooksBackAtMostOneHundredFiftyDays) {
    // Two session-sold courses with 3-day sessions and no fixed length. 107's days run from 10
    // days ago to 5 days ahead (16 days), 108's from 200 days ago to 5 days ahead (206 days); the
    // recursive CTE yields one offset per day.
    Local("INSERT INTO t_Corsi (IdCorso, IDTipoDiCorso, Codice, Descrizione, NrGiorni, GiorniSessione, Ordine, AttivoSuWeb,"
          " TitoloWebLang1, TipoPagamentoWeb, TipoVenditaWEB) VALUES"
          " (107, 30, 0, 'Iniziato da poco', 0, 3, 7, -1, 'Da poco', 0, 0),"
          " (108, 30, 0, 'Iniziato da tanto', 0, 3, 8, -1, 'Da tanto', 0, 0);"
          "WITH RECURSIVE n(d) AS (SELECT -10 UNION ALL SELECT d + 1 FROM n WHERE d < 5)"
          " INSERT INTO t_RigheCorso (IDCorso, Data, Dalle, Alle, IdZona, InWeb, AP)"
          " SELECT 107, date('now', d || ' day'), '09:00:00', '11:00:00', 1, -1, 'A' FROM n;"
          "WITH RECURSIVE n(d) AS (SELECT -200 UNION ALL SELECT d + 1 FROM n WHERE d < 5)"
          " INSERT INTO t_RigheCorso (IDCorso, Data, Dalle, Alle, IdZona, InWeb, AP)"
          " SELECT 108, date('now', d || ' day'), '09:00:00', '11:00:00', 1, -1, 'A' FROM n;");
    // Course 107's earliest day is inside the 150-day window, so one session covers its whole
    // span.
    EXPECT_EQ(Run({"C107"}), 0);
    auto ymd = [](double d) { return FormatPattern(Variant::Date(d), "YYYYMMDD"); };
    SqliteConnection cloud(dir / "cloud.sqlite");
    Recordset s = cloud.QueryNative("SELECT DataDal, DataAl FROM t_DisponibilitaCorso WHERE IDAgenzia = 0", true);
    ASSERT_EQ(s.RecordCount(), 1);
    EXPECT_EQ(s["DataDal"].toText(), ymd(Today() - 10));  // the course's first day, 10 days ago
    EXPECT_EQ(s["DataAl"].toText(), ymd(Today() + 5));
    // Course 108 still gets a t_corsi row, but its only first day lies outside the window, so it
    // gets neither sessions nor days.
    EXPECT_EQ(Run({"C108"}), 0);
    std::string web108 = std::to_string(
        SqliteConnection(dir / "cloud.sqlite").QueryNative("SELECT ID FROM t_corsi WHERE Idcorso = 108", true)["ID"].toLong());
    EXPECT_EQ(Count("t_DisponibilitaCorso", "IDCorso = " + web108), 0);  // its only first day is 200 days old
    EXPECT_EQ(Count("t_RigheCorso", "IDCorso = " + web108), 0);          // no session: no days either
    EXPECT_EQ(Count("t_DisponibilitaCorso"), 2);                         // course 107's sessions stay
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// C with a course that the run does not publish: the final message says so, and whether the
// course was taken off the web (it had been published) or was not found at all.
TEST_P(PublicationRun, ACourseThatIsNoWebCourseIsNamedInTheFinalMessage) {
    const std::string success = "Aggiornamento Shop-On Line eseguito con successo !";
    // A course id with no web course: the success text is followed, after a CR, by a line saying
    // that none was published.
    EXPECT_EQ(Run({"C999"}), 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, success + "\rIl corso 999 non è tra i corsi web della scuola: nessun corso pubblicato.");

    ui.boxes.clear();
    EXPECT_EQ(Run({"C101"}), 0);  // a web course: published, nothing added
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, success);
    EXPECT_GT(Count("t_DisponibilitaCorso"), 0);

    // Taking course 101 off the web after it was published: the next run removes its sessions and
    // days and says so.
    Local("UPDATE t_Corsi SET AttivoSuWeb = 0 WHERE IdCorso = 101;");
    ui.boxes.clear();
    EXPECT_EQ(Run({"C101"}), 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              success + "\rIl corso 101 non è più un corso web della scuola: tolte dal sito le sue sessioni e i suoi giorni.");
    EXPECT_EQ(Count("t_DisponibilitaCorso"), 0);
    EXPECT_EQ(Count("t_RigheCorso"), 0);

    EXPECT_EQ(Run({"XC999"}), 0);  // no message unattended: the run log has it
    std::string log = test::ReadFile(dir / "TarveloWEB.log");
    // The log records the command line just before the local database, then the message the box
    // would have shown.
    EXPECT_NE(log.find("Riga di comando: XC999\nDatabase locale: "), std::string::npos) << log;
    EXPECT_NE(log.find("Messaggio: Il corso 999 non è tra i corsi web della scuola"), std::string::npos) << log;
}

// One block per run in TarveloWEB.log: what ran, where, what went wrong, how it ended.
TEST_P(PublicationRun, RunLogKeepsOneBlockPerRun) {
    // A full run ending with 1, then a settings run stopped by the dropped table with 5, give two
    // blocks.
    EXPECT_EQ(Run(), 1);
    Cloud("DROP TABLE t_Livelli;");
    EXPECT_EQ(Run({"I"}), 5);
    std::string log = test::ReadFile(dir / "TarveloWEB.log");
    // The version in each opening line is built from the TW_VERSION_* macros.
    const std::string version = std::to_string(TW_VERSION_MAJOR) + "." + std::to_string(TW_VERSION_MINOR) + "." +
                                std::to_string(TW_VERSION_PATCH);
    // In this order: two blocks, each opened and closed once.
    std::vector<std::string> expected = {
        " inizio, tarveloweb " + version + "\nRiga di comando: (vuota)\nDatabase locale: " + LocalTarget() +
            "\nDatabase WEB: file " + (dir / "cloud.sqlite").string() + "\n",
        " fine dopo ",
        " s, stato di uscita 1: pubblicato con omissioni: listini di corsi mancanti, righe rifiutate, testi ridotti o "
        "testi corretti (vedi SiteUpdateErr.txt)\n",
        " inizio, tarveloweb " + version + "\nRiga di comando: I\n",
        "Errore: Pubblicazione interrotta per un errore : ",
        "t_livelli",
        " s, stato di uscita 5: interrotto da un errore\n",
    };
    // Each piece is searched from the end of the previous match, so the pieces must appear in this
    // order, though other text may sit between them.
    size_t at = 0;
    for (const auto& piece : expected) {
        size_t found = log.find(piece, at);
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << piece << "\n--- log:\n" << log;
        at = found + piece.size();
    }
    // A marker line opens each block and another closes it. The markers after a newline, plus one
    // at the very start of the log, give 4 for two blocks.
    size_t markers = 0;
    for (size_t p = log.find("\n===="); p != std::string::npos; p = log.find("\n====", p + 1)) ++markers;
    EXPECT_EQ(markers + (log.rfind("====", 0) == 0 ? 1 : 0), 4u) << log;
    // The last block ends with a newline.
    EXPECT_EQ(log.back(), '\n');
}

TEST_P(PublicationRun, RunLogIsRotatedAtAboutOneMegabyteKeepingOneOldFile) {
    const auto file = dir / RunLog::kFileName;
    // The rotated copy is the log's name with .1 appended.
    const auto old = dir / (std::string(RunLog::kFileName) + ".1");
    std::string full;
    while (full.size() < RunLog::kRotateBytes) full += "a line of an earlier run\n";
    // The log is at least kRotateBytes long before the run, so the run rotates it: the full log
    // replaces the .1 file and a new log starts.
    test::WriteFile(file, full);
    test::WriteFile(old, "the oldest runs\n");
    EXPECT_EQ(Run({"R"}), 0);
    EXPECT_EQ(test::ReadFile(old), full);  // the full log became the old one, the oldest is gone
    std::string log = test::ReadFile(file);
    EXPECT_EQ(log.rfind("==== ", 0), 0u) << log;
    EXPECT_NE(log.find("Riga di comando: R\n"), std::string::npos);
    // The fresh log holds this run's block only, under 1000 bytes.
    EXPECT_LT(log.size(), 1000u);
    EXPECT_EQ(Run({"R"}), 0);  // far below the limit: appended
    EXPECT_GT(test::ReadFile(file).size(), log.size());
    EXPECT_EQ(test::ReadFile(old), full);
}

// Every PublicationRun and PriceGrid test runs once for each local backend.
INSTANTIATE_LOCAL_BACKENDS(PublicationRun);
INSTANTIATE_LOCAL_BACKENDS(PriceGrid);

}  // namespace
}  // namespace tw
