/*
 * Checks the in-memory text screen: writing in the current colour with wrapping past column 80, a
 * text window that limits clearing and scrolling, several pages with one taking the writes and
 * whole-page copies, linear cell positions for reading, saving and restoring runs of cells, and
 * row revisions that tell a backend which rows to draw again. Each test builds its own Screen, so
 * no state is shared between tests. Rows are first labelled "row1" to "row25" by fillRows, so a
 * moved row or an untouched one can be told apart by its text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen.h"
#include "support/screen_text.h"

namespace tembrola::platform {
namespace {

using testing::colourAt;
using testing::rowText;

// Writes "row" and the row number at column 1 of each row from first to last, both included. Each
// label fits on its row, so writing on row 25 never wraps or scrolls.
void fillRows(Screen& screen, int first, int last) {
  for (int r = first; r <= last; ++r) {
    screen.locate(r, 1);
    screen.write("row" + std::to_string(r));
  }
}

// The window takes rows 17 to 23, both included. Clearing blanks only those rows, in the colour
// set just before (yellow on blue), and puts the cursor at the window's top-left cell, (17, 1).
TEST(ScreenTextWindow, ClearTouchesOnlyTheWindowAndHomesTheCursor) {
  Screen screen;
  fillRows(screen, 1, 25);
  screen.setTextWindow(17, 23);
  screen.setColour(kYellow, kBlue);
  screen.clear();
  EXPECT_EQ(rowText(screen, 16, 1, 5), "row16");
  EXPECT_EQ(rowText(screen, 24, 1, 5), "row24");
  EXPECT_EQ(rowText(screen, 25, 1, 5), "row25");
  for (int r = 17; r <= 23; ++r) {
    EXPECT_EQ(rowText(screen, r, 1, 80), std::string(80, ' '));
    EXPECT_EQ(colourAt(screen, r, 40), (testing::CellColour{kYellow, kBlue}));
  }
  EXPECT_EQ(screen.cursor().row, 17);
  EXPECT_EQ(screen.cursor().column, 1);
}

// An end of line on the window's last row moves rows 18 to 23 up by one: row 17 then reads "row18"
// and row 22 reads "row23". Row 23 is blanked in the current colour and the cursor goes to its
// column 1, while rows 16 and 24 are left unchanged.
TEST(ScreenTextWindow, EndOfLineOnTheLastRowScrollsOnlyTheWindow) {
  Screen screen;
  fillRows(screen, 1, 25);
  screen.setTextWindow(17, 23);
  screen.setColour(kWhite, kRed);
  screen.locate(23, 10);
  screen.endLine();
  EXPECT_EQ(rowText(screen, 16, 1, 5), "row16");
  EXPECT_EQ(rowText(screen, 17, 1, 5), "row18");
  EXPECT_EQ(rowText(screen, 22, 1, 5), "row23");
  EXPECT_EQ(rowText(screen, 23, 1, 80), std::string(80, ' '));
  EXPECT_EQ(colourAt(screen, 23, 1), (testing::CellColour{kWhite, kRed}));
  EXPECT_EQ(rowText(screen, 24, 1, 5), "row24");
  EXPECT_EQ(screen.cursor().row, 23);
  EXPECT_EQ(screen.cursor().column, 1);
}

// A number takes a sign place (a blank for zero or more, '-' below zero), then its digits, then
// one blank. For example, 1002 fills the six cells " 1002 ", and the cursor ends on column 7.
TEST(ScreenWriting, NumbersHaveASignPlaceAndATrailingBlank) {
  struct Case {
    long number;
    const char* shown;
  };
  for (const Case& c : {Case{7, " 7 "}, Case{0, " 0 "}, Case{1002, " 1002 "}, Case{-11, "-11 "}}) {
    Screen screen;
    screen.locate(1, 1);
    screen.writeNumber(c.number);
    EXPECT_EQ(rowText(screen, 1, 1, static_cast<int>(std::string(c.shown).size())), c.shown) << c.number;
    EXPECT_EQ(screen.cursor().column, static_cast<int>(std::string(c.shown).size()) + 1);
  }
}

// From column 79, 'a' and 'b' fill columns 79 and 80, and 'c' wraps to row 6, column 1, still in
// blinking yellow on black.
TEST(ScreenWriting, TextTakesTheCurrentColourAndWrapsPastColumn80) {
  Screen screen;
  screen.setColour(kBlinkingYellow, kBlack);
  screen.locate(5, 79);
  screen.write("abc");
  EXPECT_EQ(rowText(screen, 5, 79, 80), "ab");
  EXPECT_EQ(rowText(screen, 6, 1, 1), "c");
  EXPECT_EQ(colourAt(screen, 6, 1), (testing::CellColour{kBlinkingYellow, kBlack}));
}

// With pages (3, 2) selected, the write lands on page 3 and page 2 stays blank, as the two checks
// show. copyPage(3, 2) then copies page 3 onto page 2, colours included. Both pages now hold the
// 'C', so readCharacter sees it whichever of the two it reads.
TEST(ScreenPages, WritingGoesToTheActivePageAndCopyCopiesEveryCell) {
  Screen screen;
  screen.selectPages(3, 2);
  screen.setColour(kBrightWhite, kBlue);
  screen.locate(4, 35);
  screen.write("Calendars");
  EXPECT_EQ(rowText(screen, 4, 35, 43, 2), std::string(9, ' '));
  EXPECT_EQ(rowText(screen, 4, 35, 43, 3), "Calendars");
  screen.copyPage(3, 2);
  EXPECT_EQ(rowText(screen, 4, 35, 43, 2), "Calendars");
  EXPECT_EQ(colourAt(screen, 4, 35, 2), (testing::CellColour{kBrightWhite, kBlue}));
  EXPECT_EQ(screen.readCharacter(4, 35), 'C');
}

// "wxyz" written from (10, 78) fills columns 78 to 80 and wraps its 'z' to row 11. Reading six
// cells from (2, 10, 78) returns "wxyz" and two blanks, and the length is 4 because it stops at
// the last non-blank.
TEST(ScreenCells, PositionsAddressPageRowAndColumnAndRunsCrossRowEnds) {
  Screen screen;
  screen.selectPages(2, 2);
  screen.locate(10, 78);
  screen.write("wxyz");  // columns 78..80, then row 11 column 1
  std::string text;
  const int length = screen.readScreenText(Screen::position(2, 10, 78), 6, text);
  EXPECT_EQ(text, "wxyz  ");
  EXPECT_EQ(length, 4);

  std::string cells;
  // Saved cells take two bytes each, the character and then its attribute. So three cells give six
  // bytes, with 'x', 'y' and 'z' at offsets 0, 2 and 4.
  screen.saveScreenCells(Screen::position(2, 10, 79), 3, cells);
  ASSERT_EQ(cells.size(), 6u);
  EXPECT_EQ(cells[0], 'x');
  EXPECT_EQ(cells[4], 'z');
  // The three cells restored on page 1 at (1, 1) bring their attributes with them, so the
  // attribute there matches the one at the source cell.
  screen.restoreScreenCells(Screen::position(1, 1, 1), 3, cells);
  EXPECT_EQ(rowText(screen, 1, 1, 3, 1), "xyz");
  EXPECT_EQ(screen.attributeAt(1, 1, 1), screen.attributeAt(2, 10, 79));
}

// The text read back keeps all five cells, trailing blanks included, while the length counts only
// up to the last non-blank. For example, "a b  " gives 3, because the blank inside the text
// counts, and an all-blank run gives 0.
TEST(ScreenCells, ReadScreenTextMeasuresUpToTheLastNonBlank) {
  struct Case {
    const char* content;
    int expected;
  };
  for (const Case& c : {Case{"     ", 0}, Case{"ab   ", 2}, Case{"a b  ", 3}, Case{"abcde", 5}}) {
    Screen screen;
    screen.locate(3, 10);
    screen.write(c.content);
    std::string text;
    EXPECT_EQ(screen.readScreenText(Screen::position(0, 3, 10), 5, text), c.expected) << c.content;
    EXPECT_EQ(text, c.content);
  }
}

// Positions outside the screen memory are skipped, not clamped. The run at -500 writes nothing.
// The run from page 3's last cell writes only that cell and drops the nine beyond it, and a read
// far past the end returns a length of 0.
TEST(ScreenCells, PositionsOutsideTheScreenMemoryAreIgnored) {
  Screen screen;
  std::string cells(20, 'q');
  screen.restoreScreenCells(-500, 10, cells);
  screen.restoreScreenCells(Screen::position(3, 25, 80), 10, cells);  // the last cells, then beyond
  EXPECT_EQ(screen.characterAt(3, 25, 80), 'q');
  std::string text;
  EXPECT_EQ(screen.readScreenText(1'000'000, 4, text), 0);
}

// A backend that has shown revision R looks again only at rows whose revision exceeds R:
// every way of changing cells must mark exactly the rows it changed, on its own page.
std::vector<int> rowsChangedSince(const Screen& screen, int page, std::uint64_t seen) {
  // Walks the rows of the given page in ascending order, so the result can be compared directly
  // with each case's expected list.
  std::vector<int> rows;
  for (int row = 1; row <= kRows; ++row)
    if (screen.rowRevision(page, row) > seen) rows.push_back(row);
  return rows;
}

TEST(ScreenRowRevisions, EachChangeMarksTheRowsItChangedAndNoOthers) {
  struct Case {
    const char* name;
    void (*change)(Screen&);
    int page;
    std::vector<int> rows;
    // For putCell only the row revisions are checked, not a rise in screen.revision().
    bool touches = true;  // putCell leaves the revision to the next call that moves it
  };
  // The restored string holds two cells, 'a' and 'b', each with attribute 7. Written from page 1,
  // (7, 80), it crosses into row 8, so rows 7 and 8 are marked. Copying page 0 onto page 3 marks
  // all 25 rows of page 3.
  const Case cases[] = {
      {"write", [](Screen& s) { s.locate(5, 1); s.write("x"); }, 0, {5}},
      {"write past column 80", [](Screen& s) { s.locate(5, 80); s.write("xy"); }, 0, {5, 6}},
      {"clear of a window",
       [](Screen& s) { s.setTextWindow(17, 19); s.clear(); }, 0, {17, 18, 19}},
      {"scroll of a window",
       [](Screen& s) { s.setTextWindow(3, 5); s.locate(5, 1); s.endLine(); }, 0, {3, 4, 5}},
      {"cell of another page", [](Screen& s) { s.putCell(2, 9, 1, 'z', 0x07); }, 2, {9}, false},
      {"restored cells across a row end",
       [](Screen& s) { s.restoreScreenCells(Screen::position(1, 7, 80), 2, std::string{'a', 7, 'b', 7}); }, 1, {7, 8}},
      {"copied page", [](Screen& s) { s.copyPage(0, 3); }, 3,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}},
  };
  // Each case starts from a fresh screen whose labels were written on page 0 before seen is taken,
  // so only the case's own change can raise a row above seen.
  for (const Case& c : cases) {
    Screen screen;
    fillRows(screen, 1, 25);
    const std::uint64_t seen = screen.revision();
    c.change(screen);
    if (c.touches) {
      EXPECT_GT(screen.revision(), seen) << c.name;
    }
    EXPECT_EQ(rowsChangedSince(screen, c.page, seen), c.rows) << c.name;
    // Every other page must show no changed row, which proves that each change marks only its own
    // page.
    for (int page = 0; page < kPages; ++page) {
      if (page == c.page) continue;
      EXPECT_TRUE(rowsChangedSince(screen, page, seen).empty()) << c.name << " page " << page;
    }
  }
}

// Moving the cursor and changing its shape raise the screen's revision but mark no row.
TEST(ScreenRowRevisions, MovingTheCursorChangesNoRow) {
  Screen screen;
  fillRows(screen, 1, 25);
  const std::uint64_t seen = screen.revision();
  screen.locate(10, 10, true);
  screen.setCursorShape(0, 7);
  EXPECT_GT(screen.revision(), seen);
  EXPECT_TRUE(rowsChangedSince(screen, 0, seen).empty());
}

}  // namespace
}  // namespace tembrola::platform
