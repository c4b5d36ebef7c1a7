/*
 * Tests the month box that openMonthView draws on screen page 2, rows 11 to 22 and columns 40 to
 * 76. They check its layout, which weekday each month starts under, leap years and how many week
 * rows a month uses. They also check the colours of today and of days with entries, paging with
 * the arrow keys and Home, the bell at the 1980 floor, and that the cells under the box come back
 * on closing. Each showAfter call opens a fresh view on the console's current month. The view
 * reads the queued keys and, once the script is used up, ends with ScriptEnded where it would wait
 * for the next key.
 */
#include "monthprint/month_view.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editing/covered_cells.h"
#include "editing/field_editor.h"
#include "platform/headless.h"
#include "support/app_fixture.h"
#include "support/screen_text.h"
#include "tables/table_engine.h"
#include "tables/table_file.h"
#include "tables/table_image.h"

namespace tembrola::monthprint {
namespace {

using platform::Key;
using platform::ScanCode;
using platform::ScriptEnded;
using testing::CellColour;
using testing::cellsOf;
using testing::colourAt;
using testing::fillWithColours;
using testing::rowText;

// Every screen check in this file reads page 2, which the fixture constructor selects.
constexpr int kWorkPage = 2;
constexpr int kFirstWeekRow = 16;
// Day columns are 5 apart from this one, so Saturday's units digit is at 44 + 30 = 74.
constexpr int kSundayDigit = 44;  // units digit of a Sunday, under the "n" of "Sun"

// Plain days are black on white, days with entries black on red, and today blinks in yellow on
// either background.
constexpr CellColour kBlackOnWhite{platform::kBlack, platform::kWhite};
constexpr CellColour kBlackOnRed{platform::kBlack, platform::kRed};
constexpr CellColour kBlinkOnWhite{platform::kBlinkingYellow, platform::kWhite};
constexpr CellColour kBlinkOnRed{platform::kBlinkingYellow, platform::kRed};

std::string times(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}
std::string blanks(int count) { return std::string(static_cast<std::size_t>(count), ' '); }
// A week row of the box: the 35 characters between the side lines.
std::string weekRow(const std::string& inner) { return "│" + inner + blanks(35 - static_cast<int>(inner.size())) + "│"; }

// Where the units digit of day d stands in a month whose first day is weekday f.
struct DayPlace {
  int row;
  int column;
};
// Counts days from the Sunday cell of the first week row. For June 1991 (first weekday 6) the 15th
// gives index 20, so row 16 + 2 = 18 and column 44 + 5 * 6 = 74.
DayPlace placeOf(int firstWeekday, int day) {
  const int index = firstWeekday + day - 1;
  return {kFirstWeekRow + index / 7, kSundayDigit + 5 * (index % 7)};
}

// A calendar record: the date key of the day, weekday, status and event text.
std::string entry(int year, int month, int day, char status = 'T') {
  // Six bytes hold the five characters "MM/DD" and snprintf's terminating zero.
  char monthDay[6];
  std::snprintf(monthDay, sizeof monthDay, "%02d/%02d", month, day);
  // The key starts with one byte counting years from 1980, so 1991 gives 11.
  std::string record(1, static_cast<char>(year - 1980));
  record += monthDay;
  // The weekday byte is left as zero; only the key, status and text matter to these tests.
  record += '\0';
  record += status;
  record += "Event";
  // Pads every record with blanks to the table's record length of 40.
  record.resize(40, ' ');
  return record;
}

class MonthViewTest : public testing::AppFixture {
 protected:
  // The tests read the work page, so it is made both the shown page and the written page.
  MonthViewTest() { screen().selectPages(kWorkPage, kWorkPage); }

  // Opens the view with the keys and stops where it waits for the next one.
  void showAfter(const std::vector<Key>& keys) {
    for (const Key& key : keys) console.press(key);
    // The view would wait for another key after the script, so reaching the end of the script is
    // the expected way out.
    EXPECT_THROW(openMonthView(*app), ScriptEnded);
  }

