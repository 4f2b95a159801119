// The demo school (schema/demo.sql, schema/demo_cloud.sql) read through the same query
// objects the publication run uses: every course must be listed, priced and cut as the run
// expects, every list a stage publishes must hold rows, and the sizes must scale, so that
// the demo and the benchmarks publish a school without gaps.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "config/CConfigurazione.h"
#include "localdb/CTarveloDS.h"
#include "platform/Date.h"
#include "platform/Error.h"
#include "platform/SqliteConnection.h"
#include "publication/CTarveloDB.h"
#include "queries/CDBAgenzie.h"
#include "queries/CDBCorsi.h"
#include "queries/CDBListinoCorsi.h"
#include "queries/CDBQuery.h"
#include "tests/support/TestSupport.h"
#include "web/EmbeddedWebDatabase.h"
#include "web/OdbcWebDatabase.h"

namespace tw {
namespace {

struct Size {
    int courses;
    int agencies;
    int seasonDays;
};

// The demo school built as scripts/demo builds it: schema, size, demo script, all in one
// session (the size is a temp table), then opened through the facade like the program.
class DemoDatabase {
public:
    explicit DemoDatabase(std::optional<Size> size) {
        {
            SqliteConnection raw(dir / "school.db", SqliteConnection::Mode::CreateIfMissing);
            raw.ExecuteScript(test::ReadFile(test::SourceFile("schema/local.sql")));
            if (size)
                raw.ExecuteScript("CREATE TEMP TABLE demo_size (courses, agencies, season_days);"
                                  "INSERT INTO demo_size VALUES (" +
                                  std::to_string(size->courses) + ", " + std::to_string(size->agencies) + ", " +
                                  std::to_string(size->seasonDays) + ");");
            raw.ExecuteScript(test::ReadFile(test::SourceFile("schema/demo.sql")));
        }
        test::WriteFile(dir / "TVDataServer.ini", "[DataBase]\nNome=school.db\n");
        // The school has a second code, so the program runs two cycles.
        context.flags.NumeroCicli = 2;
        db = std::make_unique<CTarveloDB>(context);
        if (!db->Initializa()) throw Error("the demo school cannot be opened");
    }
    // Every query must run: one the database refused would have shown a message box.
    ~DemoDatabase() { EXPECT_TRUE(view.shown.empty()) << view.shown.front().text; }

    long Count(const std::string& sql) {
        Recordset rs = db->DS().OpenRecordset(sql, true);
        rs.MoveFirst();
        return rs["n"].toLong();
    }

    test::TempDir dir;
    test::RecordingView view;
    RunContext context{dir.path(), view};
    std::unique_ptr<CTarveloDB> db;
};

// One course as the run's course list gives it.
struct Course {
    int32_t id;
    int16_t cycle;
    int16_t nrGiorni;
    int16_t tipoVendita;
    bool continuativo;
    bool listinoInternet;
    bool settimanale;
};

std::vector<Course> CourseList(CTarveloDB& db, int16_t cycle) {
    std::vector<Course> out;
    Recordset rs = db.DBQuery().ListaCorsiWeb(Today(), cycle, 0);
    if (rs.RecordCount() == 0) return out;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext())
        out.push_back({rs["IdCorso"].toLong(), cycle, rs["NrGiorni"].toInt(), rs["TipoVenditaWEB"].toInt(),
                       rs["ContinuativoWEB"].toBool(), rs["ListinoInternet"].toBool(), rs["Settimanale"].toBool()});
    return out;
}

std::vector<Course> AllCourses(CTarveloDB& db) {
    std::vector<Course> all = CourseList(db, 1);
    for (const Course& c : CourseList(db, 2)) all.push_back(c);
    return all;
}

std::string DayText(double day) { return IsoDate(day); }

class DemoSchool : public ::testing::Test {
protected:
    DemoDatabase demo{Size{16, 5, 40}};
    CTarveloDB& db = *demo.db;
};

TEST_F(DemoSchool, HasTheSchoolAndItsSkiClubIdentity) {
    EXPECT_EQ(db.Configurazione().codiceScuola(), "DEMO");
    EXPECT_EQ(db.Configurazione().codiceScuolaAlt(), "DEMOCLUB");
    EXPECT_EQ(db.Configurazione().NomeScuola(), "Scuola Sci dell'Orso");
    EXPECT_TRUE(db.Configurazione().ListinoCorsixStagionalita());
    // The settings the second cycle publishes.
    for (const char* twin : {"MasterSC", "Master3SC", "Master4SC"})
        EXPECT_EQ(demo.Count(std::string("SELECT count(*) AS n FROM ") + twin), 1) << twin;
    EXPECT_EQ(demo.Count("SELECT count(*) AS n FROM MasterSC WHERE CodiceScuolaWEB = 'DEMOCLUB'"), 1);
}

TEST_F(DemoSchool, EveryCourseIsListedFromTodayInTheCycleOfItsIdentity) {
    std::set<int32_t> first, second;
    for (const Course& c : CourseList(db, 1)) first.insert(c.id);
    for (const Course& c : CourseList(db, 2)) second.insert(c.id);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());

