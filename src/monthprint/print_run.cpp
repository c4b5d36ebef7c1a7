/*
 * Composes each requested month in one reused CellGrid and hands it to a page sink, with a
 * PrintControl deciding on overflows and stops. composeMonth clears the grid, then fills each
 * day's cell and the two small calendars, making a keyboard check after each. A stop from
 * composition or from the sink ends the month loop, and the sink is finished either way.
 */
#include "monthprint/print_run.h"

#include <string>
#include <vector>

#include "monthprint/day_cell.h"
#include "monthprint/day_entries.h"
#include "monthprint/small_calendar.h"
#include "shell/dates.h"

namespace tembrola::monthprint {

namespace {

// Places the day's entries in its cell; when they do not fit, the control decides.
MonthResult fillDay(tables::TableEngine& tables, CellGrid& grid, int cell, const PrintedDay& day,
                    PrintControl& control) {
  DayCell dayCell(grid, cell, day.day);
  DayEntries entries(tables, day.year, day.month, day.day);
  std::string text;
  // Entries are placed in order. At the first one that does not fit, that entry and all that
  // follow are listed for the control, while the entries already placed stay in the cell.
  while (entries.next(text)) {
    if (dayCell.place(cellLinesOf(text))) continue;
    std::vector<ListedEntry> listed{overflowLinesOf(text)};
    while (entries.next(text)) listed.push_back(overflowLinesOf(text));
    // Halt returns before the cell is marked. Otherwise the cell gets its overflow mark, and the
    // listed entries stay out of the grid.
    if (control.overflowed(grid, dayCell.firstLine(), listed, day) == OverflowChoice::kHalt) return MonthResult::kStop;
    dayCell.markOverflow();
    break;
  }
  return MonthResult::kGoOn;
}

}  // namespace

// January steps back a year: (1991, 1) gives (1990, 12).
MonthOf previousMonth(int year, int month) { return month == 1 ? MonthOf{year - 1, 12} : MonthOf{year, month - 1}; }

MonthOf nextMonth(int year, int month) {
  return month == shell::kMonthsPerYear ? MonthOf{year + 1, 1} : MonthOf{year, month + 1};
}

MonthResult composeMonth(tables::TableEngine& tables, CellGrid& grid, int year, int month, PrintControl& control) {
  // Needed because runPrint passes the same grid for every month.
  grid.clear();
  const shell::MonthInfo info = shell::monthInfo(year, month);
  control.monthStarts();
  for (int day = 1; day <= info.daysInMonth; ++day) {
    // Day d goes to cell d + firstWeekday; with firstWeekday 3, day 1 lands in cell 4.
    if (fillDay(tables, grid, day + info.firstWeekday, PrintedDay{year, month, day}, control) == MonthResult::kStop)
      return MonthResult::kStop;
    if (control.stopRequested()) return MonthResult::kStop;
  }
  const MonthOf previous = previousMonth(year, month);
  fillSmallCalendar(grid, CellGrid::kPreviousMonthCell, previous.year, previous.month);
  if (control.stopRequested()) return MonthResult::kStop;
  const MonthOf next = nextMonth(year, month);
  fillSmallCalendar(grid, CellGrid::kNextMonthCell, next.year, next.month);
  if (control.stopRequested()) return MonthResult::kStop;
  return MonthResult::kGoOn;
}

void runPrint(tables::TableEngine& tables, const PrintRequest& request, const PageSource& source, PageSink& sink,
              PrintControl& control) {
  CellGrid grid;
  MonthOf at{request.year, request.month};
  // A count of 0 or less composes nothing, but finish is still called.
  for (int i = 1; i <= request.months; ++i) {
    if (composeMonth(tables, grid, at.year, at.month, control) == MonthResult::kStop) break;
    // Asked for each page, so each page can carry a different date.
    const std::string printDate = source.printDate();
    const PageHeading heading{source.printerCodes, source.calendarTitle, pageTitleOf(at.year, at.month), printDate};
    if (sink.send(grid, heading, control) == MonthResult::kStop) break;
    at = nextMonth(at.year, at.month);
  }
  // Reached after a stop as well as after the last month.
  sink.finish(control);
}

}  // namespace tembrola::monthprint
