// The lines an entry takes in a day cell and in the overflow list, the filling of a cell,
// and the small calendars of the neighbouring months.
#include "monthprint/day_cell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monthprint/cell_grid.h"
#include "monthprint/small_calendar.h"
#include "platform/cp437.h"

namespace tembrola::monthprint {
namespace {

// Entry lines are built in code page 437 bytes, so they are turned into UTF-8 to compare with the
// readable expectations below.
std::string unicode(std::string_view bytes) { return platform::cp437ToUtf8(bytes); }
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// One table row per way a 32-character entry text can be laid out in a 21-character cell line.
struct SplitCase {
  const char* why;
  const char* text;   // the 32 characters of event text (blank-padded here)
  const char* first;  // as shown, bullet ■
  const char* second; // "" for one line
};

// A 21-character line fits beside the two-character bullet. The split looks for the last blank
// from position 21 down to 12. With none, it cuts after 20 characters and adds a hyphen, so
// "Subscription:Magazin" (20) gets "-" and "eRenewal due" moves to the second line.
TEST(EntryLines, OneLineUpTo21CharactersOtherwiseSplitAtABlankFrom21DownTo12OrCutWithAHyphen) {
  for (const SplitCase& c : {
           SplitCase{"21 characters fit one line", "Lunch with Mom at 1pm", "■ Lunch with Mom at 1pm", ""},
           SplitCase{"a blank at 22 still one line", "Lunch with Mom at 1pm ", "■ Lunch with Mom at 1pm", ""},
           SplitCase{"only blank at 15", "Yearly checkup Doctor Smith 10am", "■ Yearly checkup", "  Doctor Smith 10am"},
           SplitCase{"blanks at 13 and 20 split at 20", "Grandparents Visit: lunch + park", "■ Grandparents Visit:",
                     "  lunch + park"},
           SplitCase{"blank at 21 itself", "Pick up dry cleaning before noon", "■ Pick up dry cleaning",
                     "  before noon"},
           SplitCase{"blank at 12 only", "Orthodontic checkupforSamandJoey", "■ Orthodontic",
                     "  checkupforSamandJoey"},
           SplitCase{"no blank from 12 to 21", "Subscription:MagazineRenewal due", "■ Subscription:Magazin-",
                     "  eRenewal due"},
           SplitCase{"a blank at 11 does not count", "Graduation dinnerreservations!!!", "■ Graduation dinnerres-",
                     "  ervations!!!"},
       }) {
    SCOPED_TRACE(c.why);
    // The second line starts with two blanks in place of the bullet, so it lines up under the
    // text.
    const EntryLines lines = cellLinesOf(c.text);
    EXPECT_EQ(unicode(lines.first), c.first);
    EXPECT_EQ(unicode(lines.second), c.second);
    // count() is 2 exactly when the second line is not empty.
    EXPECT_EQ(lines.count(), *c.second ? 2 : 1);
  }
}

// A one-line entry keeps all 32 characters, blanks included: "Dentist 9:30" is 12, plus 20 blanks.
// Longer ones reuse the two cell lines.
TEST(EntryLines, TheOverflowListShowsAllOf32CharactersOrTheTwoCellLines) {
  const std::vector<std::string> one = overflowLinesOf("Dentist 9:30");
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(unicode(one[0]), "■ Dentist 9:30" + blanks(20));
  const std::vector<std::string> two = overflowLinesOf("Team lunch at the Riverside Cafe");
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(unicode(two[0]), "■ Team lunch at the");
  EXPECT_EQ(unicode(two[1]), "  Riverside Cafe");
}

// Cell n takes ten grid lines from 10 * (n - 1) + 1, each 23 characters wide. The first is the day
// heading and the next eight take entries; the tenth stays blank.
TEST(DayCell, EightLinesFillTheCellAndWhatDoesNotFitLeavesItAsItWas) {
  CellGrid grid;
  DayCell day(grid, 9, 3);  // the third, in cell 9: lines 81 to 90
  EXPECT_EQ(day.firstLine(), 81);
  EXPECT_EQ(grid.line(81), " 03" + blanks(20));
  for (int n = 1; n <= 7; ++n) EXPECT_TRUE(day.place(cellLinesOf("Item " + std::to_string(n))));
  EXPECT_FALSE(day.place(cellLinesOf("Team lunch at the Riverside Cafe")));  // two lines, one free
  EXPECT_EQ(grid.line(89), blanks(23));
  EXPECT_TRUE(day.place(cellLinesOf("Item 8")));
  EXPECT_FALSE(day.place(cellLinesOf("Item 9")));
  EXPECT_EQ(unicode(grid.line(89)), "■ Item 8" + blanks(15));
  EXPECT_EQ(grid.line(90), blanks(23));  // the tenth line is never used
  EXPECT_EQ(grid.line(91), blanks(23));  // nor the next cell
  day.markOverflow();
  // The overflow mark goes into the heading line after the day number and keeps the 23-character
  // width.
  EXPECT_EQ(grid.line(81), " 03   <OVERFLOW>" + blanks(7));
}

TEST(SmallCalendar, TitleCentredWeekdayHeadingRuleAndTheWeeks) {
  CellGrid grid;
  fillSmallCalendar(grid, 42, 1992, 5);  // May 1992 begins on a Friday and needs six weeks
  const std::vector<std::string> expected = {
      "   *** May, 1992 ***   ",
      " Su Mo Tu We Th Fr Sa  ",
      " ────────────────────  ",
      "                01 02  ",
      " 03 04 05 06 07 08 09  ",
      " 10 11 12 13 14 15 16  ",
      " 17 18 19 20 21 22 23  ",
      " 24 25 26 27 28 29 30  ",
      " 31                    ",
  };
  for (int i = 0; i < 9; ++i) EXPECT_EQ(unicode(grid.line(411 + i)), expected[static_cast<std::size_t>(i)]) << i;
  // The tenth line of the cell stays blank, and so does the line before the cell.
  EXPECT_EQ(grid.line(420), blanks(23));
  EXPECT_EQ(grid.line(410), blanks(23));  // cell 41 untouched
}

TEST(SmallCalendar, TheLongestTitleFillsTheCell) {
  CellGrid grid;
  fillSmallCalendar(grid, 41, 1993, 9);
  // "*** September, 1993 ***" is exactly 23 characters, so it fills the cell's first line with no
  // centring blanks.
  EXPECT_EQ(grid.line(401), "*** September, 1993 ***");
}

}  // namespace
}  // namespace tembrola::monthprint
