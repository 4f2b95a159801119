/*
 * Turns a course's days, in date order, into first-day marks and session spans. FirstDayMarks
 * decides which days start a block. The three session functions read those marks (firstDay) or the
 * forced marks and cut the days into index ranges. They differ in whether sessions may start on
 * any day, only on first days (where they may overlap), or on forced days of a continuous course.
 */
#include "publication/SessionCutting.h"

namespace tw {

std::vector<bool> FirstDayMarks(const std::vector<CourseDay>& days, bool weekly, int16_t nrGiorni,
                                bool soloDalPrimoGiorno) {
    std::vector<bool> marks(days.size(), false);
    if (days.empty()) return marks;
    marks[0] = true;
    double previous = days[0].date;
    int counter = 0;
    for (size_t i = 1; i < days.size(); ++i) {
        if (days[i].forced && soloDalPrimoGiorno) {
            marks[i] = true;
            counter = 0;
            previous = days[i].date;
            continue;
        }
        // A missing calendar day between two course days counts as a gap.
        if (days[i].date > previous + 1) {
            marks[i] = true;
            counter = (weekly && nrGiorni == 7) ? -1 : 0;
        }
        previous = days[i].date;
        ++counter;
        // Traced on consecutive days from the start: nrGiorni 7 uses >= and marks indexes 0, 7,
        // 14. nrGiorni 3 uses > and marks indexes 0 and 4. After a gap with nrGiorni 7, the -1
        // brings the count to 0 on the gap day, so the next mark falls 7 days after it.
        if (weekly && nrGiorni < 7 && counter > nrGiorni) {
            marks[i] = true;
            counter = 0;
        } else if (weekly && nrGiorni >= 7 && counter >= nrGiorni) {
            marks[i] = true;
            counter = 0;
        }
    }
    return marks;
}

std::vector<SessionSpan> SessionsFromStart(const std::vector<CourseDay>& days, size_t start, int16_t length,
                                           bool soloPrimiGiorni) {
    std::vector<SessionSpan> out;
    if (start >= days.size()) return out;
    size_t sessionStart = start, last = start;
    int counter = 1;
    // For example, with length 3, start 0 and first days at 0, 2, 3 and 5, the first day at 2 does
    // not close (only 2 days so far), the one at 3 closes [0,2], and the walk ends with [3,5].
    for (size_t i = start + 1; i < days.size(); ++i) {
        last = i - 1;
        bool first = days[i].firstDay;
        bool closes;
        if (length != 0) {
            closes = first && (soloPrimiGiorni || counter >= length);
        } else {
            closes = first;
        }
        if (closes) {
            out.push_back({sessionStart, last, sessionStart});
            sessionStart = i;
            counter = 1;
        } else {
            ++counter;
        }
    }
    last = days.size() - 1;
    out.push_back({sessionStart, last, sessionStart});
    return out;
}

std::vector<SessionSpan> SessionsFromFirstDays(const std::vector<CourseDay>& days, size_t start, int16_t length,
                                               const std::function<bool(double)>& hasDay) {
    std::vector<SessionSpan> out;
    if (start >= days.size()) return out;
    // The session ends on `last`, moved back over a day that follows a gap.
    auto close = [&](size_t first, size_t last) {
        if (length < 2) {
            last = first;
        } else {
            // No course day right before `last`: end on the course day before the gap.
            if (last > first && !hasDay(days[last].date - 1)) --last;
        }
        out.push_back({first, last, first});
    };
    size_t sessionStart = start;
    int counter = 1;
    // Index 0 can serve as "none" because i always starts above start, so a remembered day is
    // never 0.
    size_t remembered = 0;  // a later first day inside the running session (0 = none met)
    size_t i = start + 1;
    while (true) {
        if (i >= days.size()) {
            close(sessionStart, days.size() - 1);
            if (remembered == 0) break;
            // A first day inside the last session starts a session of its own.
            sessionStart = remembered;
            remembered = 0;
            counter = 1;
            i = sessionStart + 1;
            continue;
        }
        bool first = days[i].firstDay;
        if (!first && remembered == 0) {
            ++counter;
        } else if (counter < length) {
            if (first && remembered == 0) remembered = i;
            ++counter;
        } else {
            close(sessionStart, i - 1);
            counter = 1;
            if (remembered != 0) {
                // The walk resumes from the remembered first day. The ++i below then moves to the
                // day after it, which makes the sessions overlap.
                i = remembered;
                remembered = 0;
            }
            sessionStart = i;
        }
        ++i;
    }
    return out;
}

std::vector<SessionSpan> ContinuousSessions(const std::vector<CourseDay>& days) {
    std::vector<SessionSpan> out;
    if (days.empty()) return out;
    size_t start = 0;
    while (start < days.size()) {
        size_t end = start;
        size_t walked = 0;
        // The running start itself may be a forced first day: look from the day after it.
        while (end + 1 < days.size() && !days[end + 1].forced && walked < 1000) {
            ++end;
            ++walked;
        }
        // Here the place is the session's last day, whereas the other cuttings use its first day.
        out.push_back({start, end, end});
        start = end + 1;
    }
    return out;
}

}  // namespace tw
