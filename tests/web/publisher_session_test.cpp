// The web publisher's session, clearing and course-lookup operations, run against the three
// cloud engines over the rows of tests/fixtures/cloud_schools_to_clear.sql.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CloudFixture.h"
#include "platform/Error.h"
#include "publication/CTarveloDB.h"
#include "publication/RunContext.h"
#include "web/CDBQueryAzure.h"

namespace tw::test {
namespace {

// Fixture run once per cloud engine: each test gets a fresh cloud database loaded from the
// clearing fixture, a settings file pointing at it, and a publisher connection initialised from
// those settings.
class PublisherTest : public ::testing::TestWithParam<CloudEngine> {
protected:
    // The order matters: the settings file must exist and the database name must be in the context
    // before CTarveloDB is built and Initialize reads them. The ASSERT stops the test here if the
    // connection cannot be opened.
    void SetUp() override {
        cloud_ = std::make_unique<CloudDatabase>(GetParam(), dir_.path());
        cloud_->RunScript(SourceFile("tests/fixtures/cloud_schools_to_clear.sql"));
        cloud_->WriteSettingsFile(dir_.path());
        context_.webDatabaseName = cloud_->Settings().databaseName;
        tvdb_ = std::make_unique<CTarveloDB>(context_);
        ASSERT_TRUE(Web().Initialize());
    }

    CDBQueryAzure& Web() { return tvdb_->DBQueryAzure(); }
    CloudDatabase& Cloud() { return *cloud_; }

