// The entries screen as the user sees it: the template, a redraw, the list rows and their
// colours, the commands of the command loop, Delete, the clock and the pop-ups over it.
#include "entries/entries_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "editing/covered_cells.h"
#include "entries/list_rows.h"
#include "entries/message_area.h"
#include "entries_fixture.h"
#include "shell/error_recovery.h"

namespace tembrola::entries {
namespace {

using platform::Key;
using platform::ScanCode;
using testing::CellColour;
using testing::colourAt;
using testing::rowText;
using testing::runHasColour;

// Foreground and background pairs that runHasColour and colourAt compare against the cells'
// attributes.
constexpr CellColour kWhiteOnBlack{platform::kBrightWhite, platform::kBlack};
constexpr CellColour kWhiteOnRed{platform::kBrightWhite, platform::kRed};
constexpr CellColour kCyanOnBlack{platform::kCyan, platform::kBlack};
constexpr CellColour kBoxColour{platform::kBrightCyan, platform::kBlue};

// A zero or negative count returns an empty string because the loop never runs. The box characters
// such as "─" take several bytes each, so std::string(n, c) cannot repeat them.
std::string times(std::string_view text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

// A row of the list box as drawn with box characters: edge, date cell, status cell, event cell.
std::string boxRow(std::string_view left, std::string_view junction, std::string_view right, std::string_view fill,
                   std::string date = "", std::string status = "", std::string event = "") {
  // Pads text with fill up to width, counting text in bytes, so the date, status and event texts
  // passed here must be single-byte characters. For example, " 07/01 Mon" is 10 bytes and gets one
  // fill to make 11. A text longer than its width gives times a negative count and gets no
  // padding.
  auto cell = [&](std::string text, int width) { return text + times(fill, width - static_cast<int>(text.size())); };
  // The cell widths 11, 1 and 34 plus four edge and junction characters make 50 columns, which is
  // columns 16 to 65 of the screen.
  return std::string(left) + cell(date, 11) + std::string(junction) + cell(status, 1) + std::string(junction) +
         cell(event, 34) + std::string(right);
}

using EntriesScreenTest = testing::EntriesFixture;

// The template is drawn on page 0 while pages 2 and 2 are selected. The first two checks show that
// drawing it leaves both the visible and the active page at 2.
TEST_F(EntriesScreenTest, TemplateOnPage0) {
  screen().selectPages(2, 2);
  withCalendar({});
  const int page = 0;
  EXPECT_EQ(screen().visiblePage(), 2) << "drawn while page 2 stays visible";
  EXPECT_EQ(screen().activePage(), 2);

  EXPECT_EQ(rowText(screen(), 1, 1, 35, page), "┌" + times("─", 33) + "┐");
  EXPECT_EQ(rowText(screen(), 2, 1, 35, page), "│" + std::string(33, ' ') + "│");
  EXPECT_EQ(rowText(screen(), 2, 36, 80, page), "  f1-Help  f2-Calendar  f3-Print  <Esc>-Exit ");
  EXPECT_EQ(rowText(screen(), 3, 1, 80, page), "└" + times("─", 33) + "┴" + times("─", 45));
  // 8 + 62 + 10 = 80 columns: the label on the left and the COMMANDS heading at the right edge.
  EXPECT_EQ(rowText(screen(), 4, 1, 80, page), "Entries:" + std::string(62, ' ') + "COMMANDS  ");
  // 15 + 50 + 4 + 11 = 80: the maximum label, the top of the list box, and the rule under
  // COMMANDS.
  EXPECT_EQ(rowText(screen(), 5, 1, 80, page),
            "Maximum: 500   " + boxRow("┌", "┬", "┐", "─") + "    " + times("─", 11));
  EXPECT_EQ(rowText(screen(), 6, 16, 80, page),
            boxRow("│", "│", "│", " ", "   Date", "S", "     Event") + "    A-Add      ");
  EXPECT_EQ(rowText(screen(), 7, 16, 80, page), boxRow("├", "┼", "┤", "─") + "    D-Delete   ");
  EXPECT_EQ(rowText(screen(), 8, 16, 80, page), boxRow("│", "│", "│", " ") + "    U-Update   ");
  EXPECT_EQ(rowText(screen(), 9, 70, 80, page), "P-Post Add ");
  EXPECT_EQ(rowText(screen(), 10, 70, 80, page), "C-Clean    ");
  // Rows 8 to 22 are the 15 empty list rows. Each has 15 leading spaces, which leave columns 1 to
  // 12 free for the prompts and the working indicator.
  for (int row = 8; row <= 22; ++row) EXPECT_EQ(rowText(screen(), row, 1, 65, page), std::string(15, ' ') + boxRow("│", "│", "│", " "));
  EXPECT_EQ(rowText(screen(), 23, 16, 65, page), boxRow("└", "┴", "┘", "─"));
  // The first nine columns stay blank in the template. The clock is written there only when the
  // screen is shown from the top.
  EXPECT_EQ(rowText(screen(), 24, 1, 80, page), "         June 15, 1991" + std::string(58, ' '));

  EXPECT_TRUE(runHasColour(screen(), 1, 1, 35, kWhiteOnBlack, page));
  EXPECT_TRUE(runHasColour(screen(), 2, 1, 35, kWhiteOnRed, page));
  EXPECT_TRUE(runHasColour(screen(), 2, 38, 44, kCyanOnBlack, page));
  EXPECT_TRUE(runHasColour(screen(), 2, 70, 79, kCyanOnBlack, page));
  EXPECT_TRUE(runHasColour(screen(), 3, 1, 80, kWhiteOnBlack, page));
  EXPECT_TRUE(runHasColour(screen(), 4, 1, 8, kCyanOnBlack, page));
  EXPECT_TRUE(runHasColour(screen(), 5, 1, 12, kCyanOnBlack, page));
  EXPECT_TRUE(runHasColour(screen(), 4, 71, 78, kCyanOnBlack, page));
  EXPECT_TRUE(runHasColour(screen(), 5, 70, 80, kCyanOnBlack, page));
  for (int row = 6; row <= 10; ++row) EXPECT_TRUE(runHasColour(screen(), row, 70, 76, kCyanOnBlack, page));
  // The whole list box, rows 5 to 23 and columns 16 to 65, carries the box colour.
  for (int row = 5; row <= 23; ++row) EXPECT_TRUE(runHasColour(screen(), row, 16, 65, kBoxColour, page)) << row;
  EXPECT_TRUE(runHasColour(screen(), 24, 10, 23, kWhiteOnBlack, page));
}

// firstShownSlot and barRow are preset to other values, so the checks at the end show that showing
// from the top resets them to slot 1 and row 8.
TEST_F(EntriesScreenTest, FromTheTopShowsTitleCountClockAndEntries) {
  console.setTime("14:07:59");
  withCalendar({{1991, 7, 1, 'T', "Picnic at the lake"}, {1991, 7, 4, 'P', "Fireworks"}, {1991, 7, 9, 'W', "Choir"}});
  app->calendarTitle = shell::App::padded("Family", shell::kTitleWidth);
  app->entries.firstShownSlot = 3;  // from the top starts again at slot 1
  app->entries.barRow = 15;
  runFrom(shell::Step::kEntriesFromTop);

  EXPECT_EQ(screen().visiblePage(), 2);
  EXPECT_EQ(screen().activePage(), 2);
  EXPECT_EQ(rowText(screen(), 2, 1, 35), "│  Family" + std::string(25, ' ') + "│");
  EXPECT_TRUE(runHasColour(screen(), 2, 4, 32, kWhiteOnRed));
  // The count goes in after "Entries:", and its colour run covers columns 9 to 11.
  EXPECT_EQ(rowText(screen(), 4, 1, 12), "Entries: 3  ");
  EXPECT_TRUE(runHasColour(screen(), 4, 9, 11, kCyanOnBlack));
  // "14:07:59" is shown as 14:07: the seconds are dropped, not rounded up.
  EXPECT_EQ(rowText(screen(), 24, 1, 24), "  14:07  June 15, 1991  ");
  EXPECT_TRUE(runHasColour(screen(), 24, 2, 9, kWhiteOnBlack));

  // The date cell is a leading space, mm/dd and a three-letter weekday. Thursday is written "Thr",
  // as the next test also checks.
  EXPECT_EQ(rowText(screen(), 8, 16, 65), boxRow("│", "│", "│", " ", " 07/01 Mon", "T", " Picnic at the lake"));
  EXPECT_EQ(rowText(screen(), 9, 16, 65), boxRow("│", "│", "│", " ", " 07/04 Thr", "P", " Fireworks"));
  EXPECT_EQ(rowText(screen(), 10, 16, 65), boxRow("│", "│", "│", " ", " 07/09 Tue", "W", " Choir"));
  for (int row = 11; row <= 22; ++row) {
    EXPECT_EQ(rowText(screen(), row, 16, 65), boxRow("│", "│", "│", " ")) << row;
    // Even empty rows have the white-on-blue entry colour in the date cell.
    EXPECT_TRUE(runHasColour(screen(), row, 18, 26, {platform::kWhite, platform::kBlue})) << row;
  }
  EXPECT_EQ(arrowRow(), 8);
  EXPECT_EQ(app->entries.firstShownSlot, 1);
  EXPECT_EQ(app->entries.barRow, 8);
  EXPECT_FALSE(screen().cursor().visible);
}

// July 7 to 13, 1991 are one week from Sunday to Saturday. They land on rows 8 to 14 as
// nine-character cells in columns 18 to 26.
TEST_F(EntriesScreenTest, WeekdayNames) {
  withCalendar({{1991, 7, 7, 'T', "a"}, {1991, 7, 8, 'T', "b"}, {1991, 7, 9, 'T', "c"}, {1991, 7, 10, 'T', "d"},
                {1991, 7, 11, 'T', "e"}, {1991, 7, 12, 'T', "f"}, {1991, 7, 13, 'T', "g"}});
  runFrom(shell::Step::kEntriesFromTop);
  const std::vector<std::string> expected{"07/07 Sun", "07/08 Mon", "07/09 Tue", "07/10 Wed",
                                          "07/11 Thr", "07/12 Fri", "07/13 Sat"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(rowText(screen(), 8 + i, 18, 26), expected[static_cast<std::size_t>(i)]);
}

TEST_F(EntriesScreenTest, EntryColoursAroundTodayAndTheHighlightWindow) {
  // withRange7 and withRange0 are the foreground colours expected when the highlight end key lies
  // 7 days or 0 days after today. The background is always blue.
  struct Case {
    testing::PlannedEntry entry;
    int withRange7;
    int withRange0;
  };
  // Before today is bright red and today is blinking yellow whatever the range. Up to and
  // including the end key is yellow, and later dates are white. With range 0 the end key is today
  // itself, so tomorrow is already white. With range 7, June 22 is yellow and June 23 is white.
  const std::vector<Case> cases{
      {{1990, 12, 31, 'T', "last year"}, platform::kBrightRed, platform::kBrightRed},
      {{1991, 6, 14, 'T', "yesterday"}, platform::kBrightRed, platform::kBrightRed},
      {{1991, 6, 15, 'T', "today"}, platform::kBlinkingYellow, platform::kBlinkingYellow},
      {{1991, 6, 16, 'T', "tomorrow"}, platform::kYellow, platform::kWhite},
      {{1991, 6, 22, 'T', "in 7 days"}, platform::kYellow, platform::kWhite},
      {{1991, 6, 23, 'T', "in 8 days"}, platform::kWhite, platform::kWhite},
      {{1992, 6, 15, 'T', "next year"}, platform::kWhite, platform::kWhite},
  };
  std::vector<testing::PlannedEntry> planned;
  for (const Case& c : cases) planned.push_back(c.entry);
  withCalendar(planned);

  for (int range : {7, 0}) {
    SCOPED_TRACE(range);
    // The directory sets the end key: today plus the range.
    app->settings.highlightEndKey = shell::makeDateKey(11, 6, 15 + range);
    runFrom(shell::Step::kEntriesFromTop);
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const int row = 8 + static_cast<int>(i);
      const CellColour expected{range == 7 ? cases[i].withRange7 : cases[i].withRange0, platform::kBlue};
      // All three cells of a row are checked: the date run, the status column 29 and the event
      // run.
      EXPECT_TRUE(runHasColour(screen(), row, 18, 26, expected)) << cases[i].entry.text;
      EXPECT_EQ(colourAt(screen(), row, 29), expected) << cases[i].entry.text;
      EXPECT_TRUE(runHasColour(screen(), row, 32, 63, expected)) << cases[i].entry.text;
    }
  }
}

// entryColour is called directly with today and the end key, without a calendar.
TEST(EntryColourTest, KeysCompareAsUnsignedBytes) {
  const std::string today = shell::makeDateKey(11, 6, 15);
  const std::string end = shell::makeDateKey(11, 6, 22);
  struct Case {
    std::string key;
    int colour;
  };
  const std::vector<Case> cases{
      {shell::makeDateKey(11, 6, 14), platform::kBrightRed},
      {today, platform::kBlinkingYellow},
      {end, platform::kYellow},
      {shell::makeDateKey(11, 6, 23), platform::kWhite},
      {std::string("\x85") + "01/01", platform::kWhite},  // a year byte above 127 is later, not earlier
      {shell::makeDateKey(11, 6, 1).substr(0, 4), platform::kBrightRed},  // a prefix sorts first
  };
  for (const Case& c : cases) EXPECT_EQ(entryColour(c.key, today, end), c.colour);
  EXPECT_EQ(entryColour(shell::makeDateKey(11, 6, 16), today, ""), platform::kWhite) << "no highlight end key yet";
}

// Down puts the bar on the second entry first. Each pasted text, even "a" or Esc, costs exactly
// one bell, runs no command and leaves rows 8 to 10 unchanged. So five pastes give five bells.
TEST_F(EntriesScreenTest, APasteIsNoCommandButOneBell) {
  withCalendar(testing::dailyEntries(3));
  console.press(ScanCode::kDown);
  runFrom(shell::Step::kEntriesFromTop);
  const std::string before = rowText(screen(), 8, 1, 80) + rowText(screen(), 9, 1, 80) + rowText(screen(), 10, 1, 80);
  const int bellsBefore = console.bells();
  const int arrow = arrowRow();
  for (const std::string pasted : {"Cyprus trip", "Dyson V8", "Lucy re: party", "a", "\x1b"}) {
    SCOPED_TRACE(pasted);
    // leftTo is cleared before each paste, so a step taken by an earlier paste cannot make a later
    // one look like it left.
    leftTo.reset();
    console.paste(pasted);
    runFrom(shell::Step::kCommandLoop);
    EXPECT_EQ(leftTo, std::nullopt) << "no step away";
  }
  EXPECT_EQ(console.bells() - bellsBefore, 5);
  EXPECT_EQ(arrowRow(), arrow) << "the bar stays";
  EXPECT_EQ(rowText(screen(), 8, 1, 80) + rowText(screen(), 9, 1, 80) + rowText(screen(), 10, 1, 80), before);
}

TEST_F(EntriesScreenTest, CommandKeysLeadToTheirSteps) {
  struct Case {
    Key key;
    shell::Step step;
    shell::EntryMode mode;
  };
  // Upper and lower case lead to the same step. Clean and F3 leave the entry mode as it was set
  // just before the key.
  const std::vector<Case> cases{
      {Key::character('a'), shell::Step::kEntryForm, shell::EntryMode::kAdd},
      {Key::character('A'), shell::Step::kEntryForm, shell::EntryMode::kAdd},
      {Key::character('p'), shell::Step::kEntryForm, shell::EntryMode::kPostAdd},
      {Key::character('u'), shell::Step::kEntryForm, shell::EntryMode::kUpdate},
      {Key::character('c'), shell::Step::kClean, shell::EntryMode::kUpdate},
      {Key::extended(ScanCode::kF3), shell::Step::kPrintDialog, shell::EntryMode::kUpdate},
  };
  withCalendar(testing::dailyEntries(3));
  console.press(ScanCode::kDown);
  runFrom(shell::Step::kEntriesFromTop);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.key.code));
    leftTo.reset();
    // The mode and work record are reset for each key. Otherwise a mode set by an earlier case
    // would hide a key that sets none.
    app->entries.entryMode = shell::EntryMode::kUpdate;
    app->work = shell::EntryRecord();
    console.press(c.key);
    runFrom(shell::Step::kCommandLoop);
    EXPECT_EQ(leftTo, c.step);
    EXPECT_EQ(app->entries.entryMode, c.mode);
  }
  // U takes the entry under the bar into the work record.
  console.press('U');
  runFrom(shell::Step::kCommandLoop);
  EXPECT_EQ(app->work, testing::makeEntry(testing::dailyEntries(3)[1]));
}

