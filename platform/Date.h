// Dates as the data layers see them: a double counting days from 30 December 1899 00:00,
// the time of day in its fraction, so `date + 1` is the next day and differences are days.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct DateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
};

double DateSerial(int year, int month, int day);  // month and day may overflow, as the runtime allows
double TimeSerial(int hour, int minute, int second);
DateParts SplitDate(double serial);  // rounded to the nearest second

// Today's local date (no time) and the local date and time now.
double Today();
double Now();

// 'YYYY-MM-DD', 'YYYY-MM-DD HH:MM[:SS]', 'YYYY-MM-DDTHH:MM:SS' or 'HH:MM[:SS]'; nothing for
// any other shape (including impossible dates such as 2025-02-30).
std::optional<double> ParseIsoDateTime(std::string_view text);

// Storage forms: 'YYYY-MM-DD', 'HH:MM:SS', 'YYYY-MM-DD HH:MM:SS'.
std::string IsoDate(double serial);
std::string IsoTime(double serial);
std::string IsoDateTime(double serial);
// The shortest storage form that keeps the value: time only below one day, date only when
// the time is midnight, both otherwise.
std::string IsoGeneral(double serial);

}  // namespace tw
