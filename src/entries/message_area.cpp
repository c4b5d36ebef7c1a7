/*
 * Writes and clears the twelve-column message area at the current bar row and at the first list
 * row, and asks one-key questions there. messagePrompt shows the message, waits for a key, then
 * clears both rows before returning the folded key.
 */
#include "entries/message_area.h"

#include <string>

#include "entries/entries_layout.h"
#include "entries/entry_series.h"
#include "shell/dates.h"
#include "shell/key_routines.h"

namespace tembrola::entries {

void clearMessageArea(shell::App& app) {
  platform::Screen& screen = app.io.screen;
  // The same blanks go to both rows, so anything written in either is removed.
  const std::string blanks(layout::kMessageWidth, ' ');
  useColours(screen, colours::kMessageCleared);
  screen.locate(app.entries.barRow, layout::kMessageColumn, false);
  screen.write(blanks);
  screen.locate(layout::kFirstListRow, layout::kMessageColumn, false);
  screen.write(blanks);
}

std::uint8_t messagePrompt(shell::App& app, std::string_view message) {
  platform::Screen& screen = app.io.screen;
  // The cursor is hidden for the wait and is not turned back on here.
  screen.showCursor(false);
  useColours(screen, colours::kMessage);
  screen.locate(app.entries.barRow, layout::kMessageColumn, false);
  screen.write(message);
  const std::uint8_t key = shell::foldMessageKey(app.io.waitKey());
  // The area is cleared after the key, not before, so the question stays visible while the key is
  // awaited.
  clearMessageArea(app);
  return key;
}

void showYearLimit(shell::App& app) { messagePrompt(app, yearLimitMessage()); }

void showWorkingIndicator(shell::App& app) {
  platform::Screen& screen = app.io.screen;
  useColours(screen, colours::kWorking);
  screen.locate(layout::kWorkingRow, layout::kMessageColumn, false);
  screen.write(layout::kWorkingText);
}

}  // namespace tembrola::entries
