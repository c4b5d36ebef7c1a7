/*
 * Asks on the cleared work page whether to leave the calendar, in a yellow-on-black framed box,
 * and acts on one key. Any key but yes returns to the entries screen from its top. Yes saves
 * through saveOrAsk, with the cursor placed at row 16 so any save problem is shown there. Only a
 * save that does not go back closes the calendar and releases its lock before the directory is
 * shown.
 */
#include "entries/leave_box.h"

#include <string>
#include <string_view>

#include "entries/entries_layout.h"
#include "shell/error_recovery.h"
#include "shell/frame.h"
#include "shell/key_routines.h"
#include "shell/save_problem.h"
#include "tables/table_engine.h"

namespace tembrola::entries {

namespace {
// The box: rows 9 to 12 from column 32, two text lines between its edges.
constexpr int kBoxTopRow = 9;
constexpr int kBoxColumn = 32;
constexpr int kBoxInnerWidth = 10;
constexpr std::string_view kBoxLines[] = {"  LEAVE   ", " CALENDAR "};
constexpr int kQuestionRow = 14;
constexpr int kQuestionColumn = 30;
constexpr std::string_view kQuestion = "Continue...(y/N)";
constexpr Colours kBoxColours{platform::kYellow, platform::kBlack};
// Where a failed save says why and offers its choices.
constexpr int kProblemRow = 16;
constexpr int kProblemColumn = 1;

void drawLeaveBox(platform::Screen& screen) {
  namespace f = shell::frame;
  // The edge is as wide as each box line (10 characters), so the corners and the vertical bars
  // line up.
  const std::string edge = shell::repeated(f::kHorizontal, kBoxInnerWidth);
  int row = kBoxTopRow;
  useColours(screen, kBoxColours);
  screen.locate(row++, kBoxColumn, false);
  screen.write(f::kTopLeft + edge + f::kTopRight);
  for (std::string_view line : kBoxLines) {
    screen.locate(row++, kBoxColumn, false);
    screen.write(f::kVertical + std::string(line) + f::kVertical);
  }
  screen.locate(row, kBoxColumn, false);
  screen.write(f::kBottomLeft + edge + f::kBottomRight);
}
}  // namespace

shell::Step leaveCalendar(shell::App& app) {
  platform::Screen& screen = app.io.screen;
  screen.selectPages(layout::kWorkPage, layout::kWorkPage);
  screen.setWholeScreen();
  useColours(screen, colours::kPlain);
  screen.clear();
  drawLeaveBox(screen);
  screen.locate(kQuestionRow, kQuestionColumn, false);
  screen.write(kQuestion);

  // Nothing has been saved yet, so going back here leaves the calendar exactly as it was.
  if (!shell::isYes(app.io.waitKey())) return shell::Step::kEntriesFromTop;
  // The cursor is placed below the box and the question before saving, so anything saveOrAsk
  // writes appears from row 16.
  screen.locate(kProblemRow, kProblemColumn, false);
  // Going back from the save leaves the calendar open and locked.
  if (shell::saveOrAsk(app, shell::kCalendarTable, app.currentFileName, true) == shell::SaveOutcome::kWentBack)
    return shell::Step::kEntriesFromTop;
  // The calendar is marked closed and its lock dropped only once the save has not gone back.
  app.calendarOpen = false;
  app.calendarLock.reset();
  return shell::Step::kShowDirectory;
}

}  // namespace tembrola::entries
