#include <gtest/gtest.h>

#include <cmath>

#include "config/CConfigurazione.h"
#include "localdb/CTarveloDB.h"
#include "localdb/CTarveloDS.h"
#include "platform/Date.h"
#include "tests/support/TestSupport.h"

namespace tw {
namespace {

class Facade : public ::testing::Test {
protected:
    void SetUp() override {
        test::CreateDatabase(dir / "school.db", {"schema/local.sql"});
        test::WriteFile(dir / "TVDataServer.ini", "[DataBase]\nNome=school.db\n");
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

TEST_F(Facade, InitialisationFailsWithoutADatabaseSetting) {
    test::WriteFile(dir / "TVDataServer.ini", "[TarveloWeb]\nNome=x\n");
    CTarveloDB db(context);
    EXPECT_FALSE(db.Initializa());
}

TEST_F(Facade, ProssimoIDStartsANewCounterAtOne) {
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

TEST_F(Facade, ProssimoIDCounterAheadOfTheClock) {
    Sql("INSERT INTO t_Contatori_Tabelle (Tabella, Contatore) VALUES ('t_Agenzie', 2000000000);");
    auto db = Start();
    EXPECT_EQ(db->ProssimoID("t_Agenzie", false), 2000000001);
    EXPECT_EQ(db->ProssimoID("t_Agenzie", false), 2000000002);
    EXPECT_EQ(Counter(*db, "t_Agenzie"), 2000000002);
}

TEST_F(Facade, ProssimoIDGivesZeroWhenNoAttemptCanSucceed) {
    Sql("DROP TABLE t_Contatori_Tabelle;");
    auto db = Start();
    EXPECT_EQ(db->ProssimoID("t_Corsi", false), 0);
    // A failed attempt is rolled back: a later transaction can still begin.
    db->DS().Begintrans();
    db->DS().CommitTrans();
}

TEST_F(Facade, ProssimoIDnaturaleIsTheHighestValuePlusOne) {
    auto db = Start();
    EXPECT_EQ(db->ProssimoIDnaturale("t_Zone", "IDZona"), 1);
    Sql("INSERT INTO t_Zone (IDZona, Descrizione) VALUES (7, 'a'), (41, 'b'), (3, 'c');");
    EXPECT_EQ(db->ProssimoIDnaturale("t_Zone", "IDZona"), 42);
    EXPECT_EQ(db->ProssimoIDnaturale("NoTable", "Id"), 1);
}

TEST_F(Facade, CaricaValuteWithoutCurrencies) {
    auto db = Start();
    EXPECT_EQ(db->Valute().Count(), 0u);
    EXPECT_EQ(db->Valute().Current(), nullptr);
}

TEST_F(Facade, CaricaValuteMakesTheFirstOrCurrency99Current) {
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

TEST_F(Facade, CaricaValuteWithValutaEuro99ButNoSuchCurrency) {
    Sql("INSERT INTO t_TipiValute (IDValuta, Valuta, Simbolo, Formato, Cambio) VALUES (1, 'Euro', '€', '', 1);"
        "DELETE FROM Master2; INSERT INTO Master2 (ValutaEuro) VALUES (99);");
    auto db = Start();  // position 0 is asked for; the failure is ignored
    EXPECT_EQ(db->Valute().Count(), 1u);
    EXPECT_EQ(db->Valute().Current(), nullptr);
}

}  // namespace
}  // namespace tw

#include "localdb/CTarvelo.h"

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

TEST(FacadeStart, ADatabaseThatCannotBeOpenedEndsTheProgramWithItsOwnMessage) {
    test::TempDir dir;
    test::WriteFile(dir / "TVDataServer.ini", "[DataBase]\nNome=missing.db\n");
    test::RecordingView view;
    RunContext context(dir.path(), view);
    CTarveloDB db(context);
    try {
        db.Initializa();
        FAIL() << "Initializa returned";
    } catch (const EndProgram& end) {
        EXPECT_EQ(end.status, 2);
    }
    ASSERT_EQ(view.shown.size(), 1u);  // no cascade of failed queries before it
    EXPECT_EQ(view.shown[0].text,
              "Errore critico di apertura DATABASE - Database spento o non esistente o non ancora configurato !\r"
              "Cannot open database '" + (dir / "missing.db").string() + "': no such file");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.db"));
}

// A database that opens but is not the school's (an empty file, another program's) is a
// local failure told once, naming the file and the settings tables missing. One with some
// of them (an old school database) is read.
TEST(FacadeStart, ADatabaseWithoutTheSettingsTablesEndsTheProgramAsALocalFailure) {
    struct Case {
        const char* name;
        const char* script;  // run on a new database
    } cases[] = {
        {"empty file", ""},
        {"another program's tables", "CREATE TABLE Clienti (Id INTEGER); CREATE TABLE Master5 (Id INTEGER);"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        test::WriteFile(dir / "TVDataServer.ini", "[DataBase]\nNome=school.db\n");
        SqliteConnection(dir / "school.db", SqliteConnection::Mode::CreateIfMissing).ExecuteScript(c.script);
        test::RecordingView view;
        RunContext context(dir.path(), view);
        CTarveloDB db(context);
        try {
            db.Initializa();
            ADD_FAILURE() << c.name << ": Initializa returned";
        } catch (const EndProgram& end) {
            EXPECT_EQ(end.status, 2) << c.name;
            EXPECT_EQ(end.message, view.shown.empty() ? "" : view.shown[0].text) << c.name;
        }
        ASSERT_EQ(view.shown.size(), 1u) << c.name;
        EXPECT_EQ(view.shown[0].text,
                  "Errore critico di apertura DATABASE - Database spento o non esistente o non ancora configurato !\r"
                  "Database '" + (dir / "school.db").string() +
                      "' is not a school's database: no such table: Master, Master2, Master3, Master4")
            << c.name;
    }
    test::TempDir dir;
    test::WriteFile(dir / "TVDataServer.ini", "[DataBase]\nNome=school.db\n");
    SqliteConnection(dir / "school.db", SqliteConnection::Mode::CreateIfMissing)
        .ExecuteScript("CREATE TABLE Master2 (Id INTEGER PRIMARY KEY);");
    test::RecordingView view;
    RunContext context(dir.path(), view);
    CTarveloDB db(context);
    EXPECT_TRUE(db.Initializa());  // some settings tables: a school's database, read as far as it goes
}

}  // namespace
}  // namespace tw
