#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "config/CConfigurazione.h"
#include "localdb/CTarveloDS.h"
#include "platform/Date.h"
#include "platform/Error.h"
#include "publication/CTarveloDB.h"
#include "tests/support/LocalBackends.h"
#include "tests/support/TestSupport.h"

namespace tw {
namespace {

class Facade : public ::testing::TestWithParam<test::LocalBackend> {
protected:
    void SetUp() override {
        test::CreateDatabase(dir / "school.db", {"schema/local.sql"});
        test::WriteFile(dir / "TVDataServer.ini",
                        "[DataBase]\nNome=" + test::LocalNome(GetParam(), dir.path(), "school.db") + "\n");
        context.flags.MostraMessaggi = false;
    }
    void Sql(const std::string& script) {
        SqliteConnection db(dir / "school.db");
        db.ExecuteScript(script);
    }
    std::unique_ptr<CTarveloDB> Start() {
        auto db = std::make_unique<CTarveloDB>(context);
        EXPECT_TRUE(db->Initializa());
        return db;
    }
    long Counter(CTarveloDB& db, const std::string& table) {
        Recordset rs = db.DS().OpenRecordset("SELECT Contatore FROM t_Contatori_Tabelle WHERE Tabella = '" + table + "'", true);
        return rs.RecordCount() == 0 ? -1 : rs["Contatore"].toLong();
    }
    static int32_t SecondsSince2000() {
        return static_cast<int32_t>(std::floor((Now() - DateSerial(2000, 1, 1)) * 86400.0 + 1e-6));
    }

    test::TempDir dir;
    SilentView view;
    RunContext context{dir.path(), view};
};

TEST_P(Facade, InitialisationFailsWithoutADatabaseSetting) {
    test::WriteFile(dir / "TVDataServer.ini", "[TarveloWeb]\nNome=x\n");
    CTarveloDB db(context);
    EXPECT_FALSE(db.Initializa());
}

TEST_P(Facade, ProssimoIDStartsANewCounterAtOne) {
    auto db = Start();
    EXPECT_EQ(db->ProssimoID("t_Corsi", false), 1);
    EXPECT_EQ(Counter(*db, "t_Corsi"), 1);
    // From then on the clock leads: the seconds since 2000, one more per call within a second.
    int32_t before = SecondsSince2000();
    int32_t second = db->ProssimoID("t_Corsi", false);
    int32_t third = db->ProssimoID("t_Corsi", true);
    EXPECT_GE(second, before);
    EXPECT_LE(second, SecondsSince2000());
    EXPECT_GT(third, second);
    EXPECT_LE(third, std::max(second + 1, SecondsSince2000()));
    EXPECT_EQ(Counter(*db, "t_Corsi"), third);
}

TEST_P(Facade, ProssimoIDCounterAheadOfTheClock) {
    Sql("INSERT INTO t_Contatori_Tabelle (Tabella, Contatore) VALUES ('t_Agenzie', 2000000000);");
    auto db = Start();
    EXPECT_EQ(db->ProssimoID("t_Agenzie", false), 2000000001);
    EXPECT_EQ(db->ProssimoID("t_Agenzie", false), 2000000002);
    EXPECT_EQ(Counter(*db, "t_Agenzie"), 2000000002);
}

TEST_P(Facade, ProssimoIDGivesZeroWhenNoAttemptCanSucceed) {
    Sql("DROP TABLE t_Contatori_Tabelle;");
    auto db = Start();
    EXPECT_EQ(db->ProssimoID("t_Corsi", false), 0);
    // A failed attempt is rolled back: a later transaction can still begin.
    db->DS().Begintrans();
    db->DS().CommitTrans();
}

TEST_P(Facade, ProssimoIDnaturaleIsTheHighestValuePlusOne) {
    auto db = Start();
    EXPECT_EQ(db->ProssimoIDnaturale("t_Zone", "IDZona"), 1);
    Sql("INSERT INTO t_Zone (IDZona, Descrizione) VALUES (7, 'a'), (41, 'b'), (3, 'c');");
    EXPECT_EQ(db->ProssimoIDnaturale("t_Zone", "IDZona"), 42);
    EXPECT_EQ(db->ProssimoIDnaturale("NoTable", "Id"), 1);
}

TEST_P(Facade, CaricaValuteWithoutCurrencies) {
    auto db = Start();
    EXPECT_EQ(db->Valute().Count(), 0u);
    EXPECT_EQ(db->Valute().Current(), nullptr);
}

TEST_P(Facade, CaricaValuteMakesTheFirstOrCurrency99Current) {
    Sql("INSERT INTO t_TipiValute (IDValuta, Valuta, Simbolo, Formato, Cambio) VALUES"
        " (1, 'Euro', '€', '#,##0.00', 1), (99, 'Franco', 'CHF', '#,##0.00', 0.95), (3, 'Sterlina', '£', NULL, NULL);");
    {
        auto db = Start();
        EXPECT_EQ(db->Valute().Count(), 3u);
        ASSERT_NE(db->Valute().Current(), nullptr);
        EXPECT_EQ(db->Valute().Current()->id, 1);
    }
    Sql("DELETE FROM Master2; INSERT INTO Master2 (ValutaEuro) VALUES (99);");
    auto db = Start();
    ASSERT_EQ(db->Configurazione().ValutaEuro(), 99);
    ASSERT_NE(db->Valute().Current(), nullptr);
    EXPECT_EQ(db->Valute().Current()->id, 99);
    EXPECT_EQ(db->Valute().Current()->name, "Franco");
}

TEST_P(Facade, CaricaValuteWithValutaEuro99ButNoSuchCurrency) {
    Sql("INSERT INTO t_TipiValute (IDValuta, Valuta, Simbolo, Formato, Cambio) VALUES (1, 'Euro', '€', '', 1);"
        "DELETE FROM Master2; INSERT INTO Master2 (ValutaEuro) VALUES (99);");
    auto db = Start();  // position 0 is asked for; the failure is ignored
    EXPECT_EQ(db->Valute().Count(), 1u);
    EXPECT_EQ(db->Valute().Current(), nullptr);
}

INSTANTIATE_LOCAL_BACKENDS(Facade);

}  // namespace
}  // namespace tw