    Recordset rs = db.DS().OpenRecordset("SELECT IdCorso, Zirevir FROM t_Corsi", true);
    ASSERT_EQ(rs.RecordCount(), 16);
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        int32_t id = rs["IdCorso"].toLong();
        bool club = rs["Zirevir"].toLong() == -1;
        EXPECT_EQ(first.count(id), club ? 0u : 1u) << id;
        EXPECT_EQ(second.count(id), club ? 1u : 0u) << id;
        EXPECT_GT(db.DBQuery().RigheCorso(id, Today()).RecordCount(), 0) << "course " << id << " has no web day from today";
    }
}

TEST_F(DemoSchool, ShowsEveryWayOfSaleAndCourseShape) {
    std::vector<Course> courses = AllCourses(db);
    auto count = [&](auto pred) {
        long n = 0;
        for (const Course& c : courses) n += pred(c) ? 1 : 0;
        return n;
    };
    struct Shape {
        const char* what;
        long n;
    };
    const Shape shapes[] = {
        {"sold by consumption", count([](const Course& c) { return c.tipoVendita == 1; })},
        {"continuous", count([](const Course& c) { return c.tipoVendita != 1 && c.continuativo; })},
        {"sold by sessions", count([](const Course& c) { return c.tipoVendita != 1 && !c.continuativo; })},
        {"weekly, 6 days", count([](const Course& c) { return c.settimanale && c.nrGiorni == 6; })},
        {"weekly, 7 days", count([](const Course& c) { return c.settimanale && c.nrGiorni == 7; })},
        {"sold with the web agency's list", count([](const Course& c) { return c.listinoInternet; })},
        {"temporary", count([&](const Course& c) { return db.DBCorsi().Temporaneo(c.id); })},
        {"with forced first days, sold from first days",
         demo.Count("SELECT count(DISTINCT c.IdCorso) AS n FROM t_Corsi c INNER JOIN t_RigheCorso r ON r.IDCorso = c.IdCorso"
                    " WHERE r.PrimoGiornoWebForzato = -1 AND c.SoloDalPrimoGiornoWEB = -1")},
        {"with gaps between its days (Sundays, every other day)",
         demo.Count("SELECT count(DISTINCT a.IDCorso) AS n FROM t_RigheCorso a WHERE NOT EXISTS (SELECT 1 FROM t_RigheCorso b"
                    " WHERE b.IDCorso = a.IDCorso AND b.Data = date(a.Data, '+1 day')) AND a.Data < (SELECT max(Data)"
                    " FROM t_RigheCorso m WHERE m.IDCorso = a.IDCorso)")},
        {"with reserved days", demo.Count("SELECT count(DISTINCT IDCorso) AS n FROM t_RigheCorso WHERE AP = 'R'")},
    };
    for (const Shape& s : shapes) EXPECT_GT(s.n, 0) << "no course " << s.what;
}

TEST_F(DemoSchool, EveryOrdinaryCourseTypeHasAGeneralOneDayPriceInTodaysSeason) {
    ASSERT_NE(db.DBListinoCorsi().IdStagionalitaDelGiorno(Today()), 0);
    std::set<int32_t> types;
    for (const Course& c : AllCourses(db)) {
        if (db.DBCorsi().Temporaneo(c.id)) continue;
        int32_t type = db.DBCorsi().IdTipoDiCorsoDaCorso(c.id);
        if (!types.insert(type).second) continue;
        // Under the check flag a missing general list gives -1 and a zero price is skipped.
        EXPECT_GT(db.DBListinoCorsi().prezzo(c.id, Today(), 1, 1, 0, 0, 1, true), 0) << "course type " << type;
    }
    EXPECT_GE(types.size(), 6u);
}

