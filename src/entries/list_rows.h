// The fifteen list rows of the entries screen (rows 8 to 22): row r shows the entry in
// slot first shown slot + r - 8 of the calendar table, or an empty row behind the last
// entry. Each entry is written in a colour that tells how its date stands to today.
#pragma once

#include <array>
#include <string_view>

#include "shell/app.h"

namespace tembrola::entries {

// Weekday names for weekday 0 (Sunday) to 6, as the list shows them.
inline constexpr std::array<std::string_view, 7> kWeekdayNames{"Sun", "Mon", "Tue", "Wed", "Thr", "Fri", "Sat"};

// The foreground of an entry: past bright red, today blinking yellow, after today up to
// and including the highlight end key yellow, later white. Keys compare byte by byte,
// bytes unsigned; a shorter key that is a prefix of a longer one sorts first.
int entryColour(std::string_view key, std::string_view todayKey, std::string_view highlightEndKey);

// The work record as a list row: month-day, a blank and the weekday name at columns 18
// to 26, the status at 29, the event text at 32 to 63, in the entry's colour on blue.
void showListRow(shell::App& app, int row);
// Blanks in those places, white on blue.
void showEmptyRow(shell::App& app, int row);

// Fills the fifteen rows from the first shown slot, reading only the slots shown. The
// work record ends up holding the last entry shown, or blanks when the last row is
// empty.
void drawListRows(shell::App& app);

}  // namespace tembrola::entries
