// How a course's days become first-day marks and sessions: pure functions over the course
// days in date order, so that the rules can be checked on their own. The course loop reads
// the days from the local database, writes the marks back and prices each session.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace tw {

struct CourseDay {
    double date = 0;         // day serial
    bool firstDay = false;   // PrimoGiornoWeb
    bool forced = false;     // PrimoGiornoWebForzato
};

// A session from the course day `first` to the course day `last` (indexes into the days);
// `place` is the day whose meeting point and map link the session shows.
struct SessionSpan {
    size_t first = 0, last = 0, place = 0;
    bool operator==(const SessionSpan&) const = default;
};

// First-day marks of a course's days: the first day, every day after a gap in the dates,
// every forced first day (when the course is sold only from first days), and for weekly
// courses the days that the length counter reaches.
std::vector<bool> FirstDayMarks(const std::vector<CourseDay>& days, bool weekly, int16_t nrGiorni,
                                bool soloDalPrimoGiorno);

// Sessions of a course sold by sessions from any day, walked from the day `start` on:
// a first day closes the running session when every first day starts one (soloPrimiGiorni),
// or when the session has reached its length; length 0 makes every first day a start.
std::vector<SessionSpan> SessionsFromStart(const std::vector<CourseDay>& days, size_t start, int16_t length,
                                           bool soloPrimiGiorni);

// Sessions of a course sold only from its first days, walked from the first day `start`:
// every first day of the walked days starts a session; a session ends when it has reached
// its length and a first day comes (the day before it), or at the last course day; a session
// never ends on a day that follows a gap (`hasDay` tells whether the course has a given
// day). Sessions may overlap.
std::vector<SessionSpan> SessionsFromFirstDays(const std::vector<CourseDay>& days, size_t start, int16_t length,
                                               const std::function<bool(double)>& hasDay);

// Sessions of a continuous course sold only from its first days: cut before every forced
// first day (the session ends on the day before it), and after 1000 days without one.
std::vector<SessionSpan> ContinuousSessions(const std::vector<CourseDay>& days);

}  // namespace tw
