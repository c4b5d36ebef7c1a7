// The entries one A-Add makes, without a screen: the typed entry, then by its status a
// daily ("D": a day count, weekends counted or skipped), weekly ("W": 12 more every 7
// days) or monthly ("M": 11 more on the same day, cut to the month's length) series. The
// entries screen and the add command both store what these give, so the two agree.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shell/dates.h"
#include "shell/entry_record.h"
#include "shell/today.h"

namespace tembrola::tables {
class TableEngine;
}

namespace tembrola::entries {

// The status letters an entry can be typed with.
inline constexpr std::string_view kEntryStatuses = "TMPWD";

// What the daily series needs besides the status: the field "Day Count" (0 or 1: the
// entry alone) and the answer to "Weekend (y/N)".
struct DailyCount {
  long days = 0;
  bool weekends = false;
};

struct SeriesDates {
  std::vector<shell::DateKeyParts> dates;  // the typed entry's date first
  bool stoppedAtYearLimit = false;         // the next date lay in a year no key can hold
};

// The dates of the series that starts on `first` with this status (T and P: `first` alone).
SeriesDates seriesDates(const shell::DateKeyParts& first, char status, const DailyCount& daily,
                        const shell::Today& today);

// The entry's key and weekday set to the date.
void setEntryDate(shell::EntryRecord& entry, const shell::DateKeyParts& date, const shell::Today& today);

// What storing a series in a calendar table did.
struct StoredSeries {
  std::vector<shell::EntryRecord> added;  // the entries stored, in series order (markers not)
  int markersMade = 0;                    // year markers made for years the series entered
  int entryCount = 0;                     // entries in the table afterwards
  bool full = false;                      // stopped at an entry the table had no room for
  bool stoppedAtYearLimit = false;
};

// Stores `entry` (date, status and text set) and the rest of its series in the calendar
// table as A-Add does: a series that enters a new year first makes that year's marker
// unless the calendar has one; it stops at the first entry that is not stored.
// REQUIRES: the table is a calendar table in date order holding `entryCount` entries.
StoredSeries storeSeries(tables::TableEngine& tables, int table, int entryCount, const shell::EntryRecord& entry,
                         const DailyCount& daily, const shell::Today& today);

// The message the entries screen shows for an entry that did not fit.
inline constexpr std::string_view kCalendarFullMessage = "File FULL";
// The message for a series cut at the last year a calendar holds: "2076 LIMIT".
std::string yearLimitMessage();

}  // namespace tembrola::entries
