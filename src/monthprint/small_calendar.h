// The small calendar of a neighbouring month that fills one cell of the printed page:
//
//   line 1   *** August, 1992 ***     centred: (23 - length) \ 2 blanks in front
//   line 2    Su Mo Tu We Th Fr Sa
//   line 3    ────────────────────
//   lines 4 to 9: the weeks, day e of weekday x at characters 3x + 2 and 3x + 3
#pragma once

#include <string>
#include <string_view>

#include "monthprint/cell_grid.h"

namespace tembrola::monthprint {

namespace small_calendar {
inline constexpr std::string_view kWeekdayHeading = " Su Mo Tu We Th Fr Sa";
inline constexpr int kRuleWidth = 20;
inline constexpr int kFirstWeekLine = 4;
inline constexpr int kDayWidth = 3;
}  // namespace small_calendar

// "Name, year": the month name without its trailing blanks, a comma and the year as the
// number-to-text conversion writes it, with a blank in the sign place (" 1992").
std::string monthAndYear(int year, int month);

// Fills the cell with the small calendar of the month. REQUIRES: month 1..12, year >= 1.
void fillSmallCalendar(CellGrid& grid, int cell, int year, int month);

}  // namespace tembrola::monthprint
