// Private-lesson price lists of CDBQuery over school_private_prices.sql.
#include <gtest/gtest.h>

#include <map>

#include "queries/CDBQuery.h"
#include "tests/queries/QueryTestSupport.h"

namespace tw {
namespace {

using test::SchoolTest;
using IdList = std::vector<long>;

class PrivatePrices : public SchoolTest {
protected:
    void SetUp() override { Open("school_private_prices"); }
    CDBQuery& Q() { return db->DBQuery(); }
    static std::map<long, Variant> ByPersons(Recordset& rs) {
        std::map<long, Variant> out;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) out[rs["NumeroPersone"].toLong()] = rs["Prezzo"];
        return out;
    }
};

TEST_P(PrivatePrices, BaseListOfAnAgency) {
    // Agency 1 has a list of its own; agency 2 has a private-lesson discount and reads the
    // school's list (agency 0), to which the discount applies later.
    struct Case {
        const char* what;
        int32_t season, agency;
        int16_t band;
        IdList persons;
    };
    const std::vector<Case> cases = {
        {"the school", 1, 0, 1, {1, 2, 3, 4}},
        {"own list", 1, 1, 1, {1, 2}},
        {"discounted agency reads agency 0", 1, 2, 1, {1, 2, 3, 4}},
        {"another band", 1, 0, 2, {1}},
        {"another season", 2, 1, 1, {2}},
        {"an unknown agency has no discount and no list", 1, 9, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Recordset rs = Q().ListinoBase(c.season, c.agency, c.band);
        EXPECT_EQ(Ids(rs, "NumeroPersone"), c.persons);  // by number of persons
    }
    Recordset own = Q().ListinoBase(1, 1, 1);
    auto prices = ByPersons(own);
    EXPECT_EQ(prices[1].toDouble(), 45);
    EXPECT_EQ(prices[2].toDouble(), 65);
    EXPECT_EQ(own.Fields().size(), 2u);
}

TEST_P(PrivatePrices, SchoolPriceOrTheDefault) {
    struct Case {
        const char* what;
        int32_t season;
        int16_t persons, band;
        double expected;
    };
    const std::vector<Case> cases = {
        {"listed", 1, 1, 1, 50},
        {"another band", 1, 1, 2, 60},
        {"a price of 0 gives the default", 1, 3, 1, 99},
        {"a null price gives the default", 1, 4, 1, 99},
        {"no row gives the default", 1, 5, 1, 99},
        {"only the school's list counts", 2, 2, 1, 99},
    };
    for (const auto& c : cases) EXPECT_EQ(Q().PrezzoListinoPrivata(c.season, c.persons, c.band, 99), c.expected) << c.what;
}

TEST_P(PrivatePrices, PeriodsOfTheSeasonsWithAOnePersonPrice) {
    Recordset school = Q().StagionalitaPeriodi(0);
    // Season 3 has a one-person price of 0; the periods come by start date, once each
    // although season 1 has two one-person prices.
    EXPECT_EQ(Ids(school, "IDStagionalita"), (IdList{1, 2, 1}));
    school.MoveFirst();
    EXPECT_EQ(school["Dal"].toDate(), D(2024, 12, 20));
    EXPECT_EQ(school["Al"].toDate(), D(2025, 1, 6));
    EXPECT_EQ(school["Stagionalita"].toText(), "Alta");
    EXPECT_TRUE(school["ListinoFasceOrarie"].toBool());
    EXPECT_EQ(school["FasciaDalle"].toDate(), T(9, 0));

    // Agency 1 has a one-person price in season 1 only.
    Recordset agency = Q().StagionalitaPeriodi(1);
    EXPECT_EQ(Ids(agency, "IDStagionalita"), (IdList{1, 1}));
    EXPECT_EQ(Q().StagionalitaPeriodi(2).RecordCount(), 0);
}

TEST_P(PrivatePrices, OffersOnTheWebWithAPrice) {
    Recordset school = Q().ListaOfferte(1, 0);
    EXPECT_EQ(Ids(school, "IDOfferta"), (IdList{2, 1}));  // by start time: agency 0 and null alike
    Recordset agency = Q().ListaOfferte(1, 1);
    EXPECT_EQ(Ids(agency, "IDOfferta"), (IdList{4}));
    EXPECT_EQ(Q().ListaOfferte(2, 0).RecordCount(), 1);
    EXPECT_GT(view.hourglasses, 0);

    // The offers can be changed through the list.
    ASSERT_TRUE(agency.IsUpdatable());
    agency.MoveFirst();
    agency.Update({"Prezzo"}, {Variant(22.5)});
    Recordset again = Q().ListaOfferte(1, 1);
    EXPECT_EQ(again["Prezzo"].toDouble(), 22.5);
}

INSTANTIATE_LOCAL_BACKENDS(PrivatePrices);

}  // namespace
}  // namespace tw