TEST_F(EntriesScreenTest, EscOpensTheLeaveBox) {
  withCalendar(testing::dailyEntries(3));
  showAndPress(platform::kEscape);
  EXPECT_EQ(rowText(screen(), 14, 30, 45), "Continue...(y/N)");
}

// All seven keys are consumed with no step and no change to any cell of the work page. The
// extended Delete key is not the 'd' command.
TEST_F(EntriesScreenTest, OtherKeysAreIgnored) {
  withCalendar(testing::dailyEntries(3));
  console.press(ScanCode::kDown);
  runFrom(shell::Step::kEntriesFromTop);
  const testing::PageCells before = testing::cellsOf(screen(), kWorkPage);
  for (Key key : {Key::character('x'), Key::character('1'), Key::character(platform::kEnter),
                  Key::character(' '), Key::extended(ScanCode::kF4), Key::extended(ScanCode::kLeft),
                  Key::extended(ScanCode::kDelete)})
    console.press(key);
  runFrom(shell::Step::kCommandLoop);
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_FALSE(leftTo.has_value());
  EXPECT_EQ(testing::cellsOf(screen(), kWorkPage), before);
}

TEST_F(EntriesScreenTest, StandInsForCommandsStillToComeGoBackToTheLoop) {
  // A kEntryForm handler is bound before registerEntriesSteps. The test then shows that
  // registering keeps it and binds kClean to return to kCommandLoop.
  shell::StepTable table;
  bool formBound = false;
  table.on(shell::Step::kEntryForm, [&](shell::App&) {
    formBound = true;
    return shell::Step::kEnd;
  });
  registerEntriesSteps(table);
  table[shell::Step::kEntryForm](*app);
  EXPECT_TRUE(formBound) << "a step bound before is kept";
  EXPECT_EQ(table[shell::Step::kClean](*app), shell::Step::kCommandLoop);
}

