// Courses and course days: the course list to publish (CDBQuery::ListaCorsiWeb), the days of
// a course (RigheCorso, written back), and CDBCorsi over school_catalogue.sql.
#include <gtest/gtest.h>

#include <algorithm>

#include "config/CConfigurazione.h"
#include "queries/CDBCorsi.h"
#include "queries/CDBListinoCorsi.h"
#include "queries/CDBQuery.h"
#include "tests/queries/QueryTestSupport.h"

namespace tw {
namespace {

using test::SchoolTest;
using IdList = std::vector<long>;

class CourseQueries : public SchoolTest {
protected:
    void SetUp() override { Open("school_catalogue"); }
    CDBQuery& Q() { return db->DBQuery(); }
    CDBCorsi& C() { return db->DBCorsi(); }
};

TEST_P(CourseQueries, CoursesToPublishFollowDateCycleAndCourse) {
    struct Case {
        const char* what;
        int16_t cycles, cycle;
        int32_t course;
        IdList expected;
    };
    // By course type order (type 20 before type 10), then course order.
    const std::vector<Case> cases = {
        {"one cycle lists both identities", 1, 1, 0, {102, 101, 103}},
        {"one cycle ignores the cycle number", 1, 2, 0, {102, 101, 103}},
        {"first of two cycles", 2, 1, 0, {102, 101}},
        {"second of two cycles", 2, 2, 0, {103}},
        {"one course", 1, 1, 101, {101}},
        {"a negative id lists all", 1, 1, -1, {102, 101, 103}},
        {"a course with web days only before the date", 1, 1, 104, {}},
        {"a course not on the web", 1, 1, 105, {}},
        {"a course of the other identity", 2, 1, 103, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        context.flags.NumeroCicli = c.cycles;
        Recordset rs = Q().ListaCorsiWeb(D(2025, 1, 10), c.cycle, c.course);
        ASSERT_TRUE(rs.IsOpen());
        EXPECT_EQ(Ids(rs, "IdCorso"), c.expected);
    }
}

TEST_P(CourseQueries, CourseListHasOneRowPerCourseWithItsColumns) {
    // Course 101 has four web days from 10 January on (one reserved) and is listed once.
    Recordset rs = Q().ListaCorsiWeb(D(2025, 1, 10), 1, 101);
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs["DescrizioneCorso"].toText(), "Sci adulti");
    EXPECT_EQ(rs["NrGiorni"].toLong(), 5);
    EXPECT_EQ(rs["TitoloWebLang1"].toText(), "Adult ski");
    EXPECT_FALSE(rs["ListinoInternet"].toBool());
    EXPECT_EQ(rs.Fields().size(), 35u);
    for (const char* f : {"GiorniSessione", "TipoAcconto", "ValoreAcconto", "Settimanale", "TipoVenditaWEB",
                          "SoloDalPrimoGiornoWEB", "SoloPrimiGiorni", "continuativoWEB"})
        EXPECT_TRUE(rs.HasField(f)) << f;
    // From 12 January the reserved day is still a web day; from 14 January none is left.
    EXPECT_EQ(Q().ListaCorsiWeb(D(2025, 1, 12), 1, 101).RecordCount(), 1);
    EXPECT_EQ(Q().ListaCorsiWeb(D(2025, 1, 14), 1, 101).RecordCount(), 0);
}

TEST_P(CourseQueries, CourseDaysFromTheDateLeaveOutReservedAndOfficeDays) {
    Recordset rs = Q().RigheCorso(101, D(2025, 1, 10));
    EXPECT_EQ(Ids(rs, "IdRigaCorso"), (IdList{1012, 1013}));
    rs.MoveFirst();
    EXPECT_EQ(rs["ritrovo"].toText(), "Piazzale funivia");
    EXPECT_EQ(rs["Maps"].toText(), "https://maps.example/1");
    EXPECT_EQ(rs["Data"].toDate(), D(2025, 1, 10));
    EXPECT_EQ(rs["Dalle"].toDate(), T(9, 0));
    rs.MoveNext();
    EXPECT_TRUE(rs["PrimoGiornoWebForzato"].toBool());
}

TEST_P(CourseQueries, CourseDaysAreWrittenBack) {
    Recordset rs = Q().RigheCorso(101, D(2025, 1, 10));
    ASSERT_TRUE(rs.IsUpdatable());
    rs.MoveFirst();
    rs.SetField("PrimoGiornoWeb", Variant(true));
    rs.Update();
    rs.MoveNext();
    rs.Update({"PrimoGiornoWeb"}, {Variant(true)});

    Recordset check = db->DS().OpenRecordset(
        "SELECT IdRigaCorso FROM t_RigheCorso WHERE PrimoGiornoWeb = -1 ORDER BY IdRigaCorso", true);
    EXPECT_EQ(Ids(check, "IdRigaCorso"), (IdList{1012, 1013}));
}

TEST_P(CourseQueries, ItemCorsoBringsTheTypeServices) {
    Recordset rs = Q().ItemCorso(101);
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs["Descrizione"].toText(), "Sci adulti");
    EXPECT_EQ(rs["IdServizioAgg1"].toLong(), 100);
    EXPECT_EQ(rs["IdServizioAgg3"].toLong(), 999);
    EXPECT_TRUE(rs["IdServizioAgg4"].isNull());
    EXPECT_EQ(Q().ItemCorso(999).RecordCount(), 0);
}

TEST_P(CourseQueries, CourseType) {
    EXPECT_EQ(Q().IdTipoDiCorsoDaCorso(101), 10);
    EXPECT_EQ(Q().IdTipoDiCorsoDaCorso(999), 0);
    EXPECT_EQ(C().IdTipoDiCorsoDaCorso(102), 20);
    EXPECT_EQ(C().IdTipoDiCorsoDaCorso(999), 0);
    Sql("UPDATE t_Corsi SET IDTipoDiCorso = NULL WHERE IdCorso = 101;");
    EXPECT_EQ(C().IdTipoDiCorsoDaCorso(101), 0);
    EXPECT_EQ(Q().IdTipoDiCorsoDaCorso(101), 0);
}

TEST_P(CourseQueries, CourseListsOfCDBCorsi) {
    struct Case {
        bool soloAttivi;
        int16_t ordine;
        bool soloWeb;
        IdList expected;
        bool sorted;  // order 2 asks for none
    };
    const std::vector<Case> cases = {
        {false, 0, false, {102, 101, 103, 104, 105, 106}, true},
        {true, 0, true, {102, 101, 103, 104, 106}, true},
        {false, 1, false, {102, 105, 104, 101, 103, 106}, true},
        {false, 2, false, {101, 102, 103, 104, 105, 106}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ordine " << c.ordine);
        Recordset rs = C().Lista(c.soloAttivi, c.ordine, c.soloWeb);
        IdList got = Ids(rs, "IdCorso");
        if (!c.sorted) std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.expected);
    }
    Recordset one = C().Item(101);
    ASSERT_EQ(one.RecordCount(), 1);
    EXPECT_EQ(one["TipoCorso"].toText(), "Collettivo sci");
    EXPECT_EQ(one["TipoCorsoOrdine"].toLong(), 2);
    EXPECT_EQ(one["Specialita"].toText(), "Sci alpino");
    EXPECT_EQ(one["SpecialitaBreve"].toText(), "SA");
    EXPECT_EQ(C().numero(false), 6);
    EXPECT_EQ(C().numero(true), 5);
}

TEST_P(CourseQueries, SingleCourseValues) {
    EXPECT_TRUE(C().Temporaneo(105));
    EXPECT_FALSE(C().Temporaneo(101));   // Codice 0
    EXPECT_FALSE(C().Temporaneo(106));   // Codice null
    EXPECT_FALSE(C().Temporaneo(999));
    Sql("UPDATE t_Corsi SET Codice = 2 WHERE IdCorso = 101;");
    EXPECT_FALSE(C().Temporaneo(101));

    EXPECT_TRUE(C().ListinoInternet(102));
    EXPECT_FALSE(C().ListinoInternet(101));
    EXPECT_FALSE(C().ListinoInternet(999));
    EXPECT_EQ(C().PenaleProlungamento(101), 12.5);
    EXPECT_EQ(C().PenaleProlungamento(102), 0);
    EXPECT_EQ(C().descrizione(103), "Sci club");
    EXPECT_EQ(C().descrizione(999), "");
    EXPECT_EQ(C().NumPers(101), 8);
    EXPECT_EQ(C().NumPers(102), 0);
}

TEST_P(CourseQueries, DaysOfACourse) {
    EXPECT_FALSE(C().NonEsisteGiorno(101, D(2025, 1, 10)));
    EXPECT_TRUE(C().NonEsisteGiorno(101, D(2025, 1, 14)));
    EXPECT_FALSE(C().NonEsisteGiorno(106, D(2025, 1, 20)));  // the date twice
    EXPECT_TRUE(C().NonEsisteGiorno(102, D(2025, 1, 20)));   // another course's date

    EXPECT_EQ(C().DataDaSelezione(1013), D(2025, 1, 11));
    EXPECT_EQ(C().DataDaSelezione(9999), Today());
    Sql("UPDATE t_RigheCorso SET Data = NULL WHERE IdRigaCorso = 1013;");
    EXPECT_EQ(C().DataDaSelezione(1013), D(1980, 1, 1));

    Recordset riga = C().ItemRiga(1011);
    ASSERT_EQ(riga.RecordCount(), 1);
    EXPECT_EQ(riga["SplitInizio"].toLong(), 1);
    EXPECT_EQ(riga["SplitFine"].toLong(), 2);
    EXPECT_EQ(riga["Minuti"].toLong(), 90);
    EXPECT_EQ(riga["IdZona"].toLong(), 1);
}

TEST_P(CourseQueries, FirstAndLastDay) {
    EXPECT_EQ(C().PrimoGiorno(101), D(2025, 1, 9));
    EXPECT_EQ(C().UltimoGiorno(101), D(2025, 1, 13));
    // A course without days: the aggregate gives one null row.
    EXPECT_EQ(C().PrimoGiorno(999), D(1980, 1, 1));
    EXPECT_EQ(C().UltimoGiorno(999), D(1980, 1, 1));
}

TEST_P(CourseQueries, InMemoryDayList) {
    Recordset rs = C().CreaRighe();
    ASSERT_TRUE(rs.IsOpen());
    EXPECT_EQ(rs.RecordCount(), 0);
    std::vector<std::string> names;
    for (const auto& f : rs.Fields()) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Data", "AP", "Dalle", "Alle", "GiornataIntera", "IDZona", "InWeb"}));
    rs.AddNew({"Data", "AP", "IDZona", "InWeb"}, {Variant::Date(D(2025, 1, 10)), Variant("M"), Variant(int64_t{2}),
                                                  Variant(true)});
    EXPECT_EQ(rs.RecordCount(), 1);
    rs.MoveFirst();
    EXPECT_EQ(rs["AP"].toText(), "M");
    // Each call gives a list of its own.
    EXPECT_EQ(C().CreaRighe().RecordCount(), 0);
}

// Seasons of a day, as both classes find them (school_course_prices.sql).
class SeasonOfADay : public SchoolTest {
protected:
    void SetUp() override { Open("school_course_prices"); }
};

TEST_P(SeasonOfADay, PeriodLimitsAreInclusive) {
    const std::vector<std::pair<double, int32_t>> cases = {
        {D(2024, 12, 19), 0}, {D(2024, 12, 20), 1}, {D(2025, 1, 6), 1}, {D(2025, 1, 7), 2},
        {D(2025, 2, 9), 2},   {D(2025, 2, 10), 1},  {D(2025, 3, 2), 1}, {D(2025, 3, 3), 0},
    };
    for (const auto& [day, season] : cases) {
        EXPECT_EQ(db->DBCorsi().IdStagionalitaDelGiorno(day), season) << day;
        EXPECT_EQ(db->DBListinoCorsi().IdStagionalitaDelGiorno(day), season) << day;
    }
    EXPECT_GT(view.hourglasses, 0);
}

TEST_P(SeasonOfADay, AFailingLookupGivesNoSeason) {
    context.flags.MostraMessaggi = false;
    Sql("DROP TABLE t_Periodi;");
    EXPECT_EQ(db->DBCorsi().IdStagionalitaDelGiorno(D(2025, 1, 1)), 0);
    EXPECT_EQ(db->DBListinoCorsi().IdStagionalitaDelGiorno(D(2025, 1, 1)), 0);
}

INSTANTIATE_LOCAL_BACKENDS(CourseQueries);
INSTANTIATE_LOCAL_BACKENDS(SeasonOfADay);

}  // namespace
}  // namespace tw
