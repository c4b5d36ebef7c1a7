/*
 * Shows the overflow dialog: the blinking title, a copy of the full day's cell in a yellow box,
 * then the entries that did not fit, and waits for H to halt or C to continue. The list is cut
 * into pages once. PgUp and PgDn redraw only the list area, and every other key is ignored.
 */
#include "monthprint/overflow_dialog.h"


#include "monthprint/day_cell.h"
#include "platform/colour.h"
#include "shell/frame.h"

namespace tembrola::monthprint {

namespace {
using namespace platform;
using namespace overflow_layout;
namespace fr = shell::frame;

void writeAt(Screen& screen, int row, int column, std::string_view text) {
  screen.locate(row, column, false);
  screen.write(text);
}

void drawCell(Screen& screen, const CellGrid& grid, int firstLine) {
  const std::string edge = shell::repeated(fr::kHorizontal, CellGrid::kCellWidth);
  screen.setColour(kYellow, kBlack);
  writeAt(screen, kBoxTop, kBoxColumn, fr::kTopLeft + edge + fr::kTopRight);
  const std::string inside = fr::kVertical + std::string(CellGrid::kCellWidth, ' ') + fr::kVertical;
  // The box rows are filled with blanks so nothing left on screen shows through the cell copy.
  for (int row = kBoxTop + 1; row < kBoxBottom; ++row) writeAt(screen, row, kBoxColumn, inside);
  writeAt(screen, kBoxBottom, kBoxColumn, fr::kBottomLeft + edge + fr::kBottomRight);

  // The day line is drawn in yellow, then the eight entry lines in white; the cell's tenth line is
  // never shown.
  writeAt(screen, kDayLineRow, kCellColumn, grid.line(firstLine));
  screen.setColour(kWhite, kBlack);
  for (int i = 1; i <= day_cell::kEntryLines; ++i) writeAt(screen, kDayLineRow + i, kCellColumn, grid.line(firstLine + i));
}

// The list cut into pages of at most seven lines of whole entries.
std::vector<std::vector<std::string>> listPages(const std::vector<ListedEntry>& listed) {
  // Starting with one page means an empty list still gives a page to draw the prompt on.
  std::vector<std::vector<std::string>> pages(1);
  for (const ListedEntry& entry : listed) {
    // An entry is never split across pages. With six lines on a page, a two-line entry makes 8 and
    // so starts a new page; an entry only joins an empty page regardless of size.
    if (pages.back().size() + entry.size() > static_cast<std::size_t>(kListRowsPerPage) && !pages.back().empty())
      pages.emplace_back();
    pages.back().insert(pages.back().end(), entry.begin(), entry.end());
  }
  return pages;
}

// One page of the list, the empty row and the prompt. Between pages the rows below the
// box are blanked, row 25 included, since a page of seven lines puts the prompt there.
void drawListPage(Screen& screen, const std::vector<std::vector<std::string>>& pages, std::size_t page) {
  screen.setColour(kWhite, kBlack);
  // With a single page nothing is blanked, since the screen was cleared when the dialog opened.
  if (pages.size() > 1)
    for (int row = kListTop; row <= kLastRow; ++row) writeAt(screen, row, 1, std::string(kColumns, ' '));
  int row = kListTop;
  for (const std::string& line : pages[page]) writeAt(screen, row++, kListColumn, line);

  screen.setColour(kYellow, kBlack);
  // The prompt goes one row below the last list line, leaving an empty row between them.
  writeAt(screen, row + 1, kPromptColumn, kPrompt);
  if (pages.size() > 1) {
    screen.setColour(kCyan, kBlack);
    writeAt(screen, row + 1, kPageHintColumn,
            "PgUp PgDn - Page " + std::to_string(page + 1) + " of " + std::to_string(pages.size()));
  }
}
}  // namespace

OverflowChoice runOverflowDialog(shell::App& app, const CellGrid& grid, int firstLine,
                                 const std::vector<ListedEntry>& listed) {
  Screen& screen = app.io.screen;
  screen.clear();
  screen.setColour(kBlinkingYellow, kBlack);
  writeAt(screen, kTitleRow, kTitleColumn, kTitle);
  drawCell(screen, grid, firstLine);

  const std::vector<std::vector<std::string>> pages = listPages(listed);
  std::size_t page = 0;
  drawListPage(screen, pages, page);
  // The bell sounds once, when the dialog first appears.
  app.io.bell();
  for (;;) {
    const Key key = app.io.waitKey();
    if (key.is('H') || key.is('h')) return OverflowChoice::kHalt;
    if (key.is('C') || key.is('c')) return OverflowChoice::kContinue;
    // PgDn on the last page and PgUp on the first do nothing.
    if (key.is(ScanCode::kPageDown) && page + 1 < pages.size()) {
      drawListPage(screen, pages, ++page);
    } else if (key.is(ScanCode::kPageUp) && page > 0) {
      drawListPage(screen, pages, --page);
    }
  }
}

}  // namespace tembrola::monthprint