#include "publication/CTarvelo.h"

namespace tw {
namespace {

TEST(ObjectRoot, ShowsTheWindowOnlyAfterTheDatabaseOpened) {
    test::TempDir dir;
    test::CreateDatabase(dir / "school.db", {"schema/local.sql"});
    SilentView view;
    RunContext context(dir.path(), view);
    context.flags.MostraMessaggi = false;
    int shown = 0, unloaded = 0;
    {
        CTarvelo root(context);
        EXPECT_FALSE(root.Initialize([&] { ++shown; }, [&] { ++unloaded; }));  // no settings file
        EXPECT_FALSE(root.Initialized());
    }
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(unloaded, 0);
    test::WriteFile(dir / "TVDataServer.ini", "[DataBase]\nNome=school.db\n");
    {
        CTarvelo root(context);
        EXPECT_TRUE(root.Initialize([&] { ++shown; }, [&] { ++unloaded; }));
        EXPECT_TRUE(root.Initialized());
        EXPECT_TRUE(root.TVDB().HasDS());
        EXPECT_EQ(shown, 1);
    }
    EXPECT_EQ(unloaded, 1);  // releasing the root unloads the window
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// A start on a settings file whose [DataBase] Nome is `nome`, which must end the program
// with status 2: the messages it showed, and the one it ended with.
struct EndedStart {
    std::vector<std::string> shown;
    std::string endMessage;
};
EndedStart StartThatEnds(const test::TempDir& dir, const std::string& nome) {
    test::WriteFile(dir / "TVDataServer.ini", "[DataBase]\nNome=" + nome + "\n");
    test::RecordingView view;
    RunContext context(dir.path(), view);
    CTarveloDB db(context);
    EndedStart ended;
    try {
        db.Initializa();
        ADD_FAILURE() << "Initializa returned";
    } catch (const EndProgram& end) {
        EXPECT_EQ(end.status, 2);
        ended.endMessage = end.message;
    }
    for (const auto& m : view.shown) ended.shown.push_back(m.text);
    return ended;
}

TEST(FacadeStart, ADatabaseThatCannotBeOpenedEndsTheProgramWithItsOwnMessage) {
    test::TempDir dir;
    const EndedStart ended = StartThatEnds(dir, "missing.db");
    ASSERT_EQ(ended.shown.size(), 1u);  // no cascade of failed queries before it
    EXPECT_EQ(ended.shown[0],
              "Errore critico di apertura DATABASE - Database spento o non esistente o non ancora configurato !\r"
              "Cannot open database '" + (dir / "missing.db").string() + "': no such file");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.db"));
}

// A database that opens but is not the school's (an empty file, another program's) is a
// local failure told once, naming the file and the settings tables missing. One with some
// of them (an old school database) is read.
class FacadeOpening : public ::testing::TestWithParam<test::LocalBackend> {};

TEST_P(FacadeOpening, ADatabaseWithoutTheSettingsTablesEndsTheProgramAsALocalFailure) {
    struct Case {
        const char* name;
        const char* script;  // run on a new database
    } cases[] = {
        {"empty file", ""},
        {"another program's tables", "CREATE TABLE Clienti (Id INTEGER); CREATE TABLE Master5 (Id INTEGER);"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        SqliteConnection(dir / "school.db", SqliteConnection::Mode::CreateIfMissing).ExecuteScript(c.script);
        const EndedStart ended = StartThatEnds(dir, test::LocalNome(GetParam(), dir.path(), "school.db"));
        EXPECT_EQ(ended.endMessage, ended.shown.empty() ? "" : ended.shown[0]);
        ASSERT_EQ(ended.shown.size(), 1u);
        // The database's own words for the first table, the others named.
        const std::string& text = ended.shown[0];
        const std::string head =
            "Errore critico di apertura DATABASE - Database spento o non esistente o non ancora configurato !\r"
            "Database '" + test::LocalTarget(GetParam(), dir.path(), "school.db") + "' is not a school's database: ";
        EXPECT_EQ(text.substr(0, head.size()), head) << c.name;
        EXPECT_NE(text.find("no such table: Master"), std::string::npos) << text;
        EXPECT_EQ(text.substr(text.size() - std::string(", Master2, Master3, Master4").size()), ", Master2, Master3, Master4")
            << text;
    }
    test::TempDir dir;
    test::WriteFile(dir / "TVDataServer.ini",
                    "[DataBase]\nNome=" + test::LocalNome(GetParam(), dir.path(), "school.db") + "\n");
    SqliteConnection(dir / "school.db", SqliteConnection::Mode::CreateIfMissing)
        .ExecuteScript("CREATE TABLE Master2 (Id INTEGER PRIMARY KEY);");
    test::RecordingView view;
    RunContext context(dir.path(), view);
    CTarveloDB db(context);
    EXPECT_TRUE(db.Initializa());  // some settings tables: a school's database, read as far as it goes
}

INSTANTIATE_LOCAL_BACKENDS(FacadeOpening);

// A database that the driver reaches but whose engine is none whose dialect the program
// speaks is refused at start, as a local database that cannot be opened, naming the engine
// and what is accepted (PostgreSQL: the server the tests start; TW_PG_ODBC).
TEST(FacadeStart, AnOdbcDatabaseOfAnotherEngineIsRefusedNamingItAndWhatIsAccepted) {
    const char* pg = std::getenv("TW_PG_ODBC");
    if (!pg || !*pg) GTEST_SKIP() << "TW_PG_ODBC is not set (scripts/test starts a PostgreSQL server)";
    test::TempDir dir;
    const EndedStart ended = StartThatEnds(dir, std::string(pg) + ";CommLog=0;Debug=0");
    ASSERT_EQ(ended.shown.size(), 1u);
    const std::string& text = ended.shown[0];
    EXPECT_EQ(text.rfind("Errore critico di apertura DATABASE - Database spento o non esistente o non ancora configurato !\r"
                         "Database 'ODBC DRIVER={PostgreSQL Unicode};",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("' is a PostgreSQL database, as its driver reports: a local database reached through ODBC must "
                        "be ACCESS (Microsoft Access, driver \"Microsoft Access Driver (*.mdb, *.accdb)\") or SQLite"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("tw_pw"), std::string::npos) << "the password is shown: " << text;
}

}  // namespace
}  // namespace tw
