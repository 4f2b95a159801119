// The catalogue lists and single values of CDBQuery over the small school of
// school_catalogue.sql: each list keeps the rows its filter keeps, in its order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <tuple>

#include "queries/CDBAgenzie.h"
#include "queries/CDBQuery.h"
#include "tests/queries/QueryTestSupport.h"

namespace tw {
namespace {

using test::SchoolTest;
using IdList = std::vector<long>;

class CatalogueLists : public SchoolTest {
protected:
    void SetUp() override { Open("school_catalogue"); }
    CDBQuery& Q() { return db->DBQuery(); }
};

TEST_P(CatalogueLists, SimpleListsKeepTheirRowsInOrder) {
    struct Case {
        const char* name;
        std::function<Recordset(CDBQuery&)> list;
        const char* key;
        IdList expected;
    };
    const std::vector<Case> cases = {
        {"ListaTipologieServiziAggiuntivi", [](CDBQuery& q) { return q.ListaTipologieServiziAggiuntivi(); },
         "IDTipoPacchetto", {2, 1}},
        {"ListaTipiBuono", [](CDBQuery& q) { return q.ListaTipiBuono(); }, "IDTipoBuono", {2, 1}},
        {"ListaSpecialita", [](CDBQuery& q) { return q.ListaSpecialita(); }, "IDZpecialita", {1, 2}},
        {"ListaMaestriInWeb", [](CDBQuery& q) { return q.ListaMaestriInWeb(); }, "IDMaestro", {2, 1}},
        {"ListaMaestriDispWeb", [](CDBQuery& q) { return q.ListaMaestriDispWeb(); }, "IDMaestro", {1}},
        {"ListaUtentiWEB", [](CDBQuery& q) { return q.ListaUtentiWEB(); }, "IDUtenteWeb", {1, 2}},
        {"ListaLingue", [](CDBQuery& q) { return q.ListaLingue(); }, "IDLinguaWeb", {1}},
        {"ListaFasceWeb", [](CDBQuery& q) { return q.ListaFasceWeb(); }, "IDFascia", {1, 3}},
        {"Livelli", [](CDBQuery& q) { return q.Livelli(); }, "IDLivelloISO", {2, 1}},
        {"ListaLivelliNascosti", [](CDBQuery& q) { return q.ListaLivelliNascosti(); }, "IDLivelloNascosto", {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recordset rs = c.list(Q());
        ASSERT_TRUE(rs.IsOpen());
        EXPECT_FALSE(rs.IsUpdatable());
        IdList got = Ids(rs, c.key);
        if (std::string(c.name) == "ListaUtentiWEB" || std::string(c.name) == "ListaLivelliNascosti")
            std::sort(got.begin(), got.end());  // no order asked for
        EXPECT_EQ(got, c.expected);
    }
}

TEST_P(CatalogueLists, AgenciesForTheWebAreThoseEnabledOrSellingVouchers) {
    Recordset rs = Q().ListaAgenzie();
    IdList got = Ids(rs, "IDAgenzia");
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (IdList{1, 2}));
}

TEST_P(CatalogueLists, SpecialitiesMarkedWithAStarNeverReachTheWeb) {
    // The list drops 'Telemark *' and the excluded 'Fondo'; the single lookup drops only the star.
    EXPECT_EQ(Q().DescrSpecialita(1), "Sci alpino");
    EXPECT_EQ(Q().DescrSpecialita(3), "");
    EXPECT_EQ(Q().DescrSpecialita(4), "Fondo");
    EXPECT_EQ(Q().DescrSpecialita(99), "");
}

TEST_P(CatalogueLists, ServicesGiveOneRowPerPackageAndSeasonalPrice) {
    Recordset rs = Q().ListaServiziAggiuntivi();
    std::multiset<long> packages;
    int withoutSeason = 0;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
        packages.insert(rs["IdPacchetto"].toLong());
        if (rs["DalStag"].isNull()) {
            ++withoutSeason;
            EXPECT_TRUE(rs["AlStag"].isNull());
            EXPECT_TRUE(rs["PrezzoStag"].isNull());
        } else {
            EXPECT_TRUE(rs["DalStag"].isDate());
        }
    }
    // 100 twice (two seasonal prices), 101 once without; 102-104 are off the web, inactive
    // or of an unknown type.
    EXPECT_EQ(packages, (std::multiset<long>{100, 100, 101}));
    EXPECT_EQ(withoutSeason, 1);
}

TEST_P(CatalogueLists, CourseServiceLinksWalkTheTenSlots) {
    Recordset rs = Q().ListaCorsiServizi();
    ASSERT_EQ(rs.Fields().size(), 4u);
    std::map<long, std::set<std::tuple<long, bool>>> byCourse;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext())
        byCourse[rs["IdCorso"].toLong()].insert({rs["IdPacchetto"].toLong(), rs["Obbligatorio"].toBool()});
    // Type 10 (courses 101, 103, 104, 105): slots 1, 2 and 10; slot 3 points at no package.
    const std::set<std::tuple<long, bool>> type10 = {{100, true}, {101, false}, {102, true}};
    for (long course : {101, 103, 104, 105}) EXPECT_EQ(byCourse[course], type10) << course;
    EXPECT_EQ(byCourse[102], (std::set<std::tuple<long, bool>>{{101, false}}));
    EXPECT_EQ(byCourse.count(106), 0u);  // a type without services
    EXPECT_EQ(rs.RecordCount(), 13);
}

TEST_P(CatalogueLists, WebCourseTypesFollowTheCycle) {
    struct Case {
        int16_t cycles, cycle;
        IdList expected;
    };
    for (const Case& c : std::vector<Case>{{1, 1, {2, 1, 3}}, {1, 2, {2, 1, 3}}, {2, 1, {1, 3}}, {2, 2, {2}}}) {
        SCOPED_TRACE(testing::Message() << c.cycles << " cycles, cycle " << c.cycle);
        context.flags.NumeroCicli = c.cycles;
        Recordset rs = Q().ListaTipologieCorsiWEB(c.cycle);
        EXPECT_EQ(Ids(rs, "IDTipologiaCorsoWEB"), c.expected);
    }
}

TEST_P(CatalogueLists, PackageDeposit) {
    EXPECT_EQ(Q().AccontoPacchetto(100, 99.99), 29);   // 30 % of 99.99 = 29.997, rounded down
    EXPECT_EQ(Q().AccontoPacchetto(101, 45), 15);      // fixed deposit
    EXPECT_EQ(Q().AccontoPacchetto(102, 10), 0);       // no deposit payment
    EXPECT_EQ(Q().AccontoPacchetto(999, 12.5), 12.5);  // unknown package: the whole amount
    Sql("UPDATE t_ListinoPacchetti SET PercAcconto = 1 WHERE IdPacchetto = 100;");
    EXPECT_EQ(Q().AccontoPacchetto(100, 50), 0);       // 0.5 rounds down to a deposit of 0
}

TEST_P(CatalogueLists, LanguageCodes) {
    const std::vector<std::pair<int32_t, std::string>> cases = {{1, "IT"}, {2, "DE"}, {3, "GB"}, {4, "FR"},
                                                                {5, "ES"}, {6, "PL"}, {7, "RU"}, {8, "NL"},
                                                                {0, ""},   {9, ""},   {-1, ""}};
    for (const auto& [n, code] : cases) EXPECT_EQ(CDBQuery::DescrLingua(n), code) << n;
}

TEST_P(CatalogueLists, OreDisponibiliComputesNothing) { EXPECT_TRUE(Q().OreDisponibili().isEmpty()); }

TEST_P(CatalogueLists, UserOffice) {
    EXPECT_EQ(Q().ufficio("mario"), 3);
    EXPECT_EQ(Q().ufficio("MARIO"), 3);  // ids compare without regard to case
    EXPECT_EQ(Q().ufficio("nessuno"), 0);
    EXPECT_EQ(Q().ufficio("senzaufficio"), 0);
}

TEST_P(CatalogueLists, AUserIdCannotChangeTheStatement) {
    // Quotes of either kind stay inside the id.
    Recordset rs = Q().ItemUserID("anna\"o'x");
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs["IDUfficio"].toLong(), 7);
    EXPECT_EQ(Q().ufficio("anna\"o'x"), 7);
    // An id built to widen the condition finds nothing rather than every user.
    for (const std::string& attack : {std::string("x\" OR \"1\"=\"1"), std::string("x\" OR UserID<>\""),
                                      std::string("x' OR '1'='1"), std::string("\" OR 1=1 OR \"")}) {
        Recordset none = Q().ItemUserID(attack);
        EXPECT_EQ(none.RecordCount(), 0) << attack;
    }
}

