// Printing runs through the print dialog on the headless backend, checked on the captured
// printer bytes and the screen: page measures, printer codes, runs across the year end,
// leap years, the overflow dialog, Esc and printer failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monthprint/predefined_printers.h"
#include "monthprint/print_dialog.h"
#include "monthprint/print_fixture.h"
#include "shell/startup.h"
#include "support/screen_text.h"

namespace tembrola::monthprint {
namespace {

using platform::ScanCode;
using testing::CellColour;
using testing::colourAt;
using testing::PlannedEntry;
using testing::rowText;

constexpr int kPageLines = 66;
constexpr CellColour kBlinkingYellowOnBlack{platform::kBlinkingYellow, platform::kBlack};
constexpr CellColour kYellowOnBlack{platform::kYellow, platform::kBlack};
constexpr CellColour kGreyOnBlack{platform::kWhite, platform::kBlack};

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Cell text of weekday column x (0 Sunday) on a printed grid line, as Unicode: the line
// starts with three blanks, and each column with "│".
std::string cellText(const std::string& gridLine, int weekday) {
  return platform::cp437ToUtf8(gridLine.substr(static_cast<std::size_t>(4 + 24 * weekday), 23));
}
// Index into the printed lines of grid line j (1..9) of week row w on page p (from 0).
std::size_t gridLineIndex(int page, int weekRow, int j) {
  return static_cast<std::size_t>(page * kPageLines + 4 + 10 * weekRow + j - 1);
}

bool printedAnywhere(const std::string& bytes, const std::string& text) { return bytes.find(text) != std::string::npos; }

class PrintingTest : public testing::PrintFixture {
 protected:
  // Month, year and number of months typed over the presets, then Enter.
  std::optional<shell::Step> print(const std::string& month, const std::string& year, const std::string& months,
                                   std::vector<platform::Key> afterEnter = {}) {
    keyboard.type(month + year + months);
    keyboard.press(platform::kEnter);
    for (const platform::Key& key : afterEnter) keyboard.press(key);
    return runUntilEntries(shell::Step::kPrintDialog, printDialog);
  }

  static std::vector<PlannedEntry> oneLiners(int count, int year, int month, int day) {
    std::vector<PlannedEntry> planned;
    for (int n = 1; n <= count; ++n) planned.push_back({year, month, day, 'T', "Item " + std::to_string(n)});
    return planned;
  }
};

struct MonthCase {
  const char* month;
  const char* year;
  const char* pageTitle;
};

TEST_F(PrintingTest, EveryPageHas66LinesAndEveryRuleAndGridLineMeasures172) {
  openCalendarWith({{1994, 1, 12, 'T', "Subscription:MagazineRenewal due"}});
  for (const MonthCase& c : {MonthCase{"01", "1994", "**** January, 1994 ****"},
                             MonthCase{"02", "2000", "**** February, 2000 ****"},
                             MonthCase{"02", "2100", "**** February, 2100 ****"},
                             MonthCase{"09", "1997", "**** September, 1997 ****"}}) {
    SCOPED_TRACE(c.pageTitle);
    printer.clear();
    print(c.month, c.year, "01");
    const std::vector<std::string> lines = printedLines();
    ASSERT_EQ(lines.size(), 66u);
    EXPECT_EQ(lines[0], blanks(49) + "Family Calendar" + blanks(14) + blanks(61) + c.pageTitle);
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], blanks(11) + "Sunday" + blanks(19) + "Monday" + blanks(17) + "Tuesday" + blanks(17) +
                            "Wednesday" + blanks(15) + "Thursday" + blanks(17) + "Friday" + blanks(17) + "Saturday");
    for (std::size_t i = 3; i <= 63; ++i) EXPECT_EQ(lines[i].size(), 172u) << "line " << i + 1;
    EXPECT_EQ(lines[64], "");
    EXPECT_EQ(lines[65], blanks(152) + "06-15-1991");
    EXPECT_EQ(printer.bytes().find('\f'), std::string::npos);  // no form feed
  }
}

