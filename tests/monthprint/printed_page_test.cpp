// A whole month page compared line by line with the page as it must come out of the
// printer: January 1994, a 31-day month that starts on a Saturday, with a year marker,
// one-line entries, entries split at a blank and with a hyphen, and a full cell.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "monthprint/print_dialog.h"
#include "monthprint/print_fixture.h"

namespace tembrola::monthprint {
namespace {

using testing::PlannedEntry;

// The page after the printer codes, as the printer must receive it (code page 437 shown
// as Unicode: ■ 254, │ 179, ─ 196). The calendar title stands at position 50 counted
// without the escape character, so after the codes ESC "E" come 48 blanks.
const char* const kJanuary1994 = R"(
                                                Family Calendar                                                                           **** January, 1994 ****

           Sunday                   Monday                 Tuesday                 Wednesday               Thursday                 Friday                 Saturday
   ─────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────
   │                       │                       │                       │                       │                       │                       │ 01                    │
   │                       │                       │                       │                       │                       │                       │■ ----- 1994 -----     │
   │                       │                       │                       │                       │                       │                       │■ New Year brunch      │
   │                       │                       │                       │                       │                       │                       │                       │
   │                       │                       │                       │                       │                       │                       │                       │
   │                       │                       │                       │                       │                       │                       │                       │
   │                       │                       │                       │                       │                       │                       │                       │
   │                       │                       │                       │                       │                       │                       │                       │
   │                       │                       │                       │                       │                       │                       │                       │
   ─────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────
   │ 02                    │ 03                    │ 04                    │ 05                    │ 06                    │ 07                    │ 08                    │
   │                       │                       │■ Dentist 9:30         │                       │                       │■ Team lunch at the    │                       │
   │                       │                       │■ Lunch with Mom at 1pm│                       │                       │  Riverside Cafe       │                       │
   │                       │                       │                       │                       │                       │                       │                       │
   │                       │                       │                       │                       │                       │                       │                       │
   │                       │                       │                       │                       │                       │                       │                       │
   │                       │                       │                       │                       │                       │                       │                       │
   │                       │                       │                       │                       │                       │                       │                       │
   │                       │                       │                       │                       │                       │                       │                       │
   ─────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────
   │ 09                    │ 10                    │ 11                    │ 12                    │ 13                    │ 14                    │ 15                    │
   │                       │                       │                       │■ Subscription:Magazin-│                       │                       │                       │
   │                       │                       │                       │  eRenewal due         │                       │                       │                       │
   │                       │                       │                       │■ Car service          │                       │                       │                       │
   │                       │                       │                       │                       │                       │                       │                       │
   │                       │                       │                       │                       │                       │                       │                       │
   │                       │                       │                       │                       │                       │                       │                       │
   │                       │                       │                       │                       │                       │                       │                       │
   │                       │                       │                       │                       │                       │                       │                       │
   ─────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────
   │ 16                    │ 17                    │ 18                    │ 19                    │ 20                    │ 21                    │ 22                    │
   │                       │■ Yearly checkup       │                       │                       │■ Grandparents Visit:  │                       │■ Scout camp - bring   │
   │                       │  Doctor Smith 10am    │                       │                       │  lunch + park         │                       │  sleeping bags        │
   │                       │                       │                       │                       │                       │                       │■ Pack lunches         │
   │                       │                       │                       │                       │                       │                       │■ Pick up Anna 3pm     │
   │                       │                       │                       │                       │                       │                       │■ Library books due    │
   │                       │                       │                       │                       │                       │                       │■ Call Grandma         │
   │                       │                       │                       │                       │                       │                       │■ Pay newspaper boy    │
   │                       │                       │                       │                       │                       │                       │■ Water the plants     │
   ─────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────
   │ 23                    │ 24                    │ 25                    │ 26                    │ 27                    │ 28                    │ 29                    │
   │                       │                       │                       │                       │                       │                       │                       │
   │                       │                       │                       │                       │                       │                       │                       │
   │                       │                       │                       │                       │                       │                       │                       │
   │                       │                       │                       │                       │                       │                       │                       │
   │                       │                       │                       │                       │                       │                       │                       │
   │                       │                       │                       │                       │                       │                       │                       │
   │                       │                       │                       │                       │                       │                       │                       │
   │                       │                       │                       │                       │                       │                       │                       │
   ─────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────
   │ 30                    │ 31                    │                       │                       │                       │*** December, 1993 *** │*** February, 1994 *** │
   │                       │■ Rent due             │                       │                       │                       │ Su Mo Tu We Th Fr Sa  │ Su Mo Tu We Th Fr Sa  │
   │                       │                       │                       │                       │                       │ ────────────────────  │ ────────────────────  │
   │                       │                       │                       │                       │                       │          01 02 03 04  │       01 02 03 04 05  │
   │                       │                       │                       │                       │                       │ 05 06 07 08 09 10 11  │ 06 07 08 09 10 11 12  │
   │                       │                       │                       │                       │                       │ 12 13 14 15 16 17 18  │ 13 14 15 16 17 18 19  │
   │                       │                       │                       │                       │                       │ 19 20 21 22 23 24 25  │ 20 21 22 23 24 25 26  │
   │                       │                       │                       │                       │                       │ 26 27 28 29 30 31     │ 27 28                 │
   │                       │                       │                       │                       │                       │                       │                       │
   ─────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────────

