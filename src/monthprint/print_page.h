// The printed page of one month, 66 lines of which every rule and grid line measures 172
// print positions:
//
//   line 1       printer codes, calendar title from position 50, page title from 140
//   line 2       empty
//   line 3       the weekday names, Sunday from position 12 ... Saturday from 156
//   line 4       rule: three blanks and 169 × "─"
//   lines 5-64   for each of the six week rows: nine grid lines, then a rule
//   line 65      empty
//   line 66      the print date (MM-DD-YYYY) from position 153
//
// A grid line is three blanks, then for each weekday "│" and the line of that day's cell,
// then a closing "│". Print positions count only characters from code 32 up; a carriage
// return goes back to position 1 and a backspace one position back, so printable printer
// codes push the calendar title to the left on paper.
#pragma once

#include <string>
#include <string_view>

#include "monthprint/cell_grid.h"

namespace tembrola::monthprint {

namespace page_layout {
inline constexpr int kLines = 66;
inline constexpr int kLineWidth = 172;
inline constexpr int kMargin = 3;  // blanks before every rule and grid line
inline constexpr int kCalendarTitlePosition = 50;
inline constexpr int kPageTitlePosition = 140;
inline constexpr int kPrintDatePosition = 153;
inline constexpr int kHeadingLine = 1;
inline constexpr int kWeekdayLine = 3;
inline constexpr int kFirstRuleLine = 4;
inline constexpr int kFirstGridLine = 5;  // week row w starts at line 5 + 10w
inline constexpr int kLinesPerWeekRow = CellGrid::kPrintedLinesPerCell + 1;
inline constexpr int kDateLine = 66;

struct WeekdayHeading {
  int position;
  std::string_view name;
};
inline constexpr WeekdayHeading kWeekdayHeadings[] = {
    {12, "Sunday"}, {37, "Monday"}, {60, "Tuesday"}, {84, "Wednesday"},
    {108, "Thursday"}, {133, "Friday"}, {156, "Saturday"},
};
}  // namespace page_layout

// What the first and last lines of a page carry besides the grid.
struct PageHeading {
  std::string_view printerCodes;   // sent first, unchanged
  std::string_view calendarTitle;  // 29 characters, trailing blanks included
  std::string pageTitle;           // "**** March, 1980 ****"
  std::string_view printDate;      // MM-DD-YYYY
};

// "**** ", the month name without trailing blanks, ",", the year with its leading blank,
// " ****".
std::string pageTitleOf(int year, int month);

// Line n (1 to 66) of the page, without its line end.
std::string pageLine(const CellGrid& grid, const PageHeading& heading, int n);

// True for the 54 grid lines (not the rules), after each of which printing looks for Esc.
constexpr bool isGridLine(int n) {
  const int within = n - page_layout::kFirstGridLine;
  return within >= 0 && within < CellGrid::kWeekRows * page_layout::kLinesPerWeekRow &&
         within % page_layout::kLinesPerWeekRow < CellGrid::kPrintedLinesPerCell;
}

}  // namespace tembrola::monthprint