class DeleteTest : public testing::EntriesFixture {
 protected:
  // Three entries, the bar on the second.
  void SetUp() override {
    withCalendar(testing::dailyEntries(3));
    console.press(ScanCode::kDown);
    runFrom(shell::Step::kEntriesFromTop);
    fileBefore = fileBytes();
  }

  std::string fileBytes() {
    std::ifstream in(file(kCalendarFile), std::ios::binary);
    // Reads the whole file in binary. The default-constructed iterator marks the end of the
    // stream.
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::string fileBefore;
};

TEST_F(DeleteTest, AsksAtTheBarRow) {
  console.press('d');
  runFrom(shell::Step::kCommandLoop);
  EXPECT_EQ(rowText(screen(), 9, 1, 12), "Delete (y/N)");
  EXPECT_TRUE(runHasColour(screen(), 9, 1, 12, {platform::kBlinkingYellow, platform::kBlack}));
}

TEST_F(DeleteTest, YesRemovesTheEntryUnderTheBar) {
  // SetUp is run again for each answer, so every pass starts from three entries instead of the two
  // left by the previous delete.
  for (std::uint8_t yes : std::initializer_list<std::uint8_t>{'y', 'Y', 0xF9}) {  // 0xF9 folds to 'Y' as well
    SCOPED_TRACE(yes);
    app->tables.save(shell::kCalendarTable, app->currentFileName);
    SetUp();
    console.press('d');
    console.press(yes);
    runFrom(shell::Step::kCommandLoop);
    // Fifteen list rows: the two remaining entries, then 13 empty rows. The bar stays on row 9,
    // which now holds Entry 3.
    EXPECT_EQ(shownTexts(), (std::vector<std::string>{"Entry 1", "Entry 3", "", "", "", "", "", "", "", "", "", "",
                                                      "", "", ""}));
    EXPECT_EQ(rowText(screen(), 4, 1, 12), "Entries: 2  ");
    EXPECT_EQ(app->entries.entryCount, 2);
    EXPECT_EQ(arrowRow(), 9);
    // The prompt on the bar row and the indicator on row 8 are both cleared after the delete.
    EXPECT_EQ(rowText(screen(), 9, 1, 12), std::string(12, ' '));
    EXPECT_EQ(rowText(screen(), 8, 1, 12), std::string(12, ' ')) << "the working indicator is gone";
    EXPECT_EQ(fileBytes(), fileBefore) << "the file changes only when the calendar is left";
  }
}

TEST_F(DeleteTest, AnyOtherAnswerKeepsTheEntry) {
  for (Key no : {Key::character('n'), Key::character(platform::kEscape), Key::character(platform::kEnter),
                 Key::character('d'), Key::extended(ScanCode::kF1), Key::extended(ScanCode::kDown)}) {
    // code * 1000 + scan gives each key in the list its own trace number, which tells character
    // keys apart from extended keys.
    SCOPED_TRACE(static_cast<int>(no.code) * 1000 + static_cast<int>(no.scan));
    console.press('d');
    console.press(no);
    runFrom(shell::Step::kCommandLoop);
    EXPECT_EQ(shownTexts(), entryTexts(1, 3));
    EXPECT_EQ(app->entries.entryCount, 3);
    EXPECT_EQ(arrowRow(), 9);
    EXPECT_EQ(rowText(screen(), 9, 1, 12), std::string(12, ' '));
    EXPECT_EQ(engine->image(shell::kCalendarTable)[8], 0) << "the table is still clean";
  }
}

// Down moves the bar to row 10, the third entry. After it is deleted, the bar stays on row 10,
// which is now empty. A second 'd' 'y' there removes nothing, and the count stays at 2.
TEST_F(DeleteTest, DeletingTheLastEntryLeavesTheBarOnItsEmptyRowWhereDeleteRemovesNothing) {
  console.press(ScanCode::kDown);
  console.press('d');
  console.press('y');
  runFrom(shell::Step::kCommandLoop);
  EXPECT_EQ(shownTexts(), entryTexts(1, 2));
  EXPECT_EQ(arrowRow(), 10);
  EXPECT_EQ(app->entries.barRow, 10);

  console.press('d');
  console.press('y');
  runFrom(shell::Step::kCommandLoop);
  EXPECT_EQ(shownTexts(), entryTexts(1, 2));
  EXPECT_EQ(app->entries.entryCount, 2);
  EXPECT_EQ(rowText(screen(), 4, 1, 12), "Entries: 2  ");
}

// With no entries, 'd' and 'y' leave the count at 0 and the bar on row 8.
TEST_F(EntriesScreenTest, DeleteInAnEmptyCalendarRemovesNothing) {
  withCalendar({});
  showAndPress('d', 'y');
  EXPECT_EQ(app->entries.entryCount, 0);
  EXPECT_EQ(rowText(screen(), 4, 1, 12), "Entries: 0  ");
  EXPECT_EQ(arrowRow(), 8);
}

TEST_F(EntriesScreenTest, MessagePromptFoldsTheKeyAndClearsTheArea) {
  withCalendar(testing::dailyEntries(20));
  runFrom(shell::Step::kEntriesFromTop);
  // Row 12 is used as the bar row so the prompt's row can be told apart from row 8, where the
  // working indicator goes.
  app->entries.barRow = 12;
  struct Case {
    Key key;
    std::uint8_t folded;
  };
  // Letters fold to upper case, and 0xF9 also gives 'Y'. Esc comes back as 27. Extended keys come
  // back as their scan codes: 59 for F1 and 80 for Down.
  const std::vector<Case> cases{{Key::character('y'), 'Y'},          {Key::character('n'), 'N'},
                                {Key::character(platform::kEscape), 27}, {Key::character(0xF9), 'Y'},
                                {Key::extended(ScanCode::kF1), 59},    {Key::extended(ScanCode::kDown), 80}};
  for (const Case& c : cases) {
    console.press(c.key);
    EXPECT_EQ(messagePrompt(*app, "CLEAN (y/N)"), c.folded);
    // After every answer, columns 1 to 12 of both row 8 and the bar row are blank white on black.
    for (int row : {8, 12}) {
      EXPECT_EQ(rowText(screen(), row, 1, 12), std::string(12, ' '));
      EXPECT_TRUE(runHasColour(screen(), row, 1, 12, kWhiteOnBlack));
    }
  }
  // With no key left, the headless console throws ScriptEnded. The 13-character prompt is left
  // standing on the bar row in blinking yellow because nothing cleared it.
  EXPECT_THROW(messagePrompt(*app, "Weekend (y/N)"), platform::ScriptEnded);
  EXPECT_EQ(rowText(screen(), 12, 1, 13), "Weekend (y/N)");
  EXPECT_TRUE(runHasColour(screen(), 12, 1, 13, {platform::kBlinkingYellow, platform::kBlack}));
}

TEST_F(EntriesScreenTest, WorkingIndicatorOnRow8) {
  withCalendar(testing::dailyEntries(3));
  runFrom(shell::Step::kEntriesFromTop);
  showWorkingIndicator(*app);
  EXPECT_EQ(rowText(screen(), 8, 1, 12), "  Working   ");
  EXPECT_TRUE(runHasColour(screen(), 8, 1, 12, {platform::kBlinkingWhite, platform::kBlack}));
}

// Both help boxes, the first closed by 'x' and the second by a space, and the month view must
// restore every cell of the work page and consume every key.
TEST_F(EntriesScreenTest, PopUpsOverTheListLeaveEveryCellAsItWas) {
  struct Case {
    const char* name;
    std::vector<Key> keys;
  };
  const std::vector<Case> cases{
      {"help boxes, each closed by its own key",
       {Key::extended(ScanCode::kF1), Key::character('x'), Key::extended(ScanCode::kF1), Key::character(' ')}},
      {"month view", {Key::extended(ScanCode::kF2), Key::extended(ScanCode::kRight), Key::character(platform::kEnter)}},
  };
  startOn("07-03-1991");
  // Today is July 3, 1991, and 40 daily entries start on June 25. With the end key on July 10, the
  // list holds past, today, highlighted and later entries, so every entry colour has to be
  // restored.
  withCalendar(testing::dailyEntries(40, 1991, 6, 25));  // past, today, coming up and later entries
  app->settings.highlightEndKey = shell::makeDateKey(11, 7, 10);
  console.press(ScanCode::kDown);
  runFrom(shell::Step::kEntriesFromTop);
  const testing::PageCells before = testing::cellsOf(screen(), kWorkPage);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (Key key : c.keys) console.press(key);
    runFrom(shell::Step::kCommandLoop);
    EXPECT_EQ(console.pendingKeys(), 0u);
    EXPECT_EQ(testing::cellsOf(screen(), kWorkPage), before);
    EXPECT_FALSE(leftTo.has_value());
  }
}

