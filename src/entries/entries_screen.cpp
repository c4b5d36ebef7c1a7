/*
 * Runs the entries screen as a chain of steps, each doing one part of the drawing and returning
 * the step that follows. entriesFromTop resets the list position and restores the blank template
 * onto the work page; redrawScreen writes the title, message area, entry count and clock;
 * redrawList draws the rows and hands over to the command loop. registerEntriesSteps binds these,
 * the command loop and the leave box into the step table.
 */
#include "entries/entries_screen.h"

#include "entries/clock_row.h"
#include "entries/entries_layout.h"
#include "entries/leave_box.h"
#include "entries/list_rows.h"
#include "entries/message_area.h"

namespace tembrola::entries {

namespace {
// Entry commands not yet on the screen go back to the command loop.
shell::Step backToCommandLoop(shell::App&) { return shell::Step::kCommandLoop; }
}  // namespace

shell::Step entriesFromTop(shell::App& app) {
  // The bar goes to the first list row and the list starts at slot 1, so the first entry is under
  // the bar.
  app.entries.barRow = shell::EntriesScreenState::kFirstListRow;
  app.entries.firstShownSlot = 1;
  platform::Screen& screen = app.io.screen;
  // The template is copied before the work page becomes both active and visible, so the blank
  // screen appears in one piece.
  screen.copyPage(layout::kTemplatePage, layout::kWorkPage);
  screen.selectPages(layout::kWorkPage, layout::kWorkPage);
  return shell::Step::kRedrawScreen;
}

shell::Step redrawScreen(shell::App& app) {
  platform::Screen& screen = app.io.screen;
  screen.setWholeScreen();
  useColours(screen, colours::kTitle);
  screen.locate(layout::kTitleRow, layout::kTitleColumn, false);
  screen.write(app.calendarTitle);
  clearMessageArea(app);
  useColours(screen, colours::kLabel);
  screen.locate(layout::kCountRow, layout::kCountColumn, false);
  screen.writeNumber(app.entries.entryCount);
  drawClock(app);
  return shell::Step::kRedrawList;
}

shell::Step redrawList(shell::App& app) {
  drawListRows(app);
  return shell::Step::kCommandLoop;
}

void registerEntriesSteps(shell::StepTable& steps) {
  using shell::Step;
  steps.on(Step::kEntriesFromTop, entriesFromTop);
  steps.on(Step::kRedrawScreen, redrawScreen);
  steps.on(Step::kRedrawList, redrawList);
  steps.on(Step::kCommandLoop, commandLoop);
  steps.on(Step::kLeaveCalendar, leaveCalendar);
  for (Step pending : {Step::kEntryForm, Step::kClean})
    if (!steps[pending]) steps.on(pending, backToCommandLoop);
}

}  // namespace tembrola::entries