    TempDir dir_;
    SilentView view_;
    // Members are built in declaration order, so dir_ and view_ already exist when context_ is
    // built from them.
    RunContext context_{dir_.path(), view_};
    std::unique_ptr<CloudDatabase> cloud_;
    std::unique_ptr<CTarveloDB> tvdb_;  // released first: its connection goes before the database
};

// One instantiation per engine in kAllEngines, with EngineName giving each one a readable test
// name.
INSTANTIATE_TEST_SUITE_P(Engines, PublisherTest, ::testing::ValuesIn(kAllEngines),
                         [](const auto& info) { return EngineName(info.param); });

// idScuola returns 0 when no school has the code, the empty code included, and takes the code as
// plain data rather than as SQL text.
TEST_P(PublisherTest, IdScuolaFindsTheSchoolByItsCodeOnly) {
    struct Case {
        std::string code;
        int32_t id;
    };
    const std::vector<Case> cases = {
        {"NESSUNA", 0},       // no row
        {"DEMO", 1},          // one row
        {"DOPPIA", 5},        // two rows: the first one
        {"dell'Orso", 3},     // an apostrophe arrives intact
        {"X' OR '1'='1", 4},  // found as the literal code it is
        {"Z' OR '1'='1", 0},  // would match every school if it reached the SQL
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Web().idScuola(c.code), c.id);
    }
}

// A school with a payment in progress must not be published, so TransazioneIncorso answers true
// both when rows exist and when it cannot run its query.
TEST_P(PublisherTest, TransazioneIncorsoSeesPaymentsAndRefusesWhenItCannotTell) {
    EXPECT_FALSE(Web().TransazioneIncorso(1));  // no row
    EXPECT_TRUE(Web().TransazioneIncorso(2));   // two rows
    // Dropping the table makes every later query on it fail, which turns school 1's false answer
    // into true.
    Cloud().Exec("DROP TABLE t_TransazioniInCorso");
    EXPECT_TRUE(Web().TransazioneIncorso(1));  // the query fails
}

// Six schools start with the flag at 0. The two middle counts show that OccupaScuola sets it on Id
// 1 alone, and the last count shows all six back at 0 after LiberaScuola.
TEST_P(PublisherTest, LockThenUnlockLeavesTheFlagAtZeroAndTouchesOneSchool) {
    Web().OccupaScuola(1);
    EXPECT_EQ(Cloud().Count("t_Scuole", "InAggiornamento = 1 AND Id = 1"), 1);
    EXPECT_EQ(Cloud().Count("t_Scuole", "InAggiornamento = 1"), 1);
    Web().LiberaScuola(1);
    EXPECT_EQ(Cloud().Count("t_Scuole", "InAggiornamento = 0"), 6);
}

TEST_P(PublisherTest, ClearingBySchoolDeletesThatSchoolsRowsOnly) {
    struct Case {
        std::string table;
        std::string schoolColumn;
        // Each call returns a bool, except EliminaAgenzieMaestro, which returns a result whose
        // rowsAffected must be 2, the rows school 1 has in t_Agenti.
        std::function<bool(CDBQueryAzure&)> clear;
    };
    const std::vector<Case> cases = {
        {"t_corsi", "IdScuola", [](CDBQueryAzure& w) { return w.EliminaCorsiEsistenti("1"); }},
        {"t_UtentiWEB", "IDScuola", [](CDBQueryAzure& w) { return w.EliminaUtentiWEB("1"); }},
        {"t_Agenzie", "IDScuola", [](CDBQueryAzure& w) { return w.EliminaAgenzie("1"); }},
        {"t_Maestri", "IdScuola", [](CDBQueryAzure& w) { return w.EliminaMaestri("1"); }},
        {"t_Specialita", "IdScuola", [](CDBQueryAzure& w) { return w.EliminaSpecialita("1"); }},
        {"t_TipologieServiziAggiuntivi", "IdScuola", [](CDBQueryAzure& w) { return w.EliminaTipologieServiziAggiuntivi("1"); }},
        {"t_TipiBuono", "IdScuola", [](CDBQueryAzure& w) { return w.EliminaTipiBuono("1"); }},
        {"t_ServiziAggiuntivi", "IdScuola", [](CDBQueryAzure& w) { return w.EliminaListiniServiziAggiuntivi("1"); }},
        {"t_TipologieCorsiWEB", "IDScuola", [](CDBQueryAzure& w) { return w.EliminaTipologieCorsiWEB("1"); }},
        {"t_CorsiServizi", "IDScuola", [](CDBQueryAzure& w) { return w.EliminaCorsiServizi("1"); }},
        {"t_Agenti", "IdScuola", [](CDBQueryAzure& w) { return w.EliminaAgenzieMaestro(1).rowsAffected == 2; }},
        {"t_Livelli", "IdScuola", [](CDBQueryAzure& w) { return w.EliminaLivelli(1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // Precondition from the fixture: two rows for school 1 and one for school 2. The school
        // column keeps each table's own spelling, IdScuola or IDScuola.
        ASSERT_EQ(Cloud().Count(c.table, c.schoolColumn + " = 1"), 2);
        EXPECT_TRUE(c.clear(Web()));
        EXPECT_EQ(Cloud().Count(c.table, c.schoolColumn + " = 1"), 0);
        // School 2's single row must survive, which shows the filter held to school 1.
        EXPECT_EQ(Cloud().Count(c.table, c.schoolColumn + " = 2"), 1);
    }
}

// The local course number is first turned into the cloud row id of that course, as CorsoEsiste
// does, and rows are deleted by that id. Traced: 999 has no cloud row, so 4 stay; 153 maps to 3,
// so the row keyed 3 goes; 152 maps to 2, so both rows keyed 2 go and the one keyed 152 stays; 0
// clears the rest.
TEST_P(PublisherTest, CourseFilterUsesTheCloudIdOfTheCourse) {
    struct Op {
        std::string table;
        std::function<bool(CDBQueryAzure&, int32_t)> clear;
    };
    const std::vector<Op> ops = {
        {"t_DisponibilitaCorso", [](CDBQueryAzure& w, int32_t c) { return w.EliminaSessioniEsistenti("1", c); }},
        {"t_RigheCorso", [](CDBQueryAzure& w, int32_t c) { return w.EliminaRigheCorsoEsistenti("1", c); }},
    };
    // Applied in turn: school 1 starts with rows of cloud courses 2, 2, 3 and one keyed 152.
    struct Step {
        int32_t localCourse;
        long left;                 // rows of school 1 afterwards
        std::string leftCondition; // all of them satisfy it
    };
    const std::vector<Step> steps = {
        {999, 4, "IDCorso IN (2, 3, 152)"},  // not in the cloud: nothing goes
        {153, 3, "IDCorso IN (2, 152)"},     // cloud course 3
        {152, 1, "IDCorso = 152"},           // cloud course 2, not the rows keyed by the local number
        {0, 0, "1 = 1"},                     // every row of the school
    };
    for (const auto& op : ops) {
        SCOPED_TRACE(op.table);
        for (const auto& step : steps) {
            SCOPED_TRACE("course " + std::to_string(step.localCourse));
            EXPECT_TRUE(op.clear(Web(), step.localCourse));
            EXPECT_EQ(Cloud().Count(op.table, "IDScuola = 1"), step.left);
            EXPECT_EQ(Cloud().Count(op.table, "IDScuola = 1 AND " + step.leftCondition), step.left);
            // School 2's two rows stay through every step of both tables.
            EXPECT_EQ(Cloud().Count(op.table, "IDScuola = 2"), 2);
        }
    }
}

// A negative course number acts like 0: no lookup is made and the whole school is cleared.
TEST_P(PublisherTest, NegativeCourseIdClearsTheWholeSchool) {
    EXPECT_TRUE(Web().EliminaSessioniEsistenti("1", -1));
    EXPECT_EQ(Cloud().Count("t_DisponibilitaCorso", "IDScuola = 1"), 0);
    EXPECT_EQ(Cloud().Count("t_DisponibilitaCorso", "IDScuola = 2"), 2);
}

// t_lingue starts with 6 rows. The injection-looking codes and the apostrophe must reach the SQL
// as quoted text: the Z code matches no school, and the X code removes only its own row.
TEST_P(PublisherTest, ClearingBySchoolCodeTakesTheCodeLiterally) {
    struct Op {
        std::string table;
        std::function<bool(CDBQueryAzure&, const std::string&)> clear;
    };
    const std::vector<Op> ops = {
        {"t_lingue", [](CDBQueryAzure& w, const std::string& code) { return w.EliminaLingueEsistenti(code); }},
    };
    for (const auto& op : ops) {
        SCOPED_TRACE(op.table);
        ASSERT_EQ(Cloud().Count(op.table), 6);
        EXPECT_TRUE(op.clear(Web(), "Z' OR '1'='1"));  // no such school: nothing goes
        EXPECT_EQ(Cloud().Count(op.table), 6);
        EXPECT_TRUE(op.clear(Web(), "X' OR '1'='1"));  // exactly its own row
        EXPECT_EQ(Cloud().Count(op.table), 5);
        // Apostrophes are doubled inside the SQL literal, so this condition names the X code
        // exactly as it is stored.
        EXPECT_EQ(Cloud().Count(op.table, "CodiceScuola = 'X'' OR ''1''=''1'"), 0);
        EXPECT_TRUE(op.clear(Web(), "dell'Orso"));
        EXPECT_EQ(Cloud().Count(op.table, "CodiceScuola = 'dell''Orso'"), 0);
        // The other schools keep their rows: two for DEMO and one for ALTRA.
        EXPECT_EQ(Cloud().Count(op.table, "CodiceScuola = 'DEMO'"), 2);
        EXPECT_EQ(Cloud().Count(op.table, "CodiceScuola = 'ALTRA'"), 1);
    }
}

// 'demo' is another school than 'DEMO', though SQL Server's collation and SQLite's NOCASE
// columns compare the two codes equal (PostgreSQL does not).
TEST_P(PublisherTest, ACodeThatDiffersOnlyInCaseIsAnotherSchool) {
    // Adds a school 'demo', expected below as Id 7, with one language row, 'SE', so that the
    // deletes for DEMO and demo can be told apart.
    Cloud().RunStatements("INSERT INTO t_Scuole (codiceScuola, InAggiornamento) VALUES ('demo', 0);"
                          "INSERT INTO t_lingue (CodiceScuola, IDTarvelo, CodiceISO) VALUES ('demo', 1, 'SE');");
    EXPECT_EQ(Web().idScuola("DEMO"), 1);
    EXPECT_EQ(Web().idScuola("demo"), 7);  // the exact code, though DEMO comes first
    // No school with exactly this code: the first that the collation matches, as always.
    EXPECT_EQ(Web().idScuola("Demo"), GetParam() == CloudEngine::Postgres ? 0 : 1);
    ASSERT_EQ(Cloud().Count("t_lingue"), 7);
    // Of the 7 rows, DEMO's two go and leave 5, and demo's 'SE' row survives.
    EXPECT_TRUE(Web().EliminaLingueEsistenti("DEMO"));
    EXPECT_EQ(Cloud().Count("t_lingue"), 5);
    EXPECT_EQ(Cloud().Count("t_lingue", "CodiceISO = 'SE'"), 1);
    EXPECT_TRUE(Web().EliminaLingueEsistenti("demo"));
    EXPECT_EQ(Cloud().Count("t_lingue"), 4);
    EXPECT_EQ(Cloud().Count("t_lingue", "CodiceISO = 'SE'"), 0);
}

// CorsoEsiste returns the cloud row id of the school's course with that local number, or 0 when
// the course or the school has none.
TEST_P(PublisherTest, CorsoEsisteGivesTheCloudRowOfTheSchoolsCourse) {
    EXPECT_EQ(Web().CorsoEsiste("1", 152), 2);
    EXPECT_EQ(Web().CorsoEsiste("1", 153), 3);
    EXPECT_EQ(Web().CorsoEsiste("2", 152), 1);
    EXPECT_EQ(Web().CorsoEsiste("1", 999), 0);
    EXPECT_EQ(Web().CorsoEsiste("3", 152), 0);
}

// A failing DELETE surfaces as a DbError rather than a false return. The two calls after it show
// the same connection still answering.
TEST_P(PublisherTest, FailingClearingRaisesAndTheConnectionGoesOn) {
    Cloud().Exec("DROP TABLE t_Agenzie");
    EXPECT_THROW(Web().EliminaAgenzie("1"), DbError);
    // One failed statement leaves the connection usable for the next ones.
    EXPECT_EQ(Web().EliminaAgenzieMaestro(1).rowsAffected, 2);
    EXPECT_EQ(Web().idScuola("DEMO"), 1);
}

}  // namespace
}  // namespace tw::test

namespace tw::test {
namespace {

// The statements as the publisher words them, blanks included (numbers carry their blank).
TEST(PublisherStatements, AreWrittenAsTheShopExpectsThem) {
    // An embedded cloud is enough here: only the statement texts are checked, not what the server
    // does with them.
    TempDir dir;
    CloudDatabase cloud(CloudEngine::Embedded, dir.path());
    cloud.RunScript(SourceFile("tests/fixtures/cloud_schools_to_clear.sql"));
    SilentView view;
    RunContext context(dir.path(), view);
    CTarveloDB tvdb(context);
    std::vector<std::string> log;
    CDBQueryAzure& web = tvdb.DBQueryAzure();
    // The recording wrapper appends each statement text to log before passing it to the real web
    // database, so log must outlive web.
    web.Initialize(std::make_unique<RecordingWebDatabase>(CreateWebDatabase(cloud.Settings(), dir.path()), log),
                   cloud.Settings());

    // The lookup that each course-filtered delete issues before its DELETE. Its answer, cloud id
    // 2, then appears in the DELETE text.
    const std::string course152 = "SELECT * FROM t_Corsi WHERE t_Corsi.Idscuola = 1 AND t_Corsi.IdCorso =  152";
    struct Case {
        std::function<void(CDBQueryAzure&)> call;
        std::vector<std::string> statements;
    };
    // idScuola also selects Esatto, which is 1 only where the code matches under BINARY collation
    // too; this is what lets 'demo' find its own row ahead of 'DEMO'.
    const std::vector<Case> cases = {
        {[](CDBQueryAzure& w) { w.idScuola("dell'Orso"); },
         {"SELECT Id, CASE WHEN (t_Scuole.codiceScuola = 'dell''Orso' AND t_Scuole.codiceScuola = 'dell''Orso' COLLATE "
          "BINARY) THEN 1 ELSE 0 END AS Esatto FROM t_Scuole WHERE ((t_Scuole.codiceScuola) = 'dell''Orso')"}},
        {[](CDBQueryAzure& w) { w.TransazioneIncorso(2); },
         {"SELECT Id FROM t_TransazioniInCorso WHERE t_TransazioniInCorso.Idscuola =  2"}},
        {[](CDBQueryAzure& w) { w.OccupaScuola(1); }, {"UPDATE t_Scuole SET InAggiornamento='1' WHERE Id =  1"}},
        {[](CDBQueryAzure& w) { w.LiberaScuola(1); }, {"UPDATE t_Scuole SET InAggiornamento='0' WHERE Id =  1"}},
        {[](CDBQueryAzure& w) { w.CorsoEsiste("1", 152); }, {course152}},
        {[](CDBQueryAzure& w) { w.EliminaSessioniEsistenti("1", 152); },
         {course152,
          "DELETE From t_DisponibilitaCorso WHERE t_DisponibilitaCorso.IDscuola = 1 AND t_DisponibilitaCorso.IDCorso =  2"}},
        {[](CDBQueryAzure& w) { w.EliminaSessioniEsistenti("1", 0); },
         {"DELETE From t_DisponibilitaCorso WHERE t_DisponibilitaCorso.IDscuola = 1"}},
        {[](CDBQueryAzure& w) { w.EliminaRigheCorsoEsistenti("1", 152); },
         {course152, "DELETE From t_righeCorso WHERE t_righecorso.IDscuola = 1 AND t_righeCorso.IDCorso =  2"}},
        {[](CDBQueryAzure& w) { w.EliminaRigheCorsoEsistenti("1", 0); },
         {"DELETE From t_righeCorso WHERE t_righecorso.IDscuola = 1"}},
        {[](CDBQueryAzure& w) { w.EliminaCorsiEsistenti("1"); }, {"DELETE From t_Corsi WHERE t_Corsi.IDscuola = 1"}},
        {[](CDBQueryAzure& w) { w.EliminaUtentiWEB("1"); }, {"DELETE From t_UtentiWEB WHERE t_UtentiWEB.IDscuola = 1"}},
        {[](CDBQueryAzure& w) { w.EliminaAgenzie("1"); }, {"DELETE From t_Agenzie WHERE t_Agenzie.IDscuola = 1"}},
        {[](CDBQueryAzure& w) { w.EliminaMaestri("1"); }, {"DELETE From t_Maestri WHERE t_maestri.IDscuola = 1"}},
        {[](CDBQueryAzure& w) { w.EliminaSpecialita("1"); }, {"DELETE From t_Specialita WHERE t_Specialita.IDscuola = 1"}},
        {[](CDBQueryAzure& w) { w.EliminaTipologieServiziAggiuntivi("1"); },
         {"DELETE From t_TipologieServiziAggiuntivi WHERE t_TipologieServiziAggiuntivi.IDscuola = 1"}},
        {[](CDBQueryAzure& w) { w.EliminaTipiBuono("1"); }, {"DELETE From t_TipiBuono WHERE t_TipiBuono.IDscuola = 1"}},
        {[](CDBQueryAzure& w) { w.EliminaListiniServiziAggiuntivi("1"); },
         {"DELETE From t_ServiziAggiuntivi WHERE t_ServiziAggiuntivi.IDscuola = 1"}},
        {[](CDBQueryAzure& w) { w.EliminaTipologieCorsiWEB("1"); },
         {"DELETE From t_TipologieCorsiWEB WHERE t_TipologieCorsiWEB.IDscuola = 1"}},
        {[](CDBQueryAzure& w) { w.EliminaCorsiServizi("1"); },
         {"DELETE From t_CorsiServizi WHERE t_CorsiServizi.IDscuola = 1"}},
        {[](CDBQueryAzure& w) { w.EliminaLivelli(3); }, {"DELETE From t_livelli WHERE t_livelli.IdScuola =  3"}},
        {[](CDBQueryAzure& w) { w.EliminaLingueEsistenti("dell'Orso"); },
         {"DELETE From t_lingue WHERE (t_lingue.CodiceScuola = 'dell''Orso' AND t_lingue.CodiceScuola = 'dell''Orso' "
          "COLLATE BINARY)"}},
        {[](CDBQueryAzure& w) { w.EliminaAgenzieMaestro(1); }, {"DELETE From t_Agenti WHERE t_Agenti.IDscuola =  1"}},
    };
    // Clearing log before each call keeps only that call's statements, compared in order and word
    // for word.
    for (const auto& c : cases) {
        log.clear();
        c.call(web);
        EXPECT_EQ(log, c.statements);
    }
}

// With no Initialize there is no connection. The lookups answer values that stop publishing (no
// school, payment in progress, no course), while a clearing throws Error.
TEST(PublisherStatements, BeforeInitializeSessionsAnswerTheirSafeValuesAndClearingRaises) {
    TempDir dir;
    SilentView view;
    RunContext context(dir.path(), view);
    CTarveloDB tvdb(context);
    CDBQueryAzure& web = tvdb.DBQueryAzure();
    EXPECT_EQ(web.idScuola("DEMO"), 0);
    EXPECT_TRUE(web.TransazioneIncorso(1));
    EXPECT_EQ(web.CorsoEsiste("1", 152), 0);
    EXPECT_THROW(web.EliminaAgenzie("1"), Error);
}

}  // namespace
}  // namespace tw::test

namespace tw::test {
namespace {

// The run's second identity publishes into the same cloud database: it keeps the connection
// (a login costs round trips); another cloud database gets a connection of its own.
TEST_P(PublisherTest, TheSecondIdentityOnTheSameCloudKeepsTheConnection) {
    // The first query opens the link, so the later round-trip count covers the login.
    EXPECT_EQ(Web().idScuola("NESSUNA"), 0);
    EXPECT_EQ(Web().LastError(), "");
    const CloudWriter* first = &Web().Web();
    const long trips = Web().Web().RoundTrips();
    ASSERT_TRUE(Web().Initialize());
    // With unchanged settings, Initialize keeps the same CloudWriter object and makes no extra
    // trips.
    EXPECT_EQ(&Web().Web(), first);
    EXPECT_EQ(Web().Web().RoundTrips(), trips);  // no new login
    EXPECT_EQ(Web().idScuola("NESSUNA"), 0);
    EXPECT_EQ(Web().LastError(), "");

    // Appending TimeoutComando changes the settings, so the next Initialize builds a new writer
    // that carries a statement timeout of 17.
    std::ofstream(dir_.path() / "TVDataServer.ini", std::ios::app) << "TimeoutComando=17\n";
    ASSERT_TRUE(Web().Initialize());
    EXPECT_NE(&Web().Web(), first);
    EXPECT_EQ(Web().Settings().statementTimeout, 17);
}

}  // namespace
}  // namespace tw::test