// What the price grid asks for each session: the list price, the school's price and every
// web agency's price for each day count up to the course's length must be positive, or the
// session is left out (and, for the school, reported as a missing list).
TEST_F(DemoSchool, EverySessionCanBePricedForTheSchoolAndEveryWebAgency) {
    const int32_t webAgency = db.DBAgenzie().IdAgenziaWEB();
    ASSERT_GT(webAgency, 0);
    std::vector<int32_t> agencies;
    {
        Recordset rs = db.DBQuery().ListaAgenzie();
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) agencies.push_back(rs["IDAgenzia"].toLong());
    }
    ASSERT_EQ(agencies.size(), 5u);

    std::vector<std::string> missing;
    for (const Course& c : AllCourses(db)) {
        if (c.tipoVendita == 1) continue;  // sold by consumption: no price grid
        Recordset days = db.DBQuery().RigheCorso(c.id, Today());
        days.MoveFirst();
        double firstDay = days["Data"].toDate();
        days.MoveLast();
        double lastDay = days["Data"].toDate();
        const int n = c.nrGiorni > 0 && c.nrGiorni < 40 ? c.nrGiorni : 40;
        for (double day : {firstDay, lastDay}) {
            for (int d = 1; d <= n; ++d) {
                auto check = [&](const std::string& who, int32_t agency, int16_t controllo, bool base) {
                    double price = db.DBQuery().PrezzoCorso(c.id, day, static_cast<int16_t>(d), agency, controllo, base);
                    if (price <= 0)
                        missing.push_back("course " + std::to_string(c.id) + " on " + DayText(day) + ", " +
                                          std::to_string(d) + " days, " + who + ": " + std::to_string(price));
                };
                check("list price", 0, 0, true);
                check("school", c.listinoInternet ? webAgency : 0, 0, false);
                for (size_t k = 0; k < agencies.size(); ++k)
                    check("agency " + std::to_string(agencies[k]), agencies[k], static_cast<int16_t>(k + 1), false);
            }
        }
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " prices missing, the first: " << missing.front();
}

TEST_F(DemoSchool, AgenciesWithADiscountArePricedFromTheGeneralList) {
    // The mix the price grid and the private lists must handle: the web agency, an agency
    // with its own lists, agencies with a discount and no list of their own.
    EXPECT_EQ(demo.Count("SELECT count(*) AS n FROM t_Agenzie WHERE WEB = -1"), 1);
    EXPECT_GT(demo.Count("SELECT count(*) AS n FROM t_Agenzie a WHERE a.AbilitatoWEB = -1 AND a.Sconto = 0"
                         " AND EXISTS (SELECT 1 FROM SC_Listino l WHERE l.IdAgenzia = a.IDAgenzia)"
                         " AND EXISTS (SELECT 1 FROM t_Listino p WHERE p.IdAgenzia = a.IDAgenzia)"),
              0);
    EXPECT_GT(demo.Count("SELECT count(*) AS n FROM t_Agenzie WHERE AbilitatoWEB = -1 AND Sconto = 10"), 0);
    EXPECT_EQ(demo.Count("SELECT count(*) AS n FROM t_Agenzie a INNER JOIN SC_Listino l ON l.IdAgenzia = a.IDAgenzia"
                         " WHERE a.Sconto <> 0"),
              0);
    EXPECT_EQ(db.DBAgenzie().ItemNome(2), "Hotel dell'Orso");
}

TEST_F(DemoSchool, ConsumptionCoursesHaveDayCountPricesForTheSchoolAndAgenciesWithOwnLists) {
    long seen = 0;
    for (const Course& c : AllCourses(db)) {
        if (c.tipoVendita != 1) continue;
        ++seen;
        double firstDay = db.DBCorsi().PrimoGiorno(c.id);
        Recordset own = db.DBListinoCorsi().ListaGGConsumo(c.id, firstDay, c.listinoInternet, 0);
        ASSERT_TRUE(own.IsOpen());
        EXPECT_GE(own.RecordCount(), c.nrGiorni) << "course " << c.id;
        EXPECT_GT(db.DBListinoCorsi().ListinoGGConsumo(c.id, firstDay, 1), 0) << "course " << c.id;
        Recordset agencies = db.DBAgenzie().listaAbilitateWEB();
        for (agencies.MoveFirst(); !agencies.IsEOF(); agencies.MoveNext()) {
            if (agencies["Sconto"].toDouble() != 0) continue;
            int32_t agency = agencies["IDAgenzia"].toLong();
            EXPECT_GT(db.DBListinoCorsi().ListaGGConsumo(c.id, firstDay, false, agency).RecordCount(), 0)
                << "course " << c.id << ", agency " << agency;
        }
    }
    EXPECT_GT(seen, 0);
}