TEST_F(EntriesScreenTest, HaltContinuesAtTheCommandLoopWithoutARedraw) {
  withCalendar(testing::dailyEntries(3));
  // The print step writes over row 8 and then throws HaltRequested.
  steps.on(shell::Step::kPrintDialog, [](shell::App& app) -> shell::Step {
    app.io.screen.locate(8, 1, false);
    app.io.screen.write("printing");
    throw shell::HaltRequested{};
  });
  showAndPress(ScanCode::kF3, ScanCode::kDown);
  // "printing" is still on screen, so the list was not redrawn. The queued Down was handled by the
  // command loop, which moved the arrow from row 8 to row 9.
  EXPECT_EQ(rowText(screen(), 8, 1, 8), "printing");
  EXPECT_EQ(arrowRow(), 9);
}

// A console whose clock moves on while nobody types: each wait that finds no key lets
// the next minute pass.
class TickingConsole : public platform::HeadlessConsole {
 public:
  // Each timeout is recorded. While ticks remain, the clock is set to the next tick and no key is
  // returned. After that, the wait falls back to HeadlessConsole.
  std::optional<Key> waitKey(std::chrono::milliseconds timeout) override {
    timeouts.push_back(timeout);
    if (ticks.empty()) return HeadlessConsole::waitKey(timeout);
    setTime(ticks.front());
    ticks.pop_front();
    return std::nullopt;
  }
  std::deque<std::string> ticks;
  std::vector<std::chrono::milliseconds> timeouts;
};

