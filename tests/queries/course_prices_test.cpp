// Course prices (CDBListinoCorsi and CDBQuery::PrezzoCorso) over school_course_prices.sql:
// season 1 on 5 January, season 2 on 20 January, season 0 on 1 April.
#include <gtest/gtest.h>

#include <map>

#include "platform/Error.h"
#include "queries/CDBListinoCorsi.h"
#include "queries/CDBQuery.h"
#include "tests/queries/QueryTestSupport.h"

namespace tw {
namespace {

using test::SchoolTest;

constexpr int32_t kOrdinario = 201, kOrdinarioWeb = 202, kTemporaneo = 203, kTemporaneoWeb = 204,
                  kSenzaTipo = 205, kCodiceDue = 206;
constexpr int32_t kScuola = 0, kPropria = 1, kSconto10 = 2, kSconto25 = 3, kWeb = 4, kSenzaListino = 5,
                  kScontoIgnoto = 6;

class CoursePrices : public SchoolTest {
protected:
    void SetUp() override { Open("school_course_prices"); }
    CDBListinoCorsi& L() { return db->DBListinoCorsi(); }
    double Prezzo(int32_t course, double day, double days, int32_t agency, int16_t check, bool base) {
        return L().prezzo(course, day, days, 1, 0, agency, check, base);
    }
    // Day count -> price of a consumption list.
    static std::multimap<long, double> Prices(Recordset& rs) {
        std::multimap<long, double> out;
        if (rs.RecordCount() == 0) return out;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) out.emplace(rs["Giorni"].toLong(), rs["Prezzo"].toDouble());
        return out;
    }
    const double alta = D(2025, 1, 5), bassa = D(2025, 1, 20), fuori = D(2025, 4, 1);
};

struct PriceCase {
    const char* what;
    int32_t course;
    double day;
    double days;
    int32_t agency;
    int16_t check;
    bool base;
    double expected;
};

TEST_P(CoursePrices, PrezzoTable) {
    const std::vector<PriceCase> table = {
        {"season 1", kOrdinario, alta, 1, kScuola, 0, false, 100},
        {"season 2", kOrdinario, bassa, 2, kScuola, 0, false, 155},
        {"rounded to cents, half to even", kOrdinario, bassa, 3, kScuola, 0, false, 210.12},
        {"no season: the season-0 list", kOrdinario, fuori, 1, kScuola, 0, false, 90},
        {"first day of a period", kOrdinario, D(2024, 12, 20), 1, kScuola, 0, false, 100},
        {"last day of a period", kOrdinario, D(2025, 1, 6), 1, kScuola, 0, false, 100},
        {"day after a period", kOrdinario, D(2025, 1, 7), 1, kScuola, 0, false, 80},
        {"the season pass is never a course price", kOrdinario, bassa, 6, kScuola, 0, false, 520},
        {"a listed price of 0 without check", kOrdinario, fuori, 3, kScuola, 0, false, 0},
        {"a listed price of 0 under check", kOrdinario, fuori, 3, kScuola, 1, false, -1},
        {"no list without check", kOrdinario, alta, 4, kScuola, 0, false, 0},
        {"no list under check", kOrdinario, alta, 4, kScuola, 1, false, -1},
        {"a negative check flag does not check", kOrdinario, alta, 4, kScuola, -1, false, 0},
        {"Codice 2 is an ordinary course", kCodiceDue, alta, 1, kScuola, 0, false, 100},
        {"ListinoInternet does not matter to ordinary courses", kOrdinarioWeb, alta, 1, kScuola, 0, false, 100},
        {"base-list flag does not matter to ordinary courses", kOrdinario, alta, 1, kScuola, 0, true, 100},
        // Agencies on ordinary courses.
        {"agency with its own list", kOrdinario, alta, 1, kPropria, 1, false, 95},
        {"agency own list of season 0", kOrdinario, fuori, 1, kPropria, 1, false, 85},
        {"agency own list lacks the count: no fallback", kOrdinario, alta, 3, kPropria, 1, false, -1},
        {"agency own list lacks the count, no check", kOrdinario, alta, 3, kPropria, 0, false, 0},
        {"agency without any list, check", kOrdinario, alta, 1, kSenzaListino, 1, false, -1},
        {"agency without any list, no check", kOrdinario, alta, 1, kSenzaListino, 0, false, 0},
        {"unknown discount counts as none", kOrdinario, alta, 1, kScontoIgnoto, 1, false, -1},
        {"discount 10: 90 %", kOrdinario, alta, 1, kSconto10, 1, false, 90},
        {"discount 10 on cents", kOrdinario, bassa, 2, kSconto10, 1, false, 139.5},
        {"discount 25: 0.25 rounds to 0.2, 80 %", kOrdinario, alta, 1, kSconto25, 1, false, 80},
        {"discount 25 on two days", kOrdinario, alta, 2, kSconto25, 1, false, 152},
        {"discount also applies to a missing list", kOrdinario, alta, 4, kSconto10, 1, false, -0.9},
        {"the web agency's own list", kOrdinario, alta, 1, kWeb, 1, false, 97},
        // Temporary course: its own lists under season -99, keyed by the course id.
        {"temporary, base list", kTemporaneo, alta, 1, kScuola, 0, true, 60},
        {"temporary, general list under a null agency", kTemporaneo, alta, 3, kScuola, 0, true, 150},
        {"temporary, no web list: general", kTemporaneo, alta, 2, kScuola, 0, false, 110},
        {"temporary, any season", kTemporaneo, fuori, 1, kScuola, 0, false, 60},
        {"temporary, no check: the agency does not matter", kTemporaneo, alta, 1, kPropria, 0, false, 60},
        {"temporary, no list without check", kTemporaneo, alta, 4, kScuola, 0, false, 0},
        {"temporary, check: the agency's own list", kTemporaneo, alta, 1, kPropria, 1, false, 55},
        {"temporary, check: falls back to the general list", kTemporaneo, alta, 2, kPropria, 1, false, 110},
        {"temporary, check: agency 0 reads agency 0", kTemporaneo, alta, 1, kScuola, 1, false, 60},
        {"temporary, check: nothing at all", kTemporaneo, alta, 4, kPropria, 1, false, -1},
        {"temporary, check with discount: general list discounted", kTemporaneo, alta, 1, kSconto10, 1, false, 54},
        {"temporary, check with discount: fallback", kTemporaneo, alta, 3, kSconto25, 1, false, 120},
        {"temporary with the web list", kTemporaneoWeb, alta, 1, kScuola, 0, false, 65},
        {"temporary with the web list, base list asked", kTemporaneoWeb, alta, 1, kScuola, 0, true, 70},
        // Nothing to price.
        {"0 days", kOrdinario, alta, 0, kScuola, 1, false, 0},
        {"0 days, temporary", kTemporaneo, alta, 0, kPropria, 1, false, 0},
        {"course without type", kSenzaTipo, alta, 1, kScuola, 1, false, 0},
        {"unknown course", 999, alta, 1, kSconto10, 1, false, 0},
    };
    for (const auto& c : table) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(Prezzo(c.course, c.day, c.days, c.agency, c.check, c.base), c.expected);
        // The grid asks through CDBQuery with a whole number of days: the same answer.
        EXPECT_DOUBLE_EQ(
            db->DBQuery().PrezzoCorso(c.course, c.day, static_cast<int16_t>(c.days), c.agency, c.check, c.base),
            c.expected);
    }
}