TEST_F(DemoSchool, EveryListAStagePublishesHoldsRowsAndLeavesOutWhatStaysOffTheWeb) {
    CDBQuery& q = db.DBQuery();
    struct List {
        const char* name;
        long rows;
        long expected;
    };
    // Counts of the demo as built: what each filter keeps is the point (the '*' and the
    // excluded speciality, the suspended and the office-only instructor, the staff voucher,
    // the office-only and the inactive service, the office user are all left out).
    const List lists[] = {
        {"Livelli", q.Livelli().RecordCount(), 5},  // the level stage fails on an empty list
        {"ListaLingue", q.ListaLingue().RecordCount(), 1},
        {"ListaSpecialita", q.ListaSpecialita().RecordCount(), 4},
        {"ListaMaestriInWeb", q.ListaMaestriInWeb().RecordCount(), 6},
        {"ListaUtentiWEB", q.ListaUtentiWEB().RecordCount(), 2},
        {"ListaAgenzie", q.ListaAgenzie().RecordCount(), 5},
        {"ListaAgenzieMaestro", db.DBAgenzie().ListaAgenzieMaestro().RecordCount(), 3},
        {"ListaTipologieCorsiWEB(1)", q.ListaTipologieCorsiWEB(1).RecordCount(), 6},
        {"ListaTipologieCorsiWEB(2)", q.ListaTipologieCorsiWEB(2).RecordCount(), 1},
        {"ListaTipologieServiziAggiuntivi", q.ListaTipologieServiziAggiuntivi().RecordCount(), 3},
        // services 1 and 4 have two seasonal prices each, 2, 3 and 5 none
        {"ListaServiziAggiuntivi", q.ListaServiziAggiuntivi().RecordCount(), 7},
        {"ListaTipiBuono", q.ListaTipiBuono().RecordCount(), 3},
        {"ListaFasceWeb", q.ListaFasceWeb().RecordCount(), 4},
        {"StagionalitaPeriodi(school)", q.StagionalitaPeriodi(0).RecordCount(), 4},
        {"StagionalitaPeriodi(hotel)", q.StagionalitaPeriodi(2).RecordCount(), 4},
        {"ListaOfferte(low season, school)", q.ListaOfferte(1, 0).RecordCount(), 1},
        {"ListaOfferte(high season, hotel)", q.ListaOfferte(2, 2).RecordCount(), 1},
    };
    for (const List& l : lists) EXPECT_EQ(l.rows, l.expected) << l.name;

    // Every course links at least the mandatory insurance; kids' and freeride courses hide levels.
    EXPECT_EQ(demo.Count("SELECT count(*) AS n FROM t_Corsi c WHERE NOT EXISTS (SELECT 1 FROM t_TipiCorso t"
                         " WHERE t.IdTipoDiCorso = c.IDTipoDiCorso AND 2 IN (t.IdServizioAgg1, t.IdServizioAgg2))"),
              0);
    EXPECT_GE(q.ListaCorsiServizi().RecordCount(), 16);
    EXPECT_EQ(q.ListaLivelliNascosti().RecordCount(), 8);  // 2 kids' and 2 freeride courses, 2 levels each

    // The private-lesson base list of each season and band of the school holds 1 to 5 persons.
    for (int32_t season : {1, 2, 3})
        EXPECT_EQ(q.ListinoBase(season, 0, 1).RecordCount(), 5) << "season " << season;
    EXPECT_EQ(q.ListinoBase(2, 0, 2).RecordCount(), 5);
    EXPECT_EQ(q.ListinoBase(3, 0, 3).RecordCount(), 5);
}

