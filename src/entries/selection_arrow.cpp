/*
 * Writes the arrow, three blanks, or the Top and End words into the arrow column, each through
 * writeArrowPlace in the indicator colours.
 */
#include "entries/selection_arrow.h"

#include <string_view>

#include "entries/entries_layout.h"
#include "shell/frame.h"

namespace tembrola::entries {

namespace {
void writeArrowPlace(shell::App& app, int row, std::string_view text) {
  platform::Screen& screen = app.io.screen;
  // Every write here uses the same colours, so an indicator looks like the arrow it replaces.
  useColours(screen, colours::kIndicator);
  screen.locate(row, layout::kArrowColumn, false);
  screen.write(text);
}
}  // namespace

void drawArrow(shell::App& app) {
  writeArrowPlace(app, app.entries.barRow, shell::kSelectionArrow);
  // Blanking the single row given by the arrow direction removes the previous arrow without
  // redrawing the whole column.
  writeArrowPlace(app, app.entries.barRow + app.entries.arrowDirection, shell::kThreeBlanks);
}

void eraseArrow(shell::App& app) { writeArrowPlace(app, app.entries.barRow, shell::kThreeBlanks); }

void showTopIndicator(shell::App& app, int row) { writeArrowPlace(app, row, layout::kTopIndicator); }

void showEndIndicator(shell::App& app, int row) { writeArrowPlace(app, row, layout::kEndIndicator); }

}  // namespace tembrola::entries
