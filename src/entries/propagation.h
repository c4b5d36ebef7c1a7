// Series of entries made from one entry added with A-Add: daily ("D", a day count and
// whether weekends count), weekly ("W", 12 more every 7 days) and monthly ("M", 11 more on
// the same day of the following months). A series that enters a new year makes sure the
// calendar holds that year's marker. Every generated entry is a copy of the work record
// with a new date key and weekday; a series stops at the first entry that is not stored,
// or, saying so, at the last date before a year no date key can hold.
#pragma once

#include "shell/app.h"
#include "shell/step.h"

namespace tembrola::entries {

// Asks "Day Count:  " and "Weekend (y/N)", then stores the typed entry on its own date and
// the rest of the series. REQUIRES: the work record holds the complete typed entry.
shell::Step dailyPropagation(shell::App& app);
// The 12 (weekly) or 11 (monthly) further entries after the work record's, already stored.
shell::Step weeklyPropagation(shell::App& app);
shell::Step monthlyPropagation(shell::App& app);

// Makes the marker of the year unless the calendar has one; the work record is kept.
void ensureYearMarker(shell::App& app, int yearByte);

}  // namespace tembrola::entries
