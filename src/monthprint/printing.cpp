#include "monthprint/printing.h"

#include <string>
#include <vector>

#include "editing/save_area.h"
#include "monthprint/day_cell.h"
#include "monthprint/day_entries.h"
#include "monthprint/overflow_dialog.h"
#include "monthprint/print_page.h"
#include "monthprint/printer_wait.h"
#include "monthprint/small_calendar.h"
#include "platform/colour.h"
#include "shell/dates.h"
#include "shell/error_recovery.h"

namespace tembrola::monthprint {

namespace {
using namespace platform;
using shell::App;

constexpr int kBannerPage = 1;
constexpr int kPrintingRow = 24;
constexpr int kPrintingColumn = 1;
constexpr std::string_view kPrinting = "PRINTING";

// Ends the print run and gives the whole screen back, however the run ends.
class RunEnd {
 public:
  explicit RunEnd(App& app) : app_(app) {}
  ~RunEnd() {
    try {
      app_.io.printer.endRun();
      waitForPrinterCommand(app_);
    } catch (...) {
      // Closing the destination cannot be retried from here; the next run opens it again.
      // An end signal met in the wait is met again at the next key wait.
    }
    app_.io.screen.setWholeScreen();
  }
  RunEnd(const RunEnd&) = delete;
  RunEnd& operator=(const RunEnd&) = delete;

 private:
  App& app_;
};

// Reads the keyboard once; any key but Esc is dropped.
bool escapePressed(App& app) {
  const auto key = app.io.pollKey();
  return key && key->is(kEscape);
}

struct MonthOf {
  int year;
  int month;
};
MonthOf previousMonth(int year, int month) { return month == 1 ? MonthOf{year - 1, 12} : MonthOf{year, month - 1}; }
MonthOf nextMonth(int year, int month) {
  return month == shell::kMonthsPerYear ? MonthOf{year + 1, 1} : MonthOf{year, month + 1};
}

// Places the day's entries in its cell; when they do not fit, the overflow dialog decides.
MonthResult fillDay(App& app, CellGrid& grid, int cell, int year, int month, int day) {
  DayCell dayCell(grid, cell, day);
  DayEntries entries(app.tables, year, month, day);
  std::string text;
  while (entries.next(text)) {
    if (dayCell.place(cellLinesOf(text))) continue;
    std::vector<ListedEntry> listed{overflowLinesOf(text)};
    while (entries.next(text)) listed.push_back(overflowLinesOf(text));
    if (runOverflowDialog(app, grid, dayCell.firstLine(), listed) == OverflowChoice::kHalt) return MonthResult::kStop;
    showPrintingScreen(app);
    dayCell.markOverflow();
    break;
  }
  return MonthResult::kGoOn;
}

MonthResult sendPage(App& app, const CellGrid& grid, int year, int month) {
  const std::string printDate = app.io.clock.dateText();
  const PageHeading heading{app.settings.printerCodes, app.calendarTitle, pageTitleOf(year, month), printDate};
  for (int n = 1; n <= page_layout::kLines; ++n) {
    const std::string line = pageLine(grid, heading, n);
    shell::guarded(app, [&] { app.io.printer.printLine(line); });
    if (isGridLine(n) && escapePressed(app)) return MonthResult::kStop;
  }
  return MonthResult::kGoOn;
}
}  // namespace

void showPrintingScreen(App& app) {
  Screen& screen = app.io.screen;
  screen.clear();
  screen.copyPage(kBannerPage, editing::kWorkPage);
  screen.setColour(kBlinkingYellow, kBlack);
  screen.locate(kPrintingRow, kPrintingColumn, false);
  screen.write(kPrinting);
}

MonthResult printOneMonth(App& app, CellGrid& grid, int year, int month) {
  grid.clear();
  const shell::MonthInfo info = shell::monthInfo(year, month);
  showPrintingScreen(app);
  for (int day = 1; day <= info.daysInMonth; ++day) {
    if (fillDay(app, grid, day + info.firstWeekday, year, month, day) == MonthResult::kStop) return MonthResult::kStop;
    if (escapePressed(app)) return MonthResult::kStop;
  }
  const MonthOf previous = previousMonth(year, month);
  fillSmallCalendar(grid, CellGrid::kPreviousMonthCell, previous.year, previous.month);
  if (escapePressed(app)) return MonthResult::kStop;
  const MonthOf next = nextMonth(year, month);
  fillSmallCalendar(grid, CellGrid::kNextMonthCell, next.year, next.month);
  if (escapePressed(app)) return MonthResult::kStop;
  return sendPage(app, grid, year, month);
}

void printMonths(App& app, const PrintRequest& request) {
  RunEnd runEnd(app);
  CellGrid grid;
  int year = request.year;
  int month = request.month;
  for (int i = 1; i <= request.months; ++i) {
    if (printOneMonth(app, grid, year, month) == MonthResult::kStop) return;
    const MonthOf following = nextMonth(year, month);
    year = following.year;
    month = following.month;
  }
}

}  // namespace tembrola::monthprint
