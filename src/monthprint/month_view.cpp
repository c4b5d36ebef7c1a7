#include "monthprint/month_view.h"

#include <array>
#include <string>

#include "editing/save_area.h"
#include "editing/work_page_active.h"
#include "monthprint/month_view_layout.h"
#include "platform/key.h"
#include "shell/dates.h"
#include "shell/today.h"
#include "tables/table_engine.h"

namespace tembrola::monthprint {

namespace {

namespace L = month_layout;
using platform::ScanCode;

constexpr int kMaxDays = 31;
constexpr int kFirstTableSlot = 1;

struct YearMonth {
  int year;
  int month;
  friend bool operator==(const YearMonth&, const YearMonth&) = default;
};

// The system date as the view reads it: at opening, on Home and at every redraw.
shell::Today readClock(shell::App& app) { return shell::makeToday(app.io.clock.dateText()); }

// Backgrounds of days 1..31: red where the open calendar holds an entry. Only the current
// year and the next are looked up, and only when a calendar is loaded in table 1 and the
// year is one a date key can hold (the keys of later years would find earlier entries).
std::array<int, kMaxDays + 1> dayBackgrounds(shell::App& app, YearMonth shown, int days, int currentYear) {
  std::array<int, kMaxDays + 1> background;
  background.fill(L::kNoEntriesBackground);
  const bool calendarLoaded = app.calendarOpen && app.tables.isOpen(shell::kCalendarTable);
  if (!calendarLoaded || shown.year < currentYear || shown.year > currentYear + 1) return background;
  if (!shell::isStorableYear(shown.year)) return background;
  for (int day = 1; day <= days; ++day) {
    std::string key = shell::makeDateKey(shown.year - shell::kKeyBaseYear, shown.month, day);
    if (app.tables.findKey(shell::kCalendarTable, kFirstTableSlot, key) != 0)
      background[static_cast<std::size_t>(day)] = L::kEntriesBackground;
  }
  return background;
}

// "March, 1980": the name without its trailing blanks, a comma and the year as the screen
// prints a number, with a blank in the sign place.
std::string titleOf(YearMonth shown) {
  std::string name(shell::kMonthTable[static_cast<std::size_t>(shown.month - 1)].name);
  name.erase(name.find_last_not_of(' ') + 1);
  return name + ", " + std::to_string(shown.year);
}

// " ## ": the day number right-aligned in two places between blanks.
std::string dayCell(int day) {
  std::string number = std::to_string(day);
  if (number.size() < 2) number.insert(0, 1, ' ');
  return ' ' + number + ' ';
}

void drawMonth(shell::App& app, YearMonth shown, int r, int k, int todayColour) {
  platform::Screen& screen = app.io.screen;
  const shell::MonthInfo info = shell::monthInfo(shown.year, shown.month);
  const shell::Today now = readClock(app);
  const auto background = dayBackgrounds(app, shown, info.daysInMonth, now.year);

  screen.setColour(L::kBoxForeground, L::kBoxBackground);
  const auto lines = L::boxLines();
  for (int i = 0; i < L::kBoxRows; ++i) {
    screen.locate(r + 1 + i, k, false);
    screen.write(lines[static_cast<std::size_t>(i)]);
  }

  const std::string title = titleOf(shown);
  screen.locate(r + L::kTitleRow, k + 1 + (L::kInnerWidth - static_cast<int>(title.size())) / 2, false);
  screen.write(title);

  screen.locate(r + L::kFirstWeekRow, k + L::kFirstDayOffset + L::kDayWidth * info.firstWeekday, false);
  for (int day = 1; day <= info.daysInMonth; ++day) {
    screen.setColour(L::kBoxForeground, L::kBoxBackground);
    screen.write(' ');
    screen.setColour(day == now.day ? todayColour : L::kDayForeground, background[static_cast<std::size_t>(day)]);
    screen.write(dayCell(day));
    if (screen.cursor().column > k + L::kLastDayStartOffset)
      screen.locate(screen.cursor().row + 1, k + L::kFirstDayOffset, false);
  }
}

constexpr int kJanuary = 1;
constexpr int kDecember = shell::kMonthsPerYear;

YearMonth previousMonth(YearMonth m) {
  return m.month == kJanuary ? YearMonth{m.year - 1, kDecember} : YearMonth{m.year, m.month - 1};
}
YearMonth nextMonth(YearMonth m) {
  return m.month == kDecember ? YearMonth{m.year + 1, kJanuary} : YearMonth{m.year, m.month + 1};
}

}  // namespace

void runMonthView(shell::App& app, int boxRow, int boxColumn, int todayColour) {
  for (;;) {  // Home starts here again, reading the system date anew
    const shell::Today opened = readClock(app);
    const YearMonth current{opened.year, opened.month};
    YearMonth shown = current;
    bool home = false;
    while (!home) {
      const int colour = shown == current ? todayColour : L::kNoBlink;
      if (shown.year < L::kFirstYear) {
        app.io.bell();
        shown.year = L::kFirstYear;
      }
      drawMonth(app, shown, boxRow, boxColumn, colour);

      const platform::Key key = app.io.waitKey();
      if (!key.isExtended()) return;
      switch (key.scan) {
        case ScanCode::kLeft: shown = previousMonth(shown); break;
        case ScanCode::kRight: shown = nextMonth(shown); break;
        case ScanCode::kUp: ++shown.year; break;
        case ScanCode::kDown: --shown.year; break;
        case ScanCode::kHome: home = true; break;
        default: return;
      }
    }
  }
}

void openMonthView(shell::App& app) {
  platform::Screen& screen = app.io.screen;
  const int top = L::kBoxRow + 1;
  editing::WorkPageActive onWorkPage(screen);
  editing::SaveArea saved;
  saved.saveRows(screen, editing::SaveArea::kMonthViewFirstElement, top, L::kBoxColumn, L::kBoxRows, L::kBoxWidth);
  runMonthView(app, L::kBoxRow, L::kBoxColumn, L::kTodayColour);
  saved.restoreRows(screen, editing::SaveArea::kMonthViewFirstElement, top, L::kBoxColumn, L::kBoxRows,
                    L::kBoxWidth);
}

}  // namespace tembrola::monthprint