TEST_P(CoursePrices, WithoutSeasonalListsEveryDayIsPricedFromSeasonZero) {
    // A fresh facade reads the changed setting.
    Sql("UPDATE Master SET ListinoCorsixStagionalita = 0;");
    db = std::make_unique<CTarveloDB>(context);
    ASSERT_TRUE(db->Initializa());
    for (double day : {alta, bassa, fuori}) {
        EXPECT_EQ(Prezzo(kOrdinario, day, 1, kScuola, 0, false), 90) << day;
        EXPECT_EQ(Prezzo(kOrdinario, day, 1, kPropria, 1, false), 85) << day;
        EXPECT_EQ(Prezzo(kOrdinario, day, 3, kScuola, 1, false), -1) << day;  // season 0 holds 0 for 3 days
    }
    // Temporary courses have no seasons anyway.
    EXPECT_EQ(Prezzo(kTemporaneo, bassa, 2, kScuola, 0, true), 110);
}

TEST_P(CoursePrices, DiscountedPricesGoThroughTheSchoolsRounding) {
    Sql("UPDATE Master SET ArrotondamentoVIP = 3;");  // down to the unit
    db = std::make_unique<CTarveloDB>(context);
    ASSERT_TRUE(db->Initializa());
    EXPECT_EQ(Prezzo(kOrdinario, bassa, 2, kSconto10, 1, false), 139);  // 155 x 0.9 = 139.5
    EXPECT_EQ(Prezzo(kOrdinario, bassa, 3, kScuola, 0, false), 210.12);  // no discount, no rounding rule
}

TEST_P(CoursePrices, HourglassOnlyWhenThereIsSomethingToPrice) {
    Prezzo(kOrdinario, alta, 0, kScuola, 0, false);
    Prezzo(kSenzaTipo, alta, 1, kScuola, 0, false);
    EXPECT_EQ(view.pointerChanges, 0);
    EXPECT_EQ(view.events, 0);

    Prezzo(kOrdinario, alta, 1, kScuola, 0, false);
    EXPECT_GT(view.hourglasses, 0);
    EXPECT_EQ(view.events, 2);  // once on entry, once after finding the season
    EXPECT_EQ(view.pointer, MousePointer::Default);
}

