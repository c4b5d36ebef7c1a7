/*
 * Tests the help boxes drawn over the work page. Each box is drawn at its own place in black on
 * cyan with a yellow-on-black title, and the cursor is hidden while it waits for a key. Closing it
 * puts back every covered cell and leaves a colour set for that box. Because the headless console
 * ends the script with ScriptEnded when it runs out of keys, a test that presses nothing sees the
 * box still up. A test that queues keys sees it closed. showAllHelpBoxes shows the three boxes in
 * turn, and each one needs a key of its own.
 */
#include "editing/help_boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editing/covered_cells.h"
#include "platform/headless.h"
#include "support/app_fixture.h"
#include "support/screen_text.h"

namespace tembrola::editing {
namespace {

using platform::Key;
using platform::ScanCode;
using platform::ScriptEnded;
using testing::CellColour;
using testing::cellsOf;
using testing::colourAt;
using testing::fillWithColours;
using testing::rowText;

constexpr int kWorkPage = 2;
constexpr CellColour kBlackOnCyan{platform::kBlack, platform::kCyan};
constexpr CellColour kYellowOnBlack{platform::kYellow, platform::kBlack};

class HelpBoxTest : public testing::AppFixture {
 protected:
  // Page 2 is given to both page roles of selectPages and every cell gets a known colour, so any
  // cell a box changes or fails to restore shows up when the cells are compared.
  HelpBoxTest() {
    screen().selectPages(kWorkPage, kWorkPage);
    fillWithColours(screen(), kWorkPage);
  }