TEST_F(PrintingTest, PrinterCodesLeadTheFirstLineAndOnlyPrintableOnesTakePositions) {
  openCalendarWith({});
  app->settings.printerCodes = std::string(printer_codes::kLaserJet);
  print("06", "1991", "02");
  const std::vector<std::string> lines = printedLines();
  ASSERT_EQ(lines.size(), 132u);
  // 27 69 27 & l 1 o 2 e 5 . 6 4 7 c 6 6 F 27 & k 2 S: 20 of the 23 take a position.
  const std::string codes = "\x1B" "E" "\x1B" "&l1o2e5.647c66F" "\x1B" "&k2S";
  const std::string rest = blanks(29) + "Family Calendar" + blanks(75) + "**** June, 1991 ****";
  EXPECT_EQ(lines[0], codes + rest);
  EXPECT_EQ(lines[66], codes + blanks(29) + "Family Calendar" + blanks(75) + "**** July, 1991 ****");
}

TEST_F(PrintingTest, ThreeMonthsFromNovemberCrossIntoTheNextYear) {
  openCalendarWith({{1991, 12, 25, 'P', "Christmas"}, {1992, 1, 1, '*', "----- 1992 -----"}});
  print("11", "1991", "03");
  const std::vector<std::string> lines = printedLines();
  ASSERT_EQ(lines.size(), 3u * kPageLines);
  EXPECT_TRUE(lines[0].ends_with("**** November, 1991 ****"));
  EXPECT_TRUE(lines[66].ends_with("**** December, 1991 ****"));
  EXPECT_TRUE(lines[132].ends_with("**** January, 1992 ****"));
  // Small calendars: cell 41 (Friday, sixth row) the month before, cell 42 the one after.
  EXPECT_EQ(cellText(lines[gridLineIndex(0, 5, 1)], 5), " *** October, 1991 *** ");
  EXPECT_EQ(cellText(lines[gridLineIndex(1, 5, 1)], 6), " *** January, 1992 *** ");
  EXPECT_EQ(cellText(lines[gridLineIndex(2, 5, 1)], 5), "*** December, 1991 *** ");
  EXPECT_EQ(cellText(lines[gridLineIndex(2, 5, 1)], 6), "*** February, 1992 *** ");
  // 1 December 1991 is a Sunday: Christmas, a Wednesday, in the fourth week row.
  EXPECT_EQ(cellText(lines[gridLineIndex(1, 3, 1)], 3), " 25                    ");
  EXPECT_EQ(cellText(lines[gridLineIndex(1, 3, 2)], 3), "■ Christmas            ");
  // 1 January 1992 is a Wednesday; the year marker is an entry like any other.
  EXPECT_EQ(cellText(lines[gridLineIndex(2, 0, 2)], 3), "■ ----- 1992 -----     ");
}

TEST_F(PrintingTest, FebruaryHas29DaysIn2000And28In2100) {
  openCalendarWith({{2000, 2, 29, 'T', "Leap day"}});
  print("02", "2000", "01");
  std::vector<std::string> lines = printedLines();
  ASSERT_EQ(lines.size(), 66u);
  // 1 February 2000 is a Tuesday: the 29th stands on the Tuesday of the fifth week row.
  EXPECT_EQ(cellText(lines[gridLineIndex(0, 4, 1)], 2), " 29                    ");
  EXPECT_EQ(cellText(lines[gridLineIndex(0, 4, 2)], 2), "■ Leap day             ");
  EXPECT_EQ(cellText(lines[gridLineIndex(0, 4, 1)], 3), blanks(23));
  // The sixth week row is printed although February fills only five: blank but for the
  // small calendars of January and March.
  EXPECT_EQ(cellText(lines[gridLineIndex(0, 5, 1)], 0), blanks(23));
  EXPECT_EQ(cellText(lines[gridLineIndex(0, 5, 1)], 5), " *** January, 2000 *** ");
  EXPECT_EQ(cellText(lines[gridLineIndex(0, 5, 1)], 6), "  *** March, 2000 ***  ");

  printer.clear();
  print("02", "2100", "01");
  lines = printedLines();
  ASSERT_EQ(lines.size(), 66u);
  // 1 February 2100 is a Monday: the 28th is the Sunday of the fifth row, no 29th follows.
  EXPECT_EQ(cellText(lines[gridLineIndex(0, 4, 1)], 0), " 28                    ");
  EXPECT_EQ(cellText(lines[gridLineIndex(0, 4, 1)], 1), blanks(23));
  // The small calendar of March 2100: the 1st on a Monday, the 31st on a Wednesday.
  EXPECT_EQ(cellText(lines[gridLineIndex(0, 5, 4)], 6), "    01 02 03 04 05 06  ");
  EXPECT_EQ(cellText(lines[gridLineIndex(0, 5, 8)], 6), " 28 29 30 31           ");
}