TEST_P(CoursePrices, AMissingPriceListTableGivesNoPrice) {
    context.flags.MostraMessaggi = false;
    Sql("DROP TABLE SC_Listino;");
    EXPECT_EQ(Prezzo(kOrdinario, alta, 1, kScuola, 0, false), 0);
    EXPECT_EQ(Prezzo(kOrdinario, alta, 1, kScuola, 1, false), -1);
    EXPECT_EQ(Prezzo(kTemporaneo, alta, 1, kPropria, 1, false), -1);
    EXPECT_EQ(Prezzo(kTemporaneo, alta, 1, kScuola, 0, true), 0);
    EXPECT_EQ(view.pointer, MousePointer::Default);
}

TEST_P(CoursePrices, ACourseLookupThatFailsReachesTheCaller) {
    context.flags.MostraMessaggi = false;
    Sql("DROP TABLE t_Corsi;");
    EXPECT_THROW(Prezzo(kOrdinario, alta, 1, kScuola, 0, false), Error);
}

TEST_P(CoursePrices, ConsumptionListOfAnOrdinaryCourse) {
    struct Case {
        const char* what;
        double day;
        bool web;
        int32_t agency;
        std::multimap<long, double> expected;
    };
    const std::vector<Case> cases = {
        {"the school's list of the season", alta, false, kScuola, {{1, 100}, {2, 190}, {3, 270}}},
        {"season 2 lists the pass too, prices above 0 only", bassa, false, kScuola,
         {{1, 80}, {2, 155}, {3, 210.125}, {6, 500}, {6, 520}}},
        {"season 0 leaves out the price 0", fuori, false, kScuola, {{1, 90}, {2, 170}}},
        {"the web agency's list", alta, true, kScuola, {{1, 97}}},
        {"the web flag with an agency has no effect", alta, true, kPropria, {{1, 95}, {2, 180}}},
        {"an agency's own list", alta, false, kPropria, {{1, 95}, {2, 180}}},
        {"an agency without a list", alta, false, kSenzaListino, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Recordset rs = L().ListaGGConsumo(kOrdinario, c.day, c.web, c.agency);
        ASSERT_TRUE(rs.IsOpen());
        EXPECT_EQ(Prices(rs), c.expected);
        // By number of days.
        long last = 0;
        if (rs.RecordCount() > 0)
            for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) {
                EXPECT_GE(rs["Giorni"].toLong(), last);
                last = rs["Giorni"].toLong();
            }
    }
}

TEST_P(CoursePrices, ConsumptionListOfATemporaryCourseHoldsEveryAgency) {
    Recordset rs = L().ListaGGConsumo(kTemporaneo, fuori, false, kPropria);
    EXPECT_EQ(Prices(rs), (std::multimap<long, double>{
                              {1, 60}, {1, 55}, {1, 50}, {1, 58}, {2, 110}, {2, 95}, {2, 108}, {3, 150}}));
}

TEST_P(CoursePrices, NoConsumptionListWithoutACourseType) {
    EXPECT_FALSE(L().ListaGGConsumo(kSenzaTipo, alta, false, kScuola).IsOpen());
    EXPECT_FALSE(L().ListaGGConsumo(999, alta, false, kScuola).IsOpen());
}

TEST_P(CoursePrices, ConsumptionPriceForANumberOfDays) {
    struct Case {
        const char* what;
        int32_t course;
        double day;
        int16_t days;
        double expected;
    };
    const std::vector<Case> cases = {
        {"ordinary, season 1", kOrdinario, alta, 2, 190},
        {"ordinary, not rounded", kOrdinario, bassa, 3, 210.125},
        {"ordinary, season 0", kOrdinario, fuori, 1, 90},
        {"ordinary, price 0 is no price", kOrdinario, fuori, 3, 0},
        {"ordinary, no such count", kOrdinario, alta, 4, 0},
        {"temporary, one day", kTemporaneo, alta, 1, 58},
        {"temporary, two days", kTemporaneo, alta, 2, 108},
        {"temporary, no such count", kTemporaneo, alta, 3, 0},
        {"no type", kSenzaTipo, alta, 1, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(L().ListinoGGConsumo(c.course, c.day, c.days), c.expected) << c.what;
}

TEST_P(CoursePrices, SeasonListExists) {
    struct Case {
        const char* what;
        int32_t course, season;
        Variant agency;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"general list of season 1", kOrdinario, 1, Variant::Null(), true},
        {"season 0", kOrdinario, 0, Variant(int32_t{0}), false},  // its id is 0
        {"an unknown season", kOrdinario, 9, Variant::Null(), false},
        {"agency with its own list", kOrdinario, 1, Variant(kPropria), true},
        {"agency own list lacks the season", kOrdinario, 2, Variant(kPropria), false},
        {"agency with discount: any list of the season", kOrdinario, 2, Variant(kSconto10), true},
        {"course without type", kSenzaTipo, 1, Variant::Null(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(L().EsisteListinoDellaStagionalita(c.course, c.season, c.agency), c.expected) << c.what;
}

INSTANTIATE_LOCAL_BACKENDS(CoursePrices);

}  // namespace
}  // namespace tw