  // Every cell of the work page outside the rectangle is as in `before`.
  void expectUnchangedOutside(const testing::PageCells& before, int top, int left, int rows, int width) {
    // The inside test is half-open, so the rows checked as inside run from top to top+rows-1 and
    // the columns from left to left+width-1.
    const testing::PageCells now = cellsOf(screen(), kWorkPage);
    for (int row = 1; row <= platform::kRows; ++row)
      for (int column = 1; column <= platform::kColumns; ++column) {
        const bool inside = row >= top && row < top + rows && column >= left && column < left + width;
        // Cells are held row by row from row 1, column 1, so row 2, column 1 is index kColumns.
        const std::size_t i = static_cast<std::size_t>((row - 1) * platform::kColumns + column - 1);
        if (!inside) {
          EXPECT_EQ(now[i], before[i]) << "row " << row << " column " << column;
        }
      }
  }
};

struct BoxCase {
  HelpBox box;
  int top;
  int left;
  std::vector<std::string> rows;  // as shown, borders included
  CellColour colourAfter;         // the colour set when the box has closed
};

// Each row is 40 characters wide, so a box fills columns left to left+39.
const std::vector<BoxCase>& boxCases() {
  static const std::vector<BoxCase> cases{
      {HelpBox::kScreenEditCommands, 4, 5,
       {"╔════════ Screen Edit Commands ════════╗",
        "║ <Arrows>     Move Cursor             ║",
        "║ <Tab>        Tab to Next Field       ║",
        "║ <Shift><Tab> Tab to Previous Field   ║",
        "║ <Ins>        Insert One Character    ║",
        "║ <Del>        Delete One Character    ║",
        "║ <End>        Move To Last Character  ║",
        "║ <Ctl><End>   Erase Cursor To Right   ║",
        "║ <Home>       Start of Current Line   ║",
        "║ <Ctl><Home>  Start of First Line     ║",
        "║ <Alt>+C      Current Date            ║",
        "║ <Enter>      Save Data               ║",
        "║ <Esc>        EXIT Function           ║",
        "╚══════════════════════════════════════╝"},
       kBlackOnCyan},
      {HelpBox::kStatusIndicators, 7, 35,
       {"╔════════  Status Indicators   ════════╗",
        "║ T - Temporary, Deleted by Clean      ║",
        "║ P - Permanent, Annual Wrap           ║",
        "║ D - Daily Prop., Deleted by Clean    ║",
        "║ W - 13 Week Prop., Deleted by Clean  ║",
        "║ M - 12 Month Prop., Annual Wrap      ║",
        "╚══════════════════════════════════════╝"},
       {platform::kBrightWhite, platform::kBlue}},
      {HelpBox::kDateFormat, 10, 25,
       {"╔════════  Date Format         ════════╗",
        "║ MM/DD  where MM=Month & DD=Day       ║",
        "╚══════════════════════════════════════╝"},
       {platform::kBrightWhite, platform::kBlue}},
  };
  return cases;
}

TEST_F(HelpBoxTest, EachBoxShowsItsTextAtItsPlaceInItsColours) {
  for (const BoxCase& c : boxCases()) {
    SCOPED_TRACE(c.rows[0]);
    // The page is refilled for each case so that one box's leftovers cannot hide another box's
    // faults.
    fillWithColours(screen(), kWorkPage);
    const testing::PageCells before = cellsOf(screen(), kWorkPage);
    EXPECT_THROW(showHelpBox(*app, c.box), ScriptEnded);  // the box is up, waiting for its key
    const int rows = static_cast<int>(c.rows.size());
    for (int i = 0; i < rows; ++i) {
      EXPECT_EQ(rowText(screen(), c.top + i, c.left, c.left + 39, kWorkPage), c.rows[i]);
      for (int column = c.left; column <= c.left + 39; ++column) {
        // The title covers columns left+9 to left+30, 22 cells: the blank before the title, the
        // title itself and the blank after it. With left 5 that is columns 14 to 35.
        const bool title = i == 0 && column >= c.left + 9 && column <= c.left + 30;
        // Every other cell, borders included, is black on cyan while the box is up, whatever
        // colourAfter says.
        EXPECT_EQ(colourAt(screen(), c.top + i, column), title ? kYellowOnBlack : kBlackOnCyan)
            << "row " << c.top + i << " column " << column;
      }
    }
    expectUnchangedOutside(before, c.top, c.left, rows, 40);
    EXPECT_FALSE(screen().cursor().visible);
  }
}

TEST_F(HelpBoxTest, ClosingPutsBackEveryCoveredCellAndLeavesTheBoxColourSet) {
  for (const BoxCase& c : boxCases()) {
    SCOPED_TRACE(c.rows[0]);
    fillWithColours(screen(), kWorkPage);
    const testing::PageCells before = cellsOf(screen(), kWorkPage);
    // The queued key closes the box, so showHelpBox returns normally instead of throwing.
    console.press('x');
    showHelpBox(*app, c.box);
    EXPECT_EQ(cellsOf(screen(), kWorkPage), before);
    // The colour left behind differs by box: black on cyan after the edit commands, bright white
    // on blue after the other two.
    EXPECT_EQ(screen().currentAttribute(), platform::makeAttribute(c.colourAfter.foreground, c.colourAfter.background));
  }
}

TEST_F(HelpBoxTest, AnyKeyClosesABoxAndIsConsumed) {
  const std::vector<Key> keys{Key::extended(ScanCode::kRight), Key::extended(ScanCode::kF1),
                              Key::character(platform::kEnter), Key::character(platform::kEscape),
                              Key::character('q')};
  // The page is not refilled between keys, so each box must restore what the one before it put
  // back.
  const testing::PageCells before = cellsOf(screen(), kWorkPage);
  for (const Key& key : keys) {
    console.press(key);
    showHelpBox(*app, HelpBox::kStatusIndicators);
    EXPECT_EQ(console.pendingKeys(), 0u);
    EXPECT_EQ(cellsOf(screen(), kWorkPage), before);
  }
  EXPECT_EQ(console.bells(), 0);
}

TEST_F(HelpBoxTest, TheF1SequenceNeedsAKeyForEachOfTheThreeBoxes) {
  const testing::PageCells before = cellsOf(screen(), kWorkPage);
  // Only two keys are queued for three boxes, so the third box waits and ends the script.
  console.press(ScanCode::kDown);
  console.press('a');
  EXPECT_THROW(showAllHelpBoxes(*app), ScriptEnded);
  // The third box is up; the first two have put their cells back.
  EXPECT_EQ(rowText(screen(), 10, 25, 64, kWorkPage), "╔════════  Date Format         ════════╗");
  expectUnchangedOutside(before, 10, 25, 3, 40);

  // Refilling clears the third box, which is still drawn. The comparison with `before` at the end
  // relies on the fill giving the same cells each time.
  fillWithColours(screen(), kWorkPage);
  console.press('a');
  console.press('b');
  console.press('c');
  showAllHelpBoxes(*app);
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_EQ(cellsOf(screen(), kWorkPage), before);
}

TEST_F(HelpBoxTest, BoxesDrawOnTheWorkPageAndGiveBackTheActivePage) {
  // Page 0 is the active page, and the work page goes in the second role.
  screen().selectPages(0, kWorkPage);
  EXPECT_THROW(showHelpBox(*app, HelpBox::kDateFormat), ScriptEnded);
  EXPECT_EQ(rowText(screen(), 11, 25, 64, kWorkPage), "║ MM/DD  where MM=Month & DD=Day       ║");
  EXPECT_NE(rowText(screen(), 11, 25, 64, 0), "║ MM/DD  where MM=Month & DD=Day       ║");
  // The active page still reads 0 while the box waits, even though the box was drawn on page 2.
  EXPECT_EQ(screen().activePage(), 0);
}

}  // namespace
}  // namespace tembrola::editing
