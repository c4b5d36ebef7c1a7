/*
 * Writes a neighbouring month's small calendar into one page cell: a centred title, the weekday
 * heading and a rule, then the days week by week.
 */
#include "monthprint/small_calendar.h"

#include <algorithm>

#include "shell/dates.h"
#include "shell/frame.h"

namespace tembrola::monthprint {

std::string monthAndYear(int year, int month) {
  std::string name(shell::kMonthTable[static_cast<std::size_t>(month - 1)].name);
  name.erase(name.find_last_not_of(' ') + 1);
  return name + ", " + std::to_string(year);
}

void fillSmallCalendar(CellGrid& grid, int cell, int year, int month) {
  using namespace small_calendar;
  const int first = CellGrid::firstLineOf(cell);
  const std::string title = "*** " + monthAndYear(year, month) + " ***";
  // This is negative when the title is wider than the cell, and the clamp below then starts it at
  // column 1.
  const int lead = (CellGrid::kCellWidth - static_cast<int>(title.size())) / 2;
  grid.put(first, 1 + std::max(lead, 0), title);
  grid.put(first + 1, 1, kWeekdayHeading);
  grid.put(first + 2, 1, " " + shell::repeated(shell::frame::kHorizontal, kRuleWidth));

  const shell::MonthInfo info = shell::monthInfo(year, month);
  int weekday = info.firstWeekday;
  int line = first + kFirstWeekLine - 1;
  for (int day = 1; day <= info.daysInMonth; ++day) {
    // Weekday 0 goes to column 2, under the "Su" of the heading. Each later weekday is three
    // columns further right, so weekday 6 fills columns 20 and 21.
    grid.put(line, kDayWidth * weekday + 2, shell::twoDigits(day));
    if (++weekday == CellGrid::kWeekdays) {
      weekday = 0;
      ++line;
    }
  }
}

}  // namespace tembrola::monthprint