TEST_F(PrintingTest, TheBannerIsTheBackdropWithPrintingBlinkingOnRow24) {
  screen().selectPages(1, 1);
  shell::drawBanner(*app);
  screen().selectPages(2, 2);
  openCalendarWith({});
  print("06", "1991", "01");
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(rowText(screen(), row), rowText(screen(), row, 1, 80, 1));
  EXPECT_EQ(rowText(screen(), 24, 1, 8), "PRINTING");
  EXPECT_EQ(colourAt(screen(), 24, 1), kBlinkingYellowOnBlack);
  EXPECT_EQ(screen().windowTop(), 1);  // the whole screen again
  EXPECT_EQ(screen().windowBottom(), 25);
}

TEST_F(PrintingTest, EntriesOfAYearTheTableCannotKeyApartStayOffItsPages) {
  // The table folds key bytes "a" to "z": 2080 would find the entries of 2048.
  openCalendarWith({{2048, 3, 5, 'T', "Far ahead"}});
  print("03", "2080", "01");
  EXPECT_FALSE(printedAnywhere(printer.bytes(), "Far ahead"));
  printer.clear();
  print("03", "2048", "01");
  EXPECT_TRUE(printedAnywhere(printer.bytes(), "Far ahead"));
}

// --- The overflow dialog (June 1991 starts on a Saturday: day 1 is cell 7). ---

TEST_F(PrintingTest, EightOneLineEntriesFillACellExactly) {
  openCalendarWith(oneLiners(8, 1991, 6, 1));
  print("06", "1991", "01");
  const std::vector<std::string> lines = printedLines();
  ASSERT_EQ(lines.size(), 66u);
  EXPECT_EQ(cellText(lines[gridLineIndex(0, 0, 1)], 6), " 01                    ");
  for (int n = 1; n <= 8; ++n)
    EXPECT_EQ(cellText(lines[gridLineIndex(0, 0, n + 1)], 6), "■ Item " + std::to_string(n) + blanks(15));
  EXPECT_EQ(keyboard.bells(), 0);
}

TEST_F(PrintingTest, ANinthEntryOpensTheOverflowDialogBeforeAnythingIsSent) {
  openCalendarWith(oneLiners(9, 1991, 6, 1));
  print("06", "1991", "01");
  EXPECT_TRUE(scriptRanOut);  // waiting in the dialog
  EXPECT_EQ(printer.bytes(), "");
  EXPECT_EQ(keyboard.bells(), 1);

  EXPECT_EQ(rowText(screen(), 5, 30, 42), "DATE OVERFLOW");
  EXPECT_EQ(colourAt(screen(), 5, 30), kBlinkingYellowOnBlack);
  EXPECT_EQ(rowText(screen(), 6, 25, 49), "┌───────────────────────┐");
  EXPECT_EQ(rowText(screen(), 7, 25, 49), "│ 01                    │");
  EXPECT_EQ(colourAt(screen(), 7, 27), kYellowOnBlack);
  for (int n = 1; n <= 8; ++n) {
    EXPECT_EQ(rowText(screen(), 7 + n, 25, 49), "│■ Item " + std::to_string(n) + blanks(15) + "│");
    EXPECT_EQ(colourAt(screen(), 7 + n, 26), kGreyOnBlack);
  }
  EXPECT_EQ(rowText(screen(), 16, 25, 49), "└───────────────────────┘");
  EXPECT_EQ(rowText(screen(), 17, 26, 59), "■ Item 9" + blanks(26));  // all 32 characters
  EXPECT_EQ(colourAt(screen(), 17, 26), kGreyOnBlack);
  EXPECT_EQ(rowText(screen(), 18), blanks(80));
  EXPECT_EQ(rowText(screen(), 19, 25, 53), "H-Halt Processing  C-Continue");
  EXPECT_EQ(colourAt(screen(), 19, 25), kYellowOnBlack);
}

