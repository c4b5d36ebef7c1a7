// Days counted from today (UTC, the zone the sync tests run the program in), as entries and
// as the date forms iCalendar and the commands write.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

#include "support/calendar_builder.h"

namespace tembrola::testing {

inline std::chrono::year_month_day dayFromToday(int offset) {
  using namespace std::chrono;
  return year_month_day{floor<days>(system_clock::now()) + days{offset}};
}

inline PlannedEntry entryOn(int offset, char status, std::string text) {
  const std::chrono::year_month_day day = dayFromToday(offset);
  return {static_cast<int>(day.year()), static_cast<int>(static_cast<unsigned>(day.month())),
          static_cast<int>(static_cast<unsigned>(day.day())), status, std::move(text)};
}

// The day as `format` writes it from year, month and day ("%04d%02u%02u", "%04d-%02u-%02u").
inline std::string dayText(int offset, const char* format) {
  const std::chrono::year_month_day day = dayFromToday(offset);
  char text[16];
  std::snprintf(text, sizeof text, format, static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                static_cast<unsigned>(day.day()));
  return text;
}

// "YYYYMMDD", as iCalendar writes a date.
inline std::string icalDay(int offset) { return dayText(offset, "%04d%02u%02u"); }
// "YYYY-MM-DD", as the commands take a date.
inline std::string isoDay(int offset) { return dayText(offset, "%04d-%02u-%02u"); }

}  // namespace tembrola::testing