// Sizes asked of the generator, and what the school must then hold: the courses, the web
// agencies, and a season whose periods cover every day from 10 days ago to its end once.
TEST(DemoSizes, ScaleCoursesAgenciesAndSeason) {
    struct Case {
        std::optional<Size> size;
        int courses, agencies, seasonDays;
    };
    const Case cases[] = {
        {std::nullopt, 12, 4, 120},  // no size given: the defaults
        {Size{40, 9, 60}, 40, 9, 60},
        {Size{1, 1, 1}, 1, 3, 14},  // below the smallest coherent school
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.courses);
        DemoDatabase demo(c.size);
        CTarveloDB& db = *demo.db;
        EXPECT_EQ(demo.Count("SELECT count(*) AS n FROM t_Corsi"), c.courses);
        EXPECT_EQ(static_cast<int>(AllCourses(db).size()), c.courses);
        EXPECT_EQ(db.DBQuery().ListaAgenzie().RecordCount(), c.agencies);

        const double start = Today() - 10, end = Today() + c.seasonDays;
        EXPECT_EQ(db.Configurazione().InizioStagione().toDate(), start);
        EXPECT_EQ(db.Configurazione().FineStagione().toDate(), end);
        for (double day = start; day <= end; day += 1) {
            std::string literal = "'" + IsoDate(day) + "'";
            EXPECT_EQ(demo.Count("SELECT count(*) AS n FROM t_Periodi WHERE Dal <= " + literal + " AND Al >= " + literal), 1)
                << DayText(day);
        }
        EXPECT_EQ(demo.Count("SELECT count(*) AS n FROM t_RigheCorso WHERE Data < " +
                             ("'" + IsoDate(start) + "'") + " OR Data > " +
                             ("'" + IsoDate(end) + "'")),
                  0);
    }
}

// The cloud side: the two identities, found by code as the run finds them, not locked.
void ExpectTheTwoSchools(WebDatabase& cloud) {
    for (const char* code : {"DEMO", "DEMOCLUB"}) {
        Recordset rs = cloud.GetRecordset(std::string("SELECT Id, InAggiornamento FROM t_Scuole WHERE ((t_Scuole.codiceScuola) = '") +
                                          code + "')");
        ASSERT_EQ(rs.RecordCount(), 1) << code;
        rs.MoveFirst();
        EXPECT_GT(rs["Id"].toLong(), 0) << code;
        EXPECT_EQ(rs["InAggiornamento"].toLong(), 0) << code;
    }
}

TEST(DemoCloud, EmbeddedDatabaseKnowsBothIdentities) {
    test::TempDir dir;
    {
        SqliteConnection raw(dir / "cloud.sqlite", SqliteConnection::Mode::CreateIfMissing);
        raw.ExecuteScript(test::ReadFile(test::SourceFile("schema/cloud.sqlite.sql")));
        raw.ExecuteScript(test::ReadFile(test::SourceFile("schema/demo_cloud.sql")));
    }
    EmbeddedWebDatabase cloud(dir.path());
    cloud.SetDBName("cloud.sqlite");
    ExpectTheTwoSchools(cloud);
}

TEST(DemoCloud, PostgresDatabaseKnowsBothIdentities) {
    const char* server = std::getenv("TW_PG_ODBC");
    ASSERT_TRUE(server && *server) << "TW_PG_ODBC is not set: run the tests with scripts/test, which starts a PostgreSQL server";
    // The whole connection string goes in as further attributes; a schema of its own keeps
    // this test apart from the others on the same server.
    const std::string schema = "tw_demo_" + std::to_string(getpid());
    OdbcWebDatabase owner("", server);
    owner.ExecuteCommand("CREATE SCHEMA " + schema);
    struct DropSchema {
        OdbcWebDatabase& owner;
        std::string schema;
        ~DropSchema() {
            try {
                owner.ExecuteCommand("DROP SCHEMA " + schema + " CASCADE");
            } catch (const Error&) {
                // the server went away: nothing left to clean
            }
        }
    } dropSchema{owner, schema};

    OdbcWebDatabase cloud("", std::string(server) + ";ConnSettings=SET search_path TO " + schema + ";");
    // psqlODBC runs a script of several statements in one call.
    cloud.ExecuteCommand(test::ReadFile(test::SourceFile("schema/cloud.postgres.sql")));
    cloud.ExecuteCommand(test::ReadFile(test::SourceFile("schema/demo_cloud.sql")));
    ExpectTheTwoSchools(cloud);
}

}  // namespace
}  // namespace tw