TEST_P(CatalogueLists, SettaSaldiInCorsoWritesBothSettings) {
    EXPECT_TRUE(Q().SettaSaldiInCorso(true, D(2025, 3, 14)));
    Recordset rs = db->DS().OpenRecordset("SELECT SaldiInCorso, DataSaldiInCorso FROM Master4", true);
    EXPECT_TRUE(rs["SaldiInCorso"].toBool());
    EXPECT_EQ(rs["DataSaldiInCorso"].toDate(), D(2025, 3, 14));
    // Without a row there is nothing to write, and it still says true.
    Sql("DELETE FROM Master4;");
    EXPECT_TRUE(Q().SettaSaldiInCorso(false, D(2025, 3, 15)));
}

TEST_P(CatalogueLists, AgencyUsersComeWithTheirAgency) {
    Recordset rs = db->DBAgenzie().ListaAgenzieMaestro();
    std::map<std::string, Variant> agencyOf;
    for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) agencyOf[rs["UserID"].toText()] = rs["Agenzia"];
    ASSERT_EQ(agencyOf.size(), 2u);  // only the users flagged Pos
    EXPECT_EQ(agencyOf["mario"].toText(), "Hotel Neve");
    EXPECT_TRUE(agencyOf["luca"].isNull());
    rs.MoveFirst();
    for (const char* f : {"Citta", "Indirizzo", "CAP", "Provincia", "CodiceAgenzia", "AbilitatoWEB", "eMail"})
        EXPECT_TRUE(rs.HasField(f)) << f;
}

INSTANTIATE_LOCAL_BACKENDS(CatalogueLists);

}  // namespace
}  // namespace tw
