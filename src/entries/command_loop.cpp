// The entries screen's command loop: keys are read until one leads to another step.
#include <optional>

#include "entries/browsing.h"
#include "entries/clock_row.h"
#include "entries/delete_command.h"
#include "entries/entries_screen.h"
#include "entries/selection_arrow.h"
#include "editing/help_boxes.h"
#include "monthprint/month_view.h"
#include "platform/key.h"
#include "shell/key_routines.h"
#include "tables/table_engine.h"

namespace tembrola::entries {

namespace {
using platform::Key;
using platform::ScanCode;
using shell::Step;

// Stores the mode in app.entries for the entry form step to read, then hands over to that step.
Step openEntryForm(shell::App& app, shell::EntryMode mode) {
  app.entries.entryMode = mode;
  return Step::kEntryForm;
}

// A one-character command; nothing for a key the screen ignores or a declined Delete.
std::optional<Step> characterCommand(shell::App& app, const Key& key) {
  // Escape is tested before foldKey, and the letters below are compared after folding.
  if (key.is(platform::kEscape)) return Step::kLeaveCalendar;
  switch (shell::foldKey(key)) {
    case 'A': return openEntryForm(app, shell::EntryMode::kAdd);
    case 'P': return openEntryForm(app, shell::EntryMode::kPostAdd);
    case 'U':
      // Update loads the entry under the bar into the work record, so the form starts from its
      // stored contents.
      app.tables.readSlot(shell::kCalendarTable, app.entries.barSlot(), app.work.whole());
      return openEntryForm(app, shell::EntryMode::kUpdate);
    case 'C': return Step::kClean;
    case 'D': return deleteCommand(app);
    default: return std::nullopt;
  }
}

// An extended key; nothing when the loop goes on.
std::optional<Step> extendedCommand(shell::App& app, ScanCode scan) {
  switch (scan) {
    // F1 and F2 show their pop-ups in place and return nothing, so the loop goes on reading keys.
    case ScanCode::kF1: editing::showAllHelpBoxes(app); return std::nullopt;
    case ScanCode::kF2: monthprint::openMonthView(app); return std::nullopt;
    case ScanCode::kF3: return Step::kPrintDialog;
    // Down and Up return nothing when they have already drawn on the screen themselves, which
    // keeps the loop going without a redraw.
    case ScanCode::kDown: return barDown(app);
    case ScanCode::kUp: return barUp(app);
    case ScanCode::kHome: return listHome(app);
    case ScanCode::kEnd: return listEnd(app);
    case ScanCode::kPageUp: return pageUp(app);
    case ScanCode::kPageDown: return pageDown(app);
    default: return std::nullopt;
  }
}
}  // namespace

Step commandLoop(shell::App& app) {
  // The arrow is drawn once on entry; later bar moves that stay on screen draw it themselves.
  drawArrow(app);
  for (;;) {
    const Key key = waitKeyWithClock(app);
    // Extended keys are dispatched by scan code and all others as characters; the first key that
    // yields a step ends the loop and is returned for the caller to run.
    const std::optional<Step> next = key.isExtended() ? extendedCommand(app, key.scan) : characterCommand(app, key);
    if (next) return *next;
  }
}

}  // namespace tembrola::entries
