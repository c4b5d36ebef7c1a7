/*
 * Draws the time of day on the bottom line, and waits for keys with a timeout that ends at the
 * next minute so the shown time is redrawn as each minute turns.
 */
#include "entries/clock_row.h"

#include <string>

#include "entries/entries_layout.h"

namespace tembrola::entries {

namespace {
constexpr std::size_t kHoursAndMinutes = 5;  // "HH:MM" of "HH:MM:SS"
}

void drawClock(shell::App& app) {
  platform::Screen& screen = app.io.screen;
  screen.showCursor(false);
  useColours(screen, colours::kBottomLine);
  screen.locate(layout::kClockRow, layout::kClockColumn, false);
  std::string hoursAndMinutes = app.io.clock.timeText().substr(0, kHoursAndMinutes);
  // A shorter time text is padded with blanks, so the written run always takes eight columns and
  // covers the previous time.
  hoursAndMinutes.resize(kHoursAndMinutes, ' ');
  screen.write(' ' + hoursAndMinutes + "  ");
}

platform::Key waitKeyWithClock(shell::App& app) {
  for (;;) {
    drawClock(app);
    // An empty result means the minute passed with no key, so the loop redraws the clock and waits
    // again.
    if (auto key = app.io.waitKeyFor(app.io.clock.untilNextMinute())) return *key;
  }
}

}  // namespace tembrola::entries