TEST_F(PrintingTest, ContinueMarksTheCellAndLeavesTheListedEntriesOut) {
  std::vector<PlannedEntry> entries = oneLiners(7, 1991, 6, 1);
  entries.push_back({1991, 6, 1, 'T', "Team lunch at the Riverside Cafe"});  // two lines: no room
  entries.push_back({1991, 6, 1, 'T', "Item 9"});
  openCalendarWith(entries);
  print("06", "1991", "01", {platform::Key::character('x'), platform::Key::extended(ScanCode::kF1),
                             platform::Key::character('c')});
  // The dialog listed both entries that did not fit; unknown keys were ignored.
  EXPECT_EQ(rowText(screen(), 24, 1, 8), "PRINTING");
  const std::vector<std::string> lines = printedLines();
  ASSERT_EQ(lines.size(), 66u);
  EXPECT_EQ(cellText(lines[gridLineIndex(0, 0, 1)], 6), " 01   <OVERFLOW>       ");
  for (int n = 1; n <= 7; ++n)
    EXPECT_EQ(cellText(lines[gridLineIndex(0, 0, n + 1)], 6), "■ Item " + std::to_string(n) + blanks(15));
  EXPECT_EQ(cellText(lines[gridLineIndex(0, 0, 9)], 6), blanks(23));  // the one free line stays empty
  EXPECT_FALSE(printedAnywhere(printer.bytes(), "Riverside"));
  EXPECT_FALSE(printedAnywhere(printer.bytes(), "Item 9"));
  EXPECT_EQ(reached, shell::Step::kEntriesFromTop);
}

TEST_F(PrintingTest, TheOverflowListShowsTwoLineEntriesSplitAsInTheCell) {
  std::vector<PlannedEntry> entries = oneLiners(7, 1991, 6, 1);
  entries.push_back({1991, 6, 1, 'T', "Team lunch at the Riverside Cafe"});
  entries.push_back({1991, 6, 1, 'T', "Item 9"});
  openCalendarWith(entries);
  print("06", "1991", "01");
  EXPECT_EQ(rowText(screen(), 15, 26, 48), blanks(23));  // line 9 of the cell stays empty
  EXPECT_EQ(rowText(screen(), 17, 26, 59), "■ Team lunch at the" + blanks(15));
  EXPECT_EQ(rowText(screen(), 18, 26, 59), "  Riverside Cafe" + blanks(18));
  EXPECT_EQ(rowText(screen(), 19, 26, 59), "■ Item 9" + blanks(26));
  EXPECT_EQ(rowText(screen(), 21, 25, 53), "H-Halt Processing  C-Continue");
}

TEST_F(PrintingTest, HaltInTheOverflowDialogSendsNothingAndEndsTheRun) {
  openCalendarWith(oneLiners(9, 1991, 6, 1));
  EXPECT_EQ(print("06", "1991", "02", {platform::Key::character('h')}), shell::Step::kEntriesFromTop);
  EXPECT_EQ(printer.bytes(), "");
  EXPECT_EQ(printer.runs(), 1);
  EXPECT_EQ(screen().windowTop(), 1);
}

TEST_F(PrintingTest, SevenListedLinesPutThePromptOnRow25) {
  openCalendarWith(oneLiners(15, 1991, 6, 1));
  print("06", "1991", "01");
  for (int n = 9; n <= 15; ++n) EXPECT_EQ(rowText(screen(), 8 + n, 26, 59), "■ Item " + std::to_string(n) + blanks(34 - 7 - (n < 10 ? 1 : 2)));
  EXPECT_EQ(rowText(screen(), 24), blanks(80));
  EXPECT_EQ(rowText(screen(), 25, 25, 53), "H-Halt Processing  C-Continue");
  EXPECT_EQ(rowText(screen(), 25, 54, 80), blanks(27));  // one page: no hint
}

// Eight one-line entries fill the cell; five two-line entries follow, ten lines in all.
struct PagingCase {
  std::vector<ScanCode> keys;
  int page;
};

