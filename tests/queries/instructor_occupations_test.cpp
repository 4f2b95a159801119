// Instructor occupations (CDBQuery::PlanMaestro, OreImpegnateMaestro) over the four sources
// of school_instructor_occupations.sql: instructor 1 on 15 January 2025 teaches 09-11,
// has a lesson 11-12 (12-13 and 13-14 refunded), a second-identity occupation 14-15 and a
// special one 15-17.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "queries/CDBQuery.h"
#include "tests/queries/QueryTestSupport.h"

namespace tw {
namespace {

using test::SchoolTest;

class InstructorOccupations : public SchoolTest {
protected:
    void SetUp() override { Open("school_instructor_occupations"); }
    CDBQuery& Q() { return db->DBQuery(); }
    // Start hours of the occupations found.
    static std::set<int> Starts(Recordset& rs) {
        std::set<int> out;
        if (rs.RecordCount() == 0) return out;
        for (rs.MoveFirst(); !rs.IsEOF(); rs.MoveNext()) out.insert(SplitDate(rs["Dalle"].toDate()).hour);
        return out;
    }
    const double day = D(2025, 1, 15);
};

TEST_P(InstructorOccupations, PlanFindsWhatOverlapsTheInterval) {
    struct Case {
        const char* what;
        int32_t instructor;
        double from, to;
        std::set<int> starts;
    };
    const std::vector<Case> cases = {
        {"the whole day: one of each source, refunded lessons left out", 1, T(8, 0), T(18, 0), {9, 11, 14, 15}},
        {"across the end of the course", 1, T(10, 30), T(11, 30), {9, 11}},
        {"occupations that only touch the interval do not overlap", 1, T(11, 0), T(14, 0), {11}},
        {"inside the special occupation", 1, T(16, 0), T(16, 30), {15}},
        {"another instructor's course day", 2, T(8, 0), T(18, 0), {11}},
        {"nobody", 3, T(8, 0), T(18, 0), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Recordset rs = Q().PlanMaestro(c.instructor, day, c.from, c.to);
        ASSERT_TRUE(rs.IsOpen());
        EXPECT_EQ(Starts(rs), c.starts);
        if (rs.RecordCount() > 0) {
            rs.MoveFirst();
            EXPECT_EQ(rs["IDMaestro"].toLong(), c.instructor);
            EXPECT_EQ(rs["Data"].toDate(), day);
        }
    }
    EXPECT_EQ(Q().PlanMaestro(1, D(2025, 1, 16), T(8, 0), T(9, 30)).RecordCount(), 1);
}

TEST_P(InstructorOccupations, BusySlotsAreThoseAnOccupationCoversWhole) {
    struct Case {
        const char* what;
        std::vector<double> starts, ends;
        int16_t expected;
    };
    std::vector<double> none(21, 0.0);
    auto slots = [&](std::vector<std::pair<double, double>> s) {
        std::vector<double> a = none, b = none;
        for (size_t i = 0; i < s.size(); ++i) std::tie(a[i * 2], b[i * 2]) = s[i];  // every other slot unused
        return std::make_pair(a, b);
    };
    const std::vector<std::pair<const char*, std::pair<std::vector<std::pair<double, double>>, int16_t>>> cases = {
        {"the course's own hours", {{{T(9, 0), T(11, 0)}}, 1}},
        {"part of the course", {{{T(9, 30), T(10, 30)}}, 1}},
        {"two slots, two sources", {{{T(9, 0), T(11, 0)}, {T(14, 0), T(15, 0)}}, 2}},
        {"a slot across two occupations is covered by neither", {{{T(10, 0), T(12, 0)}}, 0}},
        {"a refunded lesson does not count", {{{T(12, 0), T(13, 0)}}, 0}},
        {"four sources", {{{T(9, 0), T(10, 0)}, {T(11, 0), T(12, 0)}, {T(14, 0), T(15, 0)}, {T(16, 0), T(17, 0)}}, 4}},
    };
    for (const auto& [what, c] : cases) {
        auto [starts, ends] = slots(c.first);
        EXPECT_EQ(Q().OreImpegnateMaestro(1, starts, ends, day), c.second) << what;
    }
    // The last of the 21 slots counts too.
    std::vector<double> starts = none, ends = none;
    starts[20] = T(15, 0);
    ends[20] = T(16, 0);
    EXPECT_EQ(Q().OreImpegnateMaestro(1, starts, ends, day), 1);
    EXPECT_EQ(Q().OreImpegnateMaestro(2, starts, ends, day), 0);
}

INSTANTIATE_LOCAL_BACKENDS(InstructorOccupations);

}  // namespace
}  // namespace tw
