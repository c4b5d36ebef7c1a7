// The print dialog: its screen, the presets, and what it refuses before printing.
#include <gtest/gtest.h>

#include <string>

#include "monthprint/print_dialog.h"
#include "monthprint/print_fixture.h"
#include "support/screen_text.h"

namespace tembrola::monthprint {
namespace {

using testing::CellColour;
using testing::colourAt;
using testing::rowText;
using testing::runHasColour;

// The CellColour pairs the screen checks expect. kGreyOnBlack is built from plain kWhite, not
// kBrightWhite, and it is the colour of the prompt on row 5 and of the year field.
constexpr CellColour kWhiteOnBlack{platform::kBrightWhite, platform::kBlack};
constexpr CellColour kWhiteOnRed{platform::kBrightWhite, platform::kRed};
constexpr CellColour kCyanOnBlack{platform::kCyan, platform::kBlack};
constexpr CellColour kGreyOnBlack{platform::kWhite, platform::kBlack};

// Pads an expected row out to the compared width: the 67-character prompt plus blanks(13) fills
// all 80 columns of row 5.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

class PrintDialogTest : public testing::PrintFixture {
 protected:
  // One June 1991 entry and the title Garden Club. The presets the tests expect, 06 and 1991,
  // match the 06-15-1991 start date that the fixture's constructor sets.
  void SetUp() override { openCalendarWith({{1991, 6, 20, 'T', "Picnic"}}, "Garden Club"); }

  // Runs only the print dialog step. The result names the entries step the dialog ended on, or is
  // empty when the typed keys ran out first, which also sets scriptRanOut.
  std::optional<shell::Step> runDialog() { return runUntilEntries(shell::Step::kPrintDialog, printDialog); }