TEST_F(PrintingTest, ALongerListIsPagedWithoutSplittingAnEntry) {
  std::vector<PlannedEntry> entries = oneLiners(8, 1991, 6, 1);
  for (int n = 1; n <= 5; ++n) entries.push_back({1991, 6, 1, 'T', "Long entry number " + std::to_string(n) + " goes on"});
  openCalendarWith(entries);
  int bells = 0;
  for (const PagingCase& c : {PagingCase{{}, 1}, PagingCase{{ScanCode::kPageDown}, 2},
                              PagingCase{{ScanCode::kPageDown, ScanCode::kPageDown}, 2},
                              PagingCase{{ScanCode::kPageDown, ScanCode::kPageUp}, 1},
                              PagingCase{{ScanCode::kPageUp}, 1}}) {
    SCOPED_TRACE("keys: " + std::to_string(c.keys.size()) + ", page " + std::to_string(c.page));
    std::vector<platform::Key> keys;
    for (ScanCode scan : c.keys) keys.push_back(platform::Key::extended(scan));
    print("06", "1991", "01", keys);
    const int first = c.page == 1 ? 1 : 4;  // page 1: entries 1 to 3 (six lines), page 2: 4 and 5
    const int last = c.page == 1 ? 3 : 5;
    int row = 17;
    for (int n = first; n <= last; ++n) {
      EXPECT_EQ(rowText(screen(), row++, 26, 59), "■ Long entry number " + std::to_string(n) + blanks(13));
      EXPECT_EQ(rowText(screen(), row++, 26, 59), "  goes on" + blanks(25));
    }
    EXPECT_EQ(rowText(screen(), row), blanks(80));
    EXPECT_EQ(rowText(screen(), row + 1, 25, 53), "H-Halt Processing  C-Continue");
    EXPECT_EQ(rowText(screen(), row + 1, 57, 79), "PgUp PgDn - Page " + std::to_string(c.page) + " of 2");
    for (int below = row + 2; below <= 25; ++below) EXPECT_EQ(rowText(screen(), below), blanks(80)) << below;
    EXPECT_EQ(keyboard.bells(), ++bells);  // once as the dialog opens, not on turning pages
    EXPECT_EQ(printer.bytes(), "");
  }
}

// --- Esc at the keyboard checks: 30 days of June, two small calendars, 54 grid lines;
// then July. ---

struct EscapeCase {
  int check;
  std::size_t linesSent;
};

TEST_F(PrintingTest, EscStopsTheRunAtAnyKeyboardCheck) {
  openCalendarWith({{1991, 6, 3, 'T', "Dentist"}});
  for (const EscapeCase& c : {EscapeCase{1, 0}, EscapeCase{30, 0}, EscapeCase{31, 0}, EscapeCase{32, 0},
                              EscapeCase{33, 5}, EscapeCase{34, 6}, EscapeCase{42, 15}, EscapeCase{86, 63},
                              EscapeCase{87, 66}, EscapeCase{86 + 31 + 2 + 1, 66 + 5}}) {
    SCOPED_TRACE("Esc at check " + std::to_string(c.check));
    printer.clear();
    keyboard.escapeAtCheck(keyboard.checks() + c.check);
    EXPECT_EQ(print("06", "1991", "02"), shell::Step::kEntriesFromTop);
    EXPECT_EQ(printedLines().size(), c.linesSent);
    EXPECT_EQ(screen().windowTop(), 1);
  }
  EXPECT_EQ(printer.runs(), 10);
}

// --- Printer failures go to the error handler. ---

TEST_F(PrintingTest, APrinterFailureShowsTheProblemOnRow24) {
  openCalendarWith({});
  printer.failNext(25);
  print("06", "1991", "01");
  EXPECT_TRUE(scriptRanOut);  // waiting for the answer
  EXPECT_EQ(rowText(screen(), 24, 2, 60), "PRINTER Problem  25  - Hit Enter to Continue OR 'H' to Halt");
  EXPECT_EQ(colourAt(screen(), 24, 2), kBlinkingYellowOnBlack);
  EXPECT_EQ(keyboard.bells(), 1);
  EXPECT_EQ(printer.runs(), 1);  // the run was ended on the way out
}

TEST_F(PrintingTest, EnterRetriesTheFailedLineAndPrintingGoesOn) {
  openCalendarWith({});
  printer.failNext(24, 2);
  EXPECT_EQ(print("06", "1991", "01", {platform::Key::character(platform::kEnter), platform::Key::character(platform::kEnter)}),
            shell::Step::kEntriesFromTop);
  const std::vector<std::string> lines = printedLines();
  ASSERT_EQ(lines.size(), 66u);
  EXPECT_TRUE(lines[0].ends_with("**** June, 1991 ****"));
  EXPECT_EQ(rowText(screen(), 24, 2, 79), blanks(78));  // the message is gone
}

TEST_F(PrintingTest, HaltAtThePrinterProblemReturnsToTheCommandLoop) {
  openCalendarWith({});
  printer.failNext(68, 5);
  EXPECT_EQ(print("06", "1991", "03", {platform::Key::character('h')}), shell::Step::kCommandLoop);
  EXPECT_EQ(printer.bytes(), "");
  EXPECT_EQ(printer.runs(), 1);
  EXPECT_EQ(screen().windowTop(), 1);
  EXPECT_EQ(screen().windowBottom(), 25);
}

}  // namespace
}  // namespace tembrola::monthprint
