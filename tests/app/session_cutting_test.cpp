/*
 * Checks the session-cutting functions against small hand-built calendars. Days builds CourseDay
 * lists whose dates are the serial 100 plus the day number. Text and Marks subtract the 100 again,
 * so results read as day numbers such as "1-5 6-10". Most tests run a table of named cases through
 * one function (FirstDayMarks, SessionsFromStart, SessionsFromFirstDays or ContinuousSessions) and
 * print the case name on a mismatch.
 */
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "publication/SessionCutting.h"

namespace tw {
namespace {

// Days 1..n of a month as serials 100 + day, with the given first days.
std::vector<CourseDay> Days(std::vector<int> dayNumbers, std::set<int> firstDays = {}, std::set<int> forced = {}) {
    std::vector<CourseDay> days;
    // Each CourseDay is built from the date, whether d is in firstDays and whether d is in forced.
    // Both sets default to empty, so by default no day is flagged.
    for (int d : dayNumbers) days.push_back({100.0 + d, firstDays.count(d) > 0, forced.count(d) > 0});
    return days;
}

// Both ends are included, so Range(1, 14) gives 14 days. A from above to gives an empty list.
std::vector<int> Range(int from, int to) {
    std::vector<int> v;
    for (int d = from; d <= to; ++d) v.push_back(d);
    return v;
}

// Sessions as "first-last" day numbers, e.g. "1-5 6-10".
std::string Text(const std::vector<CourseDay>& days, const std::vector<SessionSpan>& sessions) {
    std::ostringstream out;
    for (const auto& s : sessions) {
        // tellp() is 0 only while nothing has been written, so sessions are separated by one space
        // with none leading.
        if (out.tellp() > 0) out << ' ';
        // SessionSpan's first and last are indexes into days, not day numbers. With gapped days,
        // index 4 is day 6, which is why the date is looked up.
        out << int(days[s.first].date - 100) << '-' << int(days[s.last].date - 100);
    }
    return out.str();
}

// marks must be at least as long as days, because every index of days is read from it.
std::string Marks(const std::vector<CourseDay>& days, const std::vector<bool>& marks) {
    std::ostringstream out;
    for (size_t i = 0; i < days.size(); ++i)
        if (marks[i]) out << (out.tellp() > 0 ? " " : "") << int(days[i].date - 100);
    return out.str();
}

TEST(FirstDayMarks, Cases) {
    // Day 5 is missing, so in the "gap" case day 6, the first day after the gap, is marked.
    std::vector<int> gapped = {1, 2, 3, 4, 6, 7, 8};
    struct Case {
        const char* name;
        std::vector<CourseDay> days;
        bool weekly;
        int16_t nrGiorni;
        bool soloDalPrimo;
        const char* marks;
    } cases[] = {
        {"no days", {}, false, 5, false, ""},
        {"gap, not weekly", Days(gapped), false, 5, false, "1 6"},
        {"weekly 6 over 14 days", Days(Range(1, 14)), true, 6, false, "1 8"},
        {"weekly 7 over 21 days", Days(Range(1, 21)), true, 7, false, "1 8 15"},
        {"weekly 7 after a gap", Days({1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17}), true, 7, false, "1 10 17"},
        {"not weekly, no gap", Days(Range(1, 14)), false, 6, false, "1"},
        {"forced first day counts when sold from first days", Days(Range(1, 9), {}, {5}), false, 3, true, "1 5"},
        {"forced first day ignored otherwise", Days(Range(1, 9), {}, {5}), false, 3, false, "1"},
        {"forced restarts the weekly count", Days(Range(1, 14), {}, {3}), true, 6, true, "1 3 10"},
    };
    // Example for "weekly 7 after a gap": day 1 is marked, then day 10 after the gap, then day 17,
    // seven days after 10.
    for (const auto& c : cases)
        EXPECT_EQ(Marks(c.days, FirstDayMarks(c.days, c.weekly, c.nrGiorni, c.soloDalPrimo)), c.marks) << c.name;
}

TEST(SessionsFromStart, Cases) {
    std::set<int> all;
    for (int d = 1; d <= 15; ++d) all.insert(d);
    struct Case {
        const char* name;
        std::vector<CourseDay> days;
        int16_t length;
        bool soloPrimi;
        const char* sessions;
    } cases[] = {
        {"every day a first day, length 5", Days(Range(1, 15), all), 5, false, "1-5 6-10 11-15"},
        {"every day a first day, only first days", Days(Range(1, 4), all), 5, true, "1-1 2-2 3-3 4-4"},
        {"first days beyond the length", Days(Range(1, 12), {1, 8}), 5, false, "1-7 8-12"},
        {"first day inside the length extends", Days(Range(1, 12), {1, 3, 9}), 5, false, "1-8 9-12"},
        {"length 0: every first day starts", Days(Range(1, 6), {1, 3, 4}), 0, false, "1-2 3-3 4-6"},
        {"one day", Days({1}, {1}), 5, false, "1-1"},
        {"gaps are walked over", Days({1, 2, 3, 8, 9, 10}, {1, 8}), 3, false, "1-3 8-10"},
    };
    // The 0 starts every walk at index 0. In "first days beyond the length" the next first day is
    // day 8, so the session from day 1 runs past length 5 to day 7.
    for (const auto& c : cases) EXPECT_EQ(Text(c.days, SessionsFromStart(c.days, 0, c.length, c.soloPrimi)), c.sessions) << c.name;
    auto days = Days(Range(1, 10), {3, 6});
    // Index 2 is day 3, so day 1 and day 2 belong to no session.
    EXPECT_EQ(Text(days, SessionsFromStart(days, 2, 3, false)), "3-5 6-10");  // the walk starts at the start day
    // A start index equal to the number of days leaves nothing to walk and gives no sessions.
    EXPECT_TRUE(SessionsFromStart(days, 10, 3, false).empty());
}

TEST(SessionsFromFirstDays, Cases) {
    struct Case {
        const char* name;
        std::vector<CourseDay> days;
        int16_t length;
        const char* sessions;
    } cases[] = {
        {"first days 1, 5, 9 with length 3", Days(Range(1, 9), {1, 5, 9}), 3, "1-4 5-8 9-9"},
        {"first days 1, 2, 7 with length 3 (overlap)", Days(Range(1, 9), {1, 2, 7}), 3, "1-3 2-6 7-9"},
        {"first day late in the last session starts one", Days(Range(1, 9), {1, 7, 8}), 3, "1-6 7-9 8-9"},
        {"only one first day runs to the end", Days(Range(1, 6), {1}), 3, "1-6"},
        {"length 1: the session is its first day", Days(Range(1, 6), {1, 4}), 1, "1-1 4-4"},
        {"never ends right after a gap", Days({1, 2, 3, 5, 6, 8}, {1, 6}), 2, "1-3 6-6"},
    };
    for (const auto& c : cases) {
        std::set<double> dates;
        for (const auto& d : c.days) dates.insert(d.date);
        // The predicate answers whether a date is a course day. This is what lets the "never ends
        // right after a gap" case see that days 4 and 7 are missing.
        auto hasDay = [&](double date) { return dates.count(date) > 0; };
        // The walk starts at index 0, as in the SessionsFromStart cases.
        auto sessions = SessionsFromFirstDays(c.days, 0, c.length, hasDay);
        EXPECT_EQ(Text(c.days, sessions), c.sessions) << c.name;
        // Every first day of the walked days starts a session; none runs past the last day.
        std::set<size_t> starts;
        for (const auto& s : sessions) {
            starts.insert(s.first);
            EXPECT_LE(s.first, s.last) << c.name;
            EXPECT_LT(s.last, c.days.size()) << c.name;
        }
        // Sessions may overlap, as in "1-3 2-6 7-9", but no first day may be left without a
        // session of its own.
        for (size_t i = 0; i < c.days.size(); ++i) {
            if (c.days[i].firstDay) {
                EXPECT_TRUE(starts.count(i)) << c.name << " day " << i + 1;
            }
        }
    }
}

TEST(ContinuousSessions, CutBeforeForcedFirstDays) {
    auto none = Days(Range(1, 10));
    // With no forced day the whole course is one session.
    EXPECT_EQ(Text(none, ContinuousSessions(none)), "1-10");
    auto forced = Days(Range(1, 10), {}, {4, 8});
    EXPECT_EQ(Text(forced, ContinuousSessions(forced)), "1-3 4-7 8-10");
    auto forcedFirst = Days(Range(1, 5), {}, {1});
    // A forced first day at index 0 does not open an empty session before it.
    EXPECT_EQ(Text(forcedFirst, ContinuousSessions(forcedFirst)), "1-5");
    auto lastForced = Days(Range(1, 5), {}, {5});
    EXPECT_EQ(Text(lastForced, ContinuousSessions(lastForced)), "1-4 5-5");
    // The meeting point is that of the session's last day.
    auto spans = ContinuousSessions(forced);
    EXPECT_EQ(spans[0].place, 2u);
    EXPECT_TRUE(ContinuousSessions({}).empty());
    // More than 1000 days without a forced first day are cut after 1001 days.
    std::vector<int> many = Range(1, 1500);
    auto longCourse = Days(many);
    auto longSessions = ContinuousSessions(longCourse);
    ASSERT_EQ(longSessions.size(), 2u);
    EXPECT_EQ(longSessions[0].last, 1000u);
}

}  // namespace
}  // namespace tw