                                                                                                                                                        12-21-1993)";

// Splits the drawn page into its lines. The raw string opens with a newline right after R"( that
// is not part of the page, so substr(1) drops it. The last line, the date, has no newline after
// it, and getline still returns it, so no empty line is added. The drawing has a title line, a
// blank line, the day names and a rule (4 lines), then six weeks of nine cell rows plus a rule
// each (60 lines), then a blank line and the date line: 66 in all.
std::vector<std::string> expectedLines() {
  std::vector<std::string> lines;
  std::istringstream in(std::string(kJanuary1994).substr(1));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The first entry, 31 December 1993, and the last, 1 February 1994, lie outside the printed month.
// Neither text appears on the drawn page, where those months show only as the small calendars.
// Entries of types T, W, P, M and * all come out with the ■ mark in front. Each cell has nine
// rows: one for the day number and eight for entries. Day 22 uses two rows for the scout camp text
// and one row for each of the six others, which fills all eight.
const std::vector<PlannedEntry> kEntries = {
    {1993, 12, 31, 'T', "New Year's Eve party"},
    {1994, 1, 1, '*', "----- 1994 -----"},
    {1994, 1, 1, 'T', "New Year brunch"},
    {1994, 1, 4, 'T', "Dentist 9:30"},
    {1994, 1, 4, 'T', "Lunch with Mom at 1pm"},             // 21 characters: one line
    {1994, 1, 7, 'W', "Team lunch at the Riverside Cafe"},  // blank at 21 down to 12: 18
    {1994, 1, 12, 'T', "Subscription:MagazineRenewal due"},  // no blank from 12 to 21
    {1994, 1, 12, 'P', "Car service"},
    {1994, 1, 17, 'M', "Yearly checkup Doctor Smith 10am"},  // the only blank at 15
    {1994, 1, 20, 'T', "Grandparents Visit: lunch + park"},  // blanks at 13 and 20
    {1994, 1, 22, 'T', "Scout camp - bring sleeping bags"},  // two lines, then six: full
    {1994, 1, 22, 'T', "Pack lunches"},
    {1994, 1, 22, 'T', "Pick up Anna 3pm"},
    {1994, 1, 22, 'T', "Library books due"},
    {1994, 1, 22, 'T', "Call Grandma"},
    {1994, 1, 22, 'T', "Pay newspaper boy"},
    {1994, 1, 22, 'T', "Water the plants"},
    {1994, 1, 31, 'T', "Rent due"},
    {1994, 2, 1, 'T', "Groundhog eve"},
};

// Adds nothing to PrintFixture; the test below rebuilds the app for its own dates.
class PrintedPageTest : public testing::PrintFixture {};

// January 1994 has 31 days and starts on a Saturday. Day 01 takes the last cell of the first week,
// and days 30 and 31 open the sixth week. The five cells after them hold no day, and the last two
// of those carry the small calendars of December 1993 and February 1994.
TEST_F(PrintedPageTest, JanuaryNineteenNinetyFourComesOutAsDrawn) {
  // startOn rebuilds the engine and the app with 12-20-1993 as today. The drawn page ends with
  // 12-21-1993, so the printed date follows the keyboard clock set on the next line, not the day
  // the app was built with.
  startOn("12-20-1993");
  keyboard.setDate("12-21-1993");  // the page carries the date of printing
  openCalendarWith(kEntries, "Family Calendar");
  // The literal is split so that E is not read as a further hex digit of the \x1B escape. These
  // two bytes open the printer output, ahead of the 48 blanks before the title.
  app->settings.printerCodes = "\x1B" "E";
  keyboard.type("01");    // month
  keyboard.type("1994");  // year; the number of months keeps its preset 01
  // Enter accepts the fields and starts printing. pollKey never reports Esc here, because
  // escapeAtCheck was not called and its zero never matches a check count that starts at 1. So the
  // whole page goes out.
  keyboard.press(platform::kEnter);

  // After the page, the dialog goes on to the entries screen from the top, which the fixture
  // records before ending the run.
  EXPECT_EQ(runUntilEntries(shell::Step::kPrintDialog, printDialog), shell::Step::kEntriesFromTop);

  const std::vector<std::string> printed = printedLines();
  const std::vector<std::string> expected = expectedLines();
  // Checks the drawing itself first, so a slip in the raw string fails here instead of showing up
  // as a shifted line compare.
  ASSERT_EQ(expected.size(), 66u);
  ASSERT_EQ(printed.size(), 66u);
  ASSERT_EQ(printed[0].substr(0, 2), "\x1B" "E");
  EXPECT_EQ(platform::cp437ToUtf8(printed[0].substr(2)), expected[0]);
  // cp437ToUtf8 turns bytes 254, 179 and 196 into ■, │ and ─ so the printed bytes can be compared
  // with the drawing, and the message counts lines from 1. The rows of days 7, 12, 17, 20 and 22
  // check how long entries break. Text beyond 21 characters breaks at the last blank from position
  // 21 down to 12, with the rest indented by two. If there is no blank in that range, it breaks
  // after 20 characters with a hyphen, as in "Subscription:Magazin-" followed by "eRenewal due".
  for (std::size_t i = 1; i < expected.size(); ++i)
    EXPECT_EQ(platform::cp437ToUtf8(printed[i]), expected[i]) << "line " << i + 1;
  // The date line is closed with CR LF too, so printedLines found no bytes after the last CR LF;
  // any such bytes would have made a 67th line.
  EXPECT_EQ(printer.bytes().substr(printer.bytes().size() - 2), "\r\n");
  // One printer run for the one-month job.
  EXPECT_EQ(printer.runs(), 1);
}

}  // namespace
}  // namespace tembrola::monthprint