// The clock starts at 23:58:30 and two ticks take it past midnight. The third wait reaches the
// headless console, which has no keys and ends the run with ScriptEnded.
TEST(EntriesClockTest, TheClockFollowsTheMinutesWhileTheLoopWaits) {
  testing::TempFolder folder;
  TickingConsole console;
  platform::CapturePrinter printer;
  platform::Devices devices(console, console, printer, folder.path());
  tables::TableEngine engine(folder.path());
  shell::App app(devices, engine, shell::makeToday("06-15-1991"));
  testing::writeCalendarFile(folder.path(), "TEMBROL1.DTE", std::vector<testing::PlannedEntry>{});
  testing::openCalendar(app, "TEMBROL1.DTE");
  drawEntriesTemplate(app);
  shell::StepTable steps;
  registerEntriesSteps(steps);

  console.setTime("23:58:30");
  console.ticks = {"23:59:00", "00:00:00"};
  EXPECT_THROW(shell::runMainFlow(app, shell::Step::kEntriesFromTop, steps), platform::ScriptEnded);
  EXPECT_EQ(rowText(devices.screen, 24, 1, 9), "  00:00  ");
  // There are three waits, one per tick plus the last one. Each asks for a flat 60 seconds, even
  // the first one taken at 23:58:30.
  ASSERT_EQ(console.timeouts.size(), 3u);
  for (std::chrono::milliseconds timeout : console.timeouts)
    EXPECT_EQ(timeout, std::chrono::milliseconds(std::chrono::seconds(60))) << "waits until the next minute";
}

}  // namespace
}  // namespace tembrola::entries