  std::string boxRow(int row) { return rowText(screen(), row, 40, 76, kWorkPage); }
  std::string title() { return rowText(screen(), 12, 46, 70, kWorkPage); }
  // Reads the colour of the units digit, which placeOf locates from the month's first weekday.
  CellColour dayColour(int firstWeekday, int day) {
    const DayPlace at = placeOf(firstWeekday, day);
    return colourAt(screen(), at.row, at.column);
  }

  // Loads a calendar table of 50 slots holding the records as table 1.
  void loadCalendar(const std::vector<std::string>& records) {
    // An empty file of the new-table name is made first. createTableFile builds the 50-slot table
    // in it, and the result is renamed to the calendar's name and loaded as table 1.
    std::ofstream(file(tables::kNewTableFileName)).close();
    const tables::TableShape shape{6, 50, tables::paragraphsFor(50, 40), 40};
    ASSERT_EQ(tables::createTableFile(folder.path(), shape), 0);
    std::filesystem::rename(file(tables::kNewTableFileName), file("TEMBROL1.DTE"));
    ASSERT_EQ(engine->load(1, "TEMBROL1.DTE"), 0);
    int slot = 0;
    // Records go into slots 1, 2, 3 and so on, and each writeSlot must return the slot it wrote.
    for (std::string record : records) {
      ++slot;
      ASSERT_EQ(engine->writeSlot(1, slot, record), slot);
    }
  }
};

TEST_F(MonthViewTest, OpensOnTheCurrentMonthWithTodayBlinking) {
  // With no keys the view shows the clock's month, June 1991, which starts on a Saturday, so the 1
  // stands alone at the right of the first row.
  showAfter({});
  const std::string double35 = times("═", 35), single35 = times("─", 35);
  const std::vector<std::string> expected{
      "╒" + double35 + "╕",
      "│ ←→Mo" + blanks(7) + "June, 1991" + blanks(9) + "↕Yr │",
      "╞" + double35 + "╡",
      "│ Sun  Mon  Tue  Wed  Thr  Fri  Sat │",
      "├" + single35 + "┤",
      weekRow(blanks(33) + "1"),
      weekRow("   2    3    4    5    6    7    8"),
      weekRow("   9   10   11   12   13   14   15"),
      weekRow("  16   17   18   19   20   21   22"),
      weekRow("  23   24   25   26   27   28   29"),
      weekRow("  30"),
      "└" + single35 + "┘",
  };
  for (int i = 0; i < 12; ++i) EXPECT_EQ(boxRow(11 + i), expected[static_cast<std::size_t>(i)]) << "row " << 11 + i;

  for (int row = 11; row <= 22; ++row)
    for (int column = 40; column <= 76; ++column) {
      // The 15th has index 20, so row 18 with its units digit at column 74. The blink covers the
      // blank before it, both digits and the blank after it, columns 72 to 75.
      const bool today = row == 18 && column >= 72 && column <= 75;  // " 15 " blinks as a whole
      EXPECT_EQ(colourAt(screen(), row, column), today ? kBlinkOnWhite : kBlackOnWhite)
          << "row " << row << " column " << column;
    }
  // The cursor stays hidden while the box is shown, and opening the view rings no bell.
  EXPECT_FALSE(screen().cursor().visible);
  EXPECT_EQ(console.bells(), 0);
}

TEST_F(MonthViewTest, TheFirstDayStandsUnderItsWeekday) {
  struct Case {
    const char* date;
    const char* title;
    int firstWeekday;
  };
  for (const Case& c : {Case{"09-10-2024", "September, 2024", 0}, Case{"01-10-2024", "January, 2024", 1},
                        Case{"01-10-1980", "January, 1980", 2}, Case{"01-10-2025", "January, 2025", 3},
                        Case{"02-10-2024", "February, 2024", 4}, Case{"03-10-1991", "March, 1991", 5},
                        Case{"06-10-1991", "June, 1991", 6}}) {
    SCOPED_TRACE(c.date);
    console.setDate(c.date);
    showAfter({});
    EXPECT_NE(title().find(c.title), std::string::npos) << title();
    // The prefix before the units digit is blanks from column 41, then "1 ". A Sunday start (0)
    // gives 3 blanks, a Saturday start (6) gives 33.
    const int units = kSundayDigit + 5 * c.firstWeekday;
    EXPECT_EQ(rowText(screen(), kFirstWeekRow, 41, units + 1, kWorkPage), blanks(units - 41) + "1 ");
  }
}

TEST_F(MonthViewTest, LeapYearsFollowTheGregorianRuleForYearsTheKeysReach) {
  console.setDate("02-10-2000");
  showAfter({});
  EXPECT_EQ(boxRow(20), weekRow("  27   28   29"));
  EXPECT_EQ(boxRow(21), weekRow(""));

  // Each Up moves one year ahead, so 100 presses go from February 2000 to February 2100. 2000 is a
  // leap year (29 days) and 2100 is not (28 days).
  std::vector<Key> hundredUps(100, Key::extended(ScanCode::kUp));
  showAfter(hundredUps);
  EXPECT_NE(title().find("February, 2100"), std::string::npos) << title();
  // February 2100 starts on a Monday, and its 28th falls on the following Sunday alone in row 20.
  EXPECT_EQ(boxRow(16), weekRow("        1    2    3    4    5    6"));
  EXPECT_EQ(boxRow(20), weekRow("  28"));
  EXPECT_EQ(boxRow(21), weekRow(""));
}

TEST_F(MonthViewTest, WeekRowsUsedFollowTheMonth) {
  struct Case {
    const char* date;
    std::string lastRows[3];  // rows 19 to 21
  };
  const Case cases[] = {
      // 31 days from a Friday: the 31st on the sixth row.
      {"03-10-1991", {weekRow("  17   18   19   20   21   22   23"), weekRow("  24   25   26   27   28   29   30"),
                      weekRow("  31")}},
      // 31 days from a Saturday: two days on the sixth row.
      {"08-10-1992", {weekRow("  16   17   18   19   20   21   22"), weekRow("  23   24   25   26   27   28   29"),
                      weekRow("  30   31")}},
      // 28 days from a Sunday: four rows, two left empty.
      {"02-10-2015", {weekRow("  22   23   24   25   26   27   28"), weekRow(""), weekRow("")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    console.setDate(c.date);
    showAfter({});
    // Rows 19 to 21 are the fourth to sixth week rows; a month that needs fewer rows leaves the
    // rest blank.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(boxRow(19 + i), c.lastRows[i]) << "row " << 19 + i;
  }
}

TEST_F(MonthViewTest, DaysWithEntriesAreRedInThisYearAndNextOnly) {
  // Two entries fall on the 20th with different statuses. The 15th is today, the '*' record on 1
  // January 1992 is a year marker, and 1993 and 1990 lie outside this year and next.
  loadCalendar({entry(1991, 6, 20, 'T'), entry(1991, 6, 20, 'P'), entry(1991, 6, 15), entry(1992, 1, 1, '*'),
                entry(1992, 6, 5), entry(1993, 6, 10), entry(1990, 6, 12)});
  app->calendarOpen = true;
  const Key right = Key::extended(ScanCode::kRight), up = Key::extended(ScanCode::kUp),
            down = Key::extended(ScanCode::kDown);

  showAfter({});  // June 1991, first day a Saturday
  EXPECT_EQ(dayColour(6, 20), kBlackOnRed);
  // Today with an entry keeps its blink and also gets the red background.
  EXPECT_EQ(dayColour(6, 15), kBlinkOnRed);
  EXPECT_EQ(dayColour(6, 21), kBlackOnWhite);
  EXPECT_EQ(dayColour(6, 19), kBlackOnWhite);
  const DayPlace the20th = placeOf(6, 20);
  // Red covers four cells, from two before the units digit to one after it. The blank at column -
  // 3 belongs to the previous day's gap and stays white.
  EXPECT_EQ(colourAt(screen(), the20th.row, the20th.column - 3), kBlackOnWhite);  // the blank in front
  EXPECT_EQ(colourAt(screen(), the20th.row, the20th.column - 2), kBlackOnRed);
  EXPECT_EQ(colourAt(screen(), the20th.row, the20th.column + 1), kBlackOnRed);

  // Seven Rights go from June 1991 to January 1992, which starts on a Wednesday (3).
  showAfter(std::vector<Key>(7, right));  // January 1992: the year marker counts
  EXPECT_NE(title().find("January, 1992"), std::string::npos);
  EXPECT_EQ(dayColour(3, 1), kBlackOnRed);
  EXPECT_EQ(dayColour(3, 2), kBlackOnWhite);

  // Up from a fresh view reaches June 1992, a Monday start. The 15th there is neither today nor an
  // entry day.
  showAfter({up});  // June 1992
  EXPECT_EQ(dayColour(1, 5), kBlackOnRed);
  EXPECT_EQ(dayColour(1, 15), kBlackOnWhite);  // not today in another year

  // Two Ups reach 1993, beyond this year and next, so its entry is not shown.
  showAfter({up, up});  // June 1993: the year after next is never marked
  EXPECT_EQ(dayColour(2, 10), kBlackOnWhite);

  showAfter({down});  // June 1990: nor is any earlier year
  EXPECT_EQ(dayColour(5, 12), kBlackOnWhite);
}

TEST_F(MonthViewTest, NoDayIsMarkedInAYearNoDateKeyCanHold) {
  // The keys of 2077 would fold onto those of 2045: a 2045 entry must not mark its day.
  startOn("12-20-2076");
  screen().selectPages(kWorkPage, kWorkPage);
  // The clock says December 2076, so 2076 is this year and 2077 next year. The 2045 entries lie in
  // neither year.
  loadCalendar({entry(2045, 1, 15), entry(2045, 6, 15), entry(2076, 12, 25)});
  app->calendarOpen = true;

  showAfter({});  // December 2076, first day a Tuesday
  EXPECT_EQ(dayColour(2, 25), kBlackOnRed);
  showAfter({Key::extended(ScanCode::kRight)});  // January 2077, first day a Friday
  EXPECT_NE(title().find("January, 2077"), std::string::npos);
  EXPECT_EQ(dayColour(5, 15), kBlackOnWhite);

  // With the clock in 2077, the 15th blinks but stays white. No day that year is marked, although
  // a 2045 entry shares the date.
  console.setDate("06-15-2077");  // the clock went on past the last year while the view opens
  showAfter({});  // June 2077, first day a Tuesday
  EXPECT_NE(title().find("June, 2077"), std::string::npos);
  EXPECT_EQ(dayColour(2, 15), kBlinkOnWhite);
}

TEST_F(MonthViewTest, WithoutAnOpenCalendarNoDayIsMarked) {
  loadCalendar({entry(1991, 6, 20)});
  // The calendar table is loaded, but the flag says no calendar is open, so its records are
  // ignored.
  app->calendarOpen = false;  // from the directory: table 1 is not the open calendar
  showAfter({});
  EXPECT_EQ(dayColour(6, 20), kBlackOnWhite);

  // After the save, table 1 is released; setting the flag again does not bring the marks back.
  ASSERT_EQ(engine->save(1, "TEMBROL1.DTE"), 0);  // table 1 released
  app->calendarOpen = true;
  showAfter({});
  EXPECT_EQ(dayColour(6, 20), kBlackOnWhite);
}

TEST_F(MonthViewTest, TodayBlinksOnlyInTheCurrentMonth) {
  const Key right = Key::extended(ScanCode::kRight), left = Key::extended(ScanCode::kLeft),
            up = Key::extended(ScanCode::kUp), home = Key::extended(ScanCode::kHome);
  // July 1991 starts on a Monday. Its 15th is not today, so it does not blink.
  showAfter({right});  // July 1991 starts on a Monday
  EXPECT_EQ(dayColour(1, 15), kBlackOnWhite);
  showAfter({right, left});
  EXPECT_EQ(dayColour(6, 15), kBlinkOnWhite);
  showAfter({up});  // June 1992
  EXPECT_EQ(dayColour(1, 15), kBlackOnWhite);
  // Home goes back to the current month from any other month, and also within it.
  showAfter({up, right, home});
  EXPECT_NE(title().find("June, 1991"), std::string::npos);
  EXPECT_EQ(dayColour(6, 15), kBlinkOnWhite);
  showAfter({home});  // Home in the current month draws it again
  EXPECT_EQ(dayColour(6, 15), kBlinkOnWhite);
}

TEST_F(MonthViewTest, PagingAcrossYearsAndThe1980Floor) {
  struct Case {
    const char* date;
    std::vector<Key> keys;
    const char* title;
    int bells;
  };
  const Key left = Key::extended(ScanCode::kLeft), right = Key::extended(ScanCode::kRight),
            down = Key::extended(ScanCode::kDown), up = Key::extended(ScanCode::kUp);
  // Left and Right move by month across year ends. Up and Down move by year. Each press that would
  // go before January 1980 rings one bell, as the bell counts show.
  const std::vector<Case> cases{
      {"12-05-1991", {right}, "January, 1992", 0},
      {"01-05-1992", {left}, "December, 1991", 0},
      {"06-05-1991", {up, up, down}, "June, 1992", 0},
      {"01-10-1981", {left}, "December, 1980", 0},
      {"01-10-1980", {left}, "December, 1980", 1},
      {"05-10-1980", {down}, "May, 1980", 1},
      {"05-10-1980", {down, down}, "May, 1980", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.date) + " to " + c.title);
    console.setDate(c.date);
    const int bellsBefore = console.bells();
    showAfter(c.keys);
    EXPECT_NE(title().find(c.title), std::string::npos) << title();
    // Bells are counted per case, because the console keeps its count across the loop.
    EXPECT_EQ(console.bells() - bellsBefore, c.bells);
  }
}

TEST_F(MonthViewTest, TitleIsCentredOverTheBlanks) {
  struct Case {
    const char* date;
    std::string row;
  };
  // Between "←→Mo" and "↕Yr" there are 26 cells. "May, 1991" (9) leaves 17, split 8 before and 9
  // after; "September, 1991" (15) leaves 11, split 5 and 6. Any odd blank goes after the title.
  for (const Case& c : {Case{"05-10-1991", "│ ←→Mo" + blanks(8) + "May, 1991" + blanks(9) + "↕Yr │"},
                        Case{"09-10-1991", "│ ←→Mo" + blanks(5) + "September, 1991" + blanks(6) + "↕Yr │"}}) {
    console.setDate(c.date);
    showAfter({});
    EXPECT_EQ(boxRow(12), c.row);
  }
}

TEST_F(MonthViewTest, AnyOtherKeyClosesTheViewAndTheCellsBeneathComeBack) {
  fillWithColours(screen(), kWorkPage);
  const testing::PageCells before = cellsOf(screen(), kWorkPage);
  const std::vector<Key> closers{Key::character(platform::kEnter), Key::character(platform::kEscape),
                                 Key::character('a'), Key::character(' '), Key::extended(ScanCode::kF1),
                                 Key::extended(ScanCode::kF2), Key::extended(ScanCode::kPageUp),
                                 Key::extended(ScanCode::kPageDown), Key::extended(ScanCode::kEnd),
                                 Key::extended(ScanCode::kInsert)};
  for (const Key& key : closers) {
    // Combines the character code and scan code into one number, so a failure names the key.
    SCOPED_TRACE(static_cast<int>(key.code) * 1000 + static_cast<int>(key.scan));
    console.press(key);
    openMonthView(*app);
    // The closing key is consumed rather than left for the caller, and the page must match its
    // state before the view opened, cell for cell.
    EXPECT_EQ(console.pendingKeys(), 0u);
    EXPECT_EQ(cellsOf(screen(), kWorkPage), before);
  }
  EXPECT_EQ(console.bells(), 0);
}

TEST_F(MonthViewTest, PagingThenClosingRestoresEveryCell) {
  loadCalendar({entry(1991, 6, 20), entry(1991, 7, 4)});
  app->calendarOpen = true;
  fillWithColours(screen(), kWorkPage);
  const testing::PageCells before = cellsOf(screen(), kWorkPage);
  // Paging redraws the box several times, with red days in July. Closing must still restore the
  // cells saved when the view first opened.
  for (ScanCode scan : {ScanCode::kRight, ScanCode::kUp, ScanCode::kDown, ScanCode::kLeft, ScanCode::kLeft,
                        ScanCode::kHome})
    console.press(scan);
  console.press(platform::kEscape);
  openMonthView(*app);
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_EQ(cellsOf(screen(), kWorkPage), before);
}

TEST_F(MonthViewTest, F2FromTheFieldEditorResumesAtTheSameCursor) {
  // The printer codes form lies partly under the box.
  std::vector<editing::Field> codes;
  // Twelve three-column fields on each of rows 12 and 15, at columns 4k+3 to 4k+5. Field 10 spans
  // columns 43 to 45, under the box.
  for (int row : {12, 15})
    for (int k = 1; k <= 12; ++k) codes.push_back({row, 4 * k + 3, 4 * k + 5});
  screen().setColour(platform::kWhite, platform::kBlack);
  for (const editing::Field& f : codes) {
    screen().locate(f.row, f.firstColumn);
    screen().write("027");
  }
  const testing::PageCells before = cellsOf(screen(), kWorkPage);

  // The editor starts on field 10 with its cursor on column 44, the middle digit of "027".
  editing::FieldEditor editor{editing::EditorMode::kO, codes, 10, 44};
  console.press(ScanCode::kF2);
  // While the view is open it takes Right and Escape. Only "5" and Enter reach the editor after
  // the view closes.
  console.press(ScanCode::kRight);  // pages the view, not the editor
  console.press(platform::kEscape); // closes the view, not the editor
  console.type("5");
  console.press(platform::kEnter);
  // The typed 5 replaces the 2 under the cursor, giving "057", and the cursor moves on to column
  // 45.
  EXPECT_EQ(editor.resume(*app), editing::EditorExit::kEnter);

  EXPECT_EQ(editor.fieldText(*app, 10), "057");
  EXPECT_EQ(editor.currentField, 10);
  EXPECT_EQ(editor.cursorColumn, 45);
  testing::PageCells expected = before;
  // Index 11 * 80 + 43 is row 12, column 44 counted from one. Only that cell changes, to the typed
  // digit in yellow on black.
  expected[static_cast<std::size_t>(11 * 80 + 43)] = {'5', platform::makeAttribute(platform::kYellow, platform::kBlack)};
  EXPECT_EQ(cellsOf(screen(), kWorkPage), expected);
  EXPECT_EQ(screen().cursor().row, 12);
  EXPECT_EQ(screen().cursor().column, 45);
  EXPECT_TRUE(screen().cursor().visible);
  EXPECT_EQ(console.bells(), 0);
}

}  // namespace
}  // namespace tembrola::monthprint
