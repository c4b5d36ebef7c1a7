/*
 * Draws the fixed parts of the entries screen onto the template page: the title bar frame with its
 * key hints, the count labels and command panel, the empty three-cell list box, and today's long
 * date on the bottom line. drawEntriesTemplate makes the template page active while keeping the
 * visible page, clears it in plain colours, draws each part, and then restores the previous active
 * page, so none of the drawing is seen. boxRow builds each box row from frame characters, and
 * writeAt places text at a row and column.
 */
#include "entries/entries_template.h"

#include <string>
#include <string_view>

#include "entries/entries_layout.h"
#include "shell/frame.h"

namespace tembrola::entries {

namespace {
using shell::frame::kHorizontal;
using shell::frame::kVertical;

// A row of the list box: the left edge, the date cell, a junction, the status cell, a
// junction, the event cell and the right edge, each cell padded with `fill`.
std::string boxRow(char left, char junction, char right, char fill, std::string_view date = {},
                   std::string_view status = {}, std::string_view event = {}) {
  // Each cell is exactly `width` characters: longer text is cut and shorter text padded with
  // `fill`; for example, an empty date with fill ' ' gives 11 blanks.
  auto cell = [fill](std::string_view text, int width) {
    std::string out(text);
    out.resize(static_cast<std::size_t>(width), fill);
    return out;
  };
  // Every row is 1 + 11 + 1 + 1 + 1 + 34 + 1 = 50 characters, so starting at column 16 it spans
  // columns 16 to 65, with the junctions at 28 and 30 and the right edge at 65.
  return left + cell(date, layout::kDateCellWidth) + junction + cell(status, layout::kStatusCellWidth) +
         junction + cell(event, layout::kEventCellWidth) + right;
}

void writeAt(platform::Screen& screen, int row, int column, std::string_view text) {
  screen.locate(row, column, false);
  screen.write(text);
}

void drawTitleBar(platform::Screen& screen) {
  shell::drawTitleBarFrame(screen);
  useColours(screen, colours::kLabel);
  for (const layout::Hint& hint : layout::kKeyHints) writeAt(screen, layout::kHintRow, hint.column, hint.text);
}

void drawListBox(platform::Screen& screen) {
  namespace f = shell::frame;
  useColours(screen, colours::kListBox);
  // The top edge has a downward tee at each junction and horizontal lines through the cells.
  writeAt(screen, layout::kBoxTopRow, layout::kBoxLeft, boxRow(f::kTopLeft, f::kTeeDown, f::kTopRight, kHorizontal));
  writeAt(screen, layout::kHeadingRow, layout::kBoxLeft,
          boxRow(kVertical, kVertical, kVertical, ' ', layout::kDateHeading, layout::kStatusHeading,
                 layout::kEventHeading));
  writeAt(screen, layout::kHeadingRuleRow, layout::kBoxLeft, boxRow(f::kTeeRight, f::kCross, f::kTeeLeft, kHorizontal));
  // Built once and written on each of the fifteen list rows from 8 to 22.
  const std::string emptyRow = boxRow(kVertical, kVertical, kVertical, ' ');
  for (int row = layout::kFirstListRow; row <= layout::kLastListRow; ++row)
    writeAt(screen, row, layout::kBoxLeft, emptyRow);
  writeAt(screen, layout::kBoxBottomRow, layout::kBoxLeft,
          boxRow(f::kBottomLeft, f::kTeeUp, f::kBottomRight, kHorizontal));
}

void drawLabels(platform::Screen& screen) {
  useColours(screen, colours::kLabel);
  writeAt(screen, layout::kCountRow, layout::kCountLabelColumn, layout::kCountLabel);
  writeAt(screen, layout::kMaximumRow, layout::kCountLabelColumn, layout::kMaximumLabel);
  writeAt(screen, layout::kCommandsRow, layout::kCommandsColumn, layout::kCommandsHeading);
  writeAt(screen, layout::kCommandsRuleRow, layout::kCommandsRuleColumn,
          shell::repeated(kHorizontal, layout::kCommandsRuleWidth));
  // The five command names go on consecutive rows, 6 to 10.
  int row = layout::kFirstCommandRow;
  for (std::string_view name : layout::kCommandNames) writeAt(screen, row++, layout::kCommandColumn, name);
}

void drawLongDate(shell::App& app) {
  platform::Screen& screen = app.io.screen;
  useColours(screen, colours::kBottomLine);
  writeAt(screen, layout::kClockRow, layout::kLongDateColumn, app.today.longDate + ' ');
}
}  // namespace

void drawEntriesTemplate(shell::App& app) {
  platform::Screen& screen = app.io.screen;
  // The active page is saved here so that it can be restored at the end.
  const int previousActive = screen.activePage();
  // Only the active page changes; the visible page stays, so the drawing happens out of sight.
  screen.selectPages(layout::kTemplatePage, screen.visiblePage());
  screen.setWholeScreen();
  useColours(screen, colours::kPlain);
  screen.clear();

  drawTitleBar(screen);
  drawLabels(screen);
  drawListBox(screen);
  drawLongDate(app);

  // Plain colours are left set for whatever writes next.
  useColours(screen, colours::kPlain);
  screen.selectPages(previousActive, screen.visiblePage());
}

}  // namespace tembrola::entries