  // The three fields as they stand on the screen.
  std::string month() { return rowText(screen(), 7, 11, 12); }
  std::string year() { return rowText(screen(), 8, 11, 14); }
  std::string months() { return rowText(screen(), 9, 11, 12); }
};

TEST_F(PrintDialogTest, DrawsTheTitleBarTheLabelsAndThePresets) {
  runDialog();
  // No keys are typed, so the first waitKey throws ScriptEnded and the dialog stays drawn for the
  // checks below.
  ASSERT_TRUE(scriptRanOut);  // waiting in the field editor
  EXPECT_EQ(rowText(screen(), 1, 1, 36), "┌─────────────────────────────────┐ ");
  EXPECT_TRUE(runHasColour(screen(), 1, 1, 35, kWhiteOnBlack));
  EXPECT_EQ(rowText(screen(), 2, 1, 35), "│  Garden Club" + blanks(18) + "  │");
  EXPECT_TRUE(runHasColour(screen(), 2, 1, 35, kWhiteOnRed));
  EXPECT_EQ(rowText(screen(), 2, 36, 80),
            "  f1-Help  f2-Calendar            <Esc>-Exit ");
  // Columns 38, 47 and 70 hold the first characters of f1, f2 and <Esc>, the key names drawn in
  // cyan.
  EXPECT_EQ(colourAt(screen(), 2, 38), kCyanOnBlack);
  EXPECT_EQ(colourAt(screen(), 2, 47), kCyanOnBlack);
  EXPECT_EQ(colourAt(screen(), 2, 70), kCyanOnBlack);
  EXPECT_EQ(rowText(screen(), 3), "└─────────────────────────────────┴─────────────────────────────────────────────");
  EXPECT_EQ(rowText(screen(), 5), "Enter the Starting Month & Year and Number of months to be printed." + blanks(13));
  EXPECT_EQ(colourAt(screen(), 5, 1), kGreyOnBlack);
  EXPECT_EQ(rowText(screen(), 7, 1, 14), "   Month: 06  ");
  EXPECT_EQ(rowText(screen(), 8, 1, 14), "    Year: 1991");
  EXPECT_EQ(rowText(screen(), 9, 1, 14), "# Months: 01  ");
  EXPECT_TRUE(runHasColour(screen(), 7, 1, 9, kWhiteOnBlack));
  EXPECT_TRUE(runHasColour(screen(), 8, 11, 14, kGreyOnBlack));
  // The cursor waits on the month field; the text window is rows 4 to 24.
  EXPECT_EQ(screen().cursor().row, 7);
  EXPECT_EQ(screen().cursor().column, 11);
  EXPECT_TRUE(screen().cursor().visible);
  EXPECT_EQ(screen().windowTop(), 4);
  EXPECT_EQ(screen().windowBottom(), 24);
}

// Esc leaves with no bytes sent and gives the whole screen, rows 1 to 25, back to the text window.
TEST_F(PrintDialogTest, EscReturnsToTheEntriesScreenWithoutPrinting) {
  keyboard.press(platform::kEscape);
  EXPECT_EQ(runDialog(), shell::Step::kEntriesFromTop);
  EXPECT_EQ(printer.bytes(), "");
  EXPECT_EQ(screen().windowTop(), 1);
  EXPECT_EQ(screen().windowBottom(), 25);
}

struct Refused {
  const char* month;
  const char* year;
};

// Each case types two month digits and four year digits, then Enter, and leaves the number of
// months at 01. The dialog is drawn again with its presets, not with the typed values, and waits
// for keys, so the script runs out. 2101 is refused here, while a later test prints 2100.
TEST_F(PrintDialogTest, AYearOrMonthThatCannotBePrintedShowsTheDialogAgainWithItsPresets) {
  for (const Refused& c : {Refused{"06", "1979"}, Refused{"06", "2101"}, Refused{"06", "0000"},
                           Refused{"13", "1991"}, Refused{"00", "1991"}}) {
    SCOPED_TRACE(std::string(c.month) + "/" + c.year);
    keyboard.type(std::string(c.month) + c.year);
    keyboard.press(platform::kEnter);
    runDialog();
    EXPECT_TRUE(scriptRanOut);
    EXPECT_EQ(month(), "06");
    EXPECT_EQ(year(), "1991");
    EXPECT_EQ(months(), "01");
    EXPECT_EQ(screen().cursor().row, 7);
    EXPECT_EQ(printer.bytes(), "");
  }
  EXPECT_EQ(keyboard.bells(), 0);  // nothing is said
}

// Typing 06, 1991 and 00 months makes the dialog close to the entries screen, as Esc does, with
// nothing printed.
TEST_F(PrintDialogTest, ZeroMonthsPrintNothing) {
  keyboard.type("06199100");
  keyboard.press(platform::kEnter);
  EXPECT_EQ(runDialog(), shell::Step::kEntriesFromTop);
  EXPECT_EQ(printer.bytes(), "");
  EXPECT_EQ(screen().windowTop(), 1);
}

// Month 12, year 2100, two months. The 132 lines are two 66-line pages, and line index 66 starts
// the second page, January 2101.
TEST_F(PrintDialogTest, TheYear2100IsAcceptedAndARunGoesOnIntoTheNextYear) {
  keyboard.type("12210002");
  keyboard.press(platform::kEnter);
  EXPECT_EQ(runDialog(), shell::Step::kEntriesFromTop);
  const std::vector<std::string> lines = printedLines();
  ASSERT_EQ(lines.size(), 132u);
  EXPECT_TRUE(lines[0].ends_with("**** December, 2100 ****"));
  EXPECT_TRUE(lines[66].ends_with("**** January, 2101 ****"));
}

TEST_F(PrintDialogTest, BlanksInAFieldAreIgnoredWhenItIsRead) {
  // "6 " for the month: Ctrl+End blanks the field's rest after the typed digit.
  keyboard.type("6");
  keyboard.press(platform::ScanCode::kCtrlEnd);
  keyboard.press(platform::kTab);
  keyboard.type("1992");
  keyboard.press(platform::kEnter);
  // The months field keeps its preset 01, so one 66-line page for June 1992 comes out.
  EXPECT_EQ(runDialog(), shell::Step::kEntriesFromTop);
  const std::vector<std::string> lines = printedLines();
  ASSERT_EQ(lines.size(), 66u);
  EXPECT_TRUE(lines[0].ends_with("**** June, 1992 ****"));
}

}  // namespace
}  // namespace tembrola::monthprint
