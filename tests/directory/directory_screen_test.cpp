/*
 * Drives the whole program through the directory screen with scripted keys, then checks the text,
 * colours and files that result. Each test queues keystrokes on the fixture's console and calls
 * run(). run() returns no value while the program still waits for input, and an exit status once
 * it ends. Later runs pass the step table and the prompt step, so the program picks up at the
 * directory prompt with the files left by earlier runs. Inside loops, startOn gives each case a
 * fresh start. DirectoryChangedOutside rewrites the directory file through a second TableEngine
 * between runs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "directory/directory_records.h"
#include "platform/colour.h"
#include "support/program_run.h"
#include "support/screen_text.h"

namespace tembrola::directory {
namespace {

using namespace platform;
using testing::CellColour;
using testing::colourAt;
using testing::rowText;
using testing::runHasColour;

// Builds n copies of s by concatenation. Box-drawing characters such as ─ take several bytes each,
// so std::string(n, c) cannot build these runs.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Nothing runs until a test calls run(), so several create calls simply queue their keys one after
// another, and the program reads them in that order.
class DirectoryScreen : public testing::ProgramFixture {
 protected:
  // Creates a calendar with the given title from the directory prompt.
  void create(const std::string& title) {
    // "c" picks Create at the directory prompt; the title and Enter then answer the Enter Title
    // prompt.
    console.type("c");
    console.type(title);
    console.press(kEnter);
  }
  // The whole of row r on the current screen, as text.
  std::string row(int r) { return rowText(screen(), r); }
};

// No keys are queued, so the first run stops at the prompt and the freshly drawn template can be
// inspected.
TEST_F(DirectoryScreen, TemplateAndEmptyListOnFirstStart) {
  EXPECT_FALSE(run().has_value());

  EXPECT_EQ(rowText(screen(), 1, 1, 35), "┌" + repeat("─", 33) + "┐");
  EXPECT_EQ(rowText(screen(), 2, 1, 35), "│     Tembrola Ver: 3.3           │");
  // The box's bottom edge ends in ┴─ because a line carries on along row 3 to column 80.
  EXPECT_EQ(rowText(screen(), 3, 1, 36), "└" + repeat("─", 33) + "┴─");
  EXPECT_EQ(rowText(screen(), 3, 80, 80), "─");
  EXPECT_TRUE(runHasColour(screen(), 2, 1, 35, CellColour{kBrightWhite, kRed}));
  EXPECT_EQ(rowText(screen(), 2, 47, 57), "f2-Calendar");
  EXPECT_EQ(rowText(screen(), 2, 70, 79), "<Esc>-Exit");
  EXPECT_TRUE(runHasColour(screen(), 2, 47, 57, CellColour{kCyan, kBlack}));
  EXPECT_EQ(rowText(screen(), 4, 35, 43), "Calendars");
  EXPECT_EQ(colourAt(screen(), 4, 35), (CellColour{kBrightWhite, kBlack}));

  // The list box spans rows 5 to 15 and columns 23 to 55, which leaves 31 inner columns for the
  // entries.
  EXPECT_EQ(rowText(screen(), 5, 23, 55), "┌" + repeat("─", 31) + "┐");
  for (int r = 6; r <= 14; ++r) {
    EXPECT_EQ(rowText(screen(), r, 23, 55), "│" + std::string(31, ' ') + "│") << r;
    EXPECT_TRUE(runHasColour(screen(), r, 23, 55, CellColour{kBrightWhite, kBlue})) << r;
  }
  EXPECT_EQ(rowText(screen(), 15, 23, 55), "└" + repeat("─", 31) + "┘");
  EXPECT_EQ(rowText(screen(), 16, 1, 3), "───");
  EXPECT_EQ(rowText(screen(), 16, 78, 80), "───");

  EXPECT_EQ(rowText(screen(), 6, 1, 10), "  COMMANDS");
  EXPECT_EQ(rowText(screen(), 7, 1, 17), "C-Create Calendar");
  EXPECT_EQ(rowText(screen(), 11, 1, 6), "X-Exit");
  EXPECT_EQ(rowText(screen(), 6, 60, 66), "  SETUP");
  EXPECT_EQ(rowText(screen(), 8, 60, 74), "S-Set Highlight");
  EXPECT_EQ(colourAt(screen(), 7, 1), (CellColour{kCyan, kBlack}));

  // The prompt sits on row 17. With no calendar yet, the count is zero.
  EXPECT_EQ(rowText(screen(), 17, 1, 33), "Enter Calendar Number or Option: ");
  EXPECT_EQ(app->directory.count, 0);
  EXPECT_EQ(screen().visiblePage(), 2);
}

TEST_F(DirectoryScreen, CreatedCalendarsAreListedAndGetTheirFiles) {
  create("Work");
  create("Home and garden");
  EXPECT_FALSE(run().has_value());

  // Entries start at column 24 inside the box as digit, dash and title, padded with blanks up to
  // the border at column 55.
  EXPECT_EQ(rowText(screen(), 6, 24, 55), "1-Work                         │");
  EXPECT_EQ(rowText(screen(), 7, 24, 45), "2-Home and garden     ");
  EXPECT_TRUE(runHasColour(screen(), 6, 24, 54, CellColour{kBrightWhite, kBlue}));
  EXPECT_EQ(app->directory.count, 2);
  // Each new calendar file has the same fixed size: its 500 slots of 40 bytes make 20000 of the
  // 20087 bytes.
  EXPECT_EQ(std::filesystem::file_size(file("TEMBROL1.DTE")), 20087u);
  EXPECT_EQ(std::filesystem::file_size(file("TEMBROL2.DTE")), 20087u);
  EXPECT_FALSE(std::filesystem::exists(file("TEMPKEY.KEY")));
}

TEST_F(DirectoryScreen, TitlesAreCutTo29Characters) {
  // The directory record is 30 bytes, one digit plus 29 title characters. Columns 26 to 54
  // therefore show the first 29 characters, and column 55 shows the border.
  create("abcdefghijklmnopqrstuvwxyz0123456789ABCD");  // 40 characters
  EXPECT_FALSE(run().has_value());
  EXPECT_EQ(rowText(screen(), 6, 26, 55), "abcdefghijklmnopqrstuvwxyz012│");
}

// Each case starts afresh with one calendar. Only the key under test then reaches the prompt.
TEST_F(DirectoryScreen, PromptAnswersInvalidKeys) {
  struct Case {
    const char* name;
    Key key;
    std::string echoed;
    int bells;
  };
  // Character keys are echoed after the prompt and ring no bell. The F1 extended key echoes
  // nothing and rings one bell.
  const Case cases[] = {
      {"digit above the count", Key::character('3'), "3", 0},
      {"zero", Key::character('0'), "0", 0},
      {"unknown letter", Key::character('q'), "q", 0},
      {"extended key other than F2", Key::extended(ScanCode::kF1), "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startOn("06-15-1991");
    // Bells are counted from before this case's keys, so the difference covers only this case.
    const int bellsBefore = console.bells();
    create("One");
    console.press(c.key);
    EXPECT_FALSE(run().has_value());
    EXPECT_EQ(rowText(screen(), 17, 1, 33 + static_cast<int>(c.echoed.size())),
              "Enter Calendar Number or Option: " + c.echoed);
    EXPECT_EQ(rowText(screen(), 18, 1, 14), "Invalid Option");
    EXPECT_EQ(colourAt(screen(), 18, 1), (CellColour{kBlinkingYellow, kBlack}));
    EXPECT_EQ(console.bells() - bellsBefore, c.bells);
  }
}

// Nine creates use digits 1 to 9. A tenth C is refused before any scratch key file is made.
TEST_F(DirectoryScreen, NineCalendarsAreTheLimit) {
  for (int i = 1; i <= 9; ++i) create("Calendar " + std::to_string(i));
  console.type("C");
  EXPECT_FALSE(run().has_value());
  EXPECT_EQ(rowText(screen(), 17, 1, 39), "Max Calendars Reached - MUST delete one");
  EXPECT_EQ(app->directory.count, 9);
  EXPECT_FALSE(std::filesystem::exists(file("TEMPKEY.KEY")));
  // Calendar 9 lands on row 14, the last of the list rows 6 to 14.
  EXPECT_EQ(rowText(screen(), 14, 24, 35), "9-Calendar 9");
}

TEST_F(DirectoryScreen, EscapeAtTheNumberPromptsReturnsWithoutAMessage) {
  // Both d and t ask for a calendar number. Escape there returns to the main prompt with row 18
  // left blank.
  for (const char* command : {"d", "t"}) {
    SCOPED_TRACE(command);
    startOn("06-15-1991");
    create("Kept");
    console.type(command);
    console.press(kEscape);
    EXPECT_FALSE(run().has_value());
    EXPECT_EQ(rowText(screen(), 17, 1, 33), "Enter Calendar Number or Option: ");
    EXPECT_EQ(rowText(screen(), 18, 1, 80), std::string(80, ' '));
    EXPECT_EQ(rowText(screen(), 6, 24, 29), "1-Kept");
  }
}

TEST_F(DirectoryScreen, InvalidNumbersAtTheNumberPrompts) {
  create("Only");
  // 9 is above the count of one calendar, so it is refused at the delete number prompt.
  console.type("d9");
  EXPECT_FALSE(run().has_value());
  EXPECT_EQ(rowText(screen(), 17, 1, 38), "Enter Calendar Number to be Deleled: 9");
  EXPECT_EQ(rowText(screen(), 18, 1, 23), "Invalid Calendar Number");
}

TEST_F(DirectoryScreen, DeletingTheSecondOfThreeFreesItsDigitForTheNextCalendar) {
  create("First");
  create("Second");
  create("Third");
  // d2 then y deletes the second calendar without a further question.
  console.type("d2");
  console.type("y");
  EXPECT_FALSE(run().has_value());
  EXPECT_FALSE(std::filesystem::exists(file("TEMBROL2.DTE")));
  EXPECT_EQ(rowText(screen(), 6, 24, 30), "1-First");
  EXPECT_EQ(rowText(screen(), 7, 24, 30), "2-Third");
  EXPECT_EQ(app->directory.count, 2);
  // The list numbers entries by position: Third shows as 2, while slotOf maps position 2 to
  // directory slot 3, which holds its digit.
  EXPECT_EQ(app->directory.slotOf[2], 3);

  // The new calendar takes the freed slot 2, so its file is TEMBROL2.DTE. It also lists before
  // Third, which moves to position 3.
  console.type("c");
  console.type("Fourth");
  console.press(kEnter);
  EXPECT_FALSE(run(program::stepTable(), shell::Step::kDirectoryPrompt).has_value());
  EXPECT_TRUE(std::filesystem::exists(file("TEMBROL2.DTE")));
  EXPECT_EQ(rowText(screen(), 7, 24, 31), "2-Fourth");
  EXPECT_EQ(rowText(screen(), 8, 24, 30), "3-Third");
}

// Deleting calendar 1 removes its SYN, SYJ and EDT files. Creating a calendar under a digit also
// removes stray files of that digit. Files of the untouched calendar 2 stay.
TEST_F(DirectoryScreen, ACalendarsServerLinkGoesWithItAndANewCalendarTakesNone) {
  create("Linked");
  create("Other");
  EXPECT_FALSE(run().has_value());
  // These files are written only after both calendars exist, so the creates above could not have
  // removed them.
  std::ofstream(file("TEMBROL1.SYN")) << "tembrola-sync 1\nurl http://127.0.0.1/a/\n";
  std::ofstream(file("TEMBROL2.SYN")) << "tembrola-sync 1\nurl http://127.0.0.1/b/\n";
  // A link left behind by a calendar deleted some other way.
  std::ofstream(file("TEMBROL3.SYN")) << "tembrola-sync 1\nurl http://127.0.0.1/c/\n";
  // What its syncs and its Updates wrote down goes too.
  for (const char* name : {"TEMBROL1.SYJ", "TEMBROL1.EDT", "TEMBROL3.SYJ", "TEMBROL3.EDT", "TEMBROL2.EDT"})
    std::ofstream(file(name)) << "x\n";
  console.type("d1");
  console.type("y");
  // "d1" then "y" deletes calendar 1 ("Linked").
  EXPECT_FALSE(run(program::stepTable(), shell::Step::kDirectoryPrompt).has_value());
  EXPECT_FALSE(std::filesystem::exists(file("TEMBROL1.SYN")));
  EXPECT_FALSE(std::filesystem::exists(file("TEMBROL1.SYJ")));
  EXPECT_FALSE(std::filesystem::exists(file("TEMBROL1.EDT")));
  EXPECT_TRUE(std::filesystem::exists(file("TEMBROL2.SYN")));

  // Deleting 1 left digits 1 and 3 free, and the two creates take them in that order.
  create("New one");  // takes digit 1 again
  create("Newer");    // digit 3
  EXPECT_FALSE(run(program::stepTable(), shell::Step::kDirectoryPrompt).has_value());
  EXPECT_TRUE(std::filesystem::exists(file("TEMBROL1.DTE")));
  EXPECT_TRUE(std::filesystem::exists(file("TEMBROL3.DTE")));
  EXPECT_FALSE(std::filesystem::exists(file("TEMBROL1.SYN")));
  EXPECT_FALSE(std::filesystem::exists(file("TEMBROL3.SYN")));
  EXPECT_FALSE(std::filesystem::exists(file("TEMBROL3.SYJ")));
  EXPECT_FALSE(std::filesystem::exists(file("TEMBROL3.EDT")));
  EXPECT_TRUE(std::filesystem::exists(file("TEMBROL2.SYN")));
  EXPECT_TRUE(std::filesystem::exists(file("TEMBROL2.EDT")));
}

TEST_F(DirectoryScreen, DeleteAskedWithAnythingButYKeepsTheCalendar) {
  create("Keep me");
  console.type("d1");
  EXPECT_FALSE(run().has_value());  // stops at the question
  // The delete question names the calendar on row 19 and offers y/N at column 38.
  EXPECT_EQ(rowText(screen(), 19, 1, 31), "Delete: Keep me                ");
  EXPECT_EQ(rowText(screen(), 19, 38, 44), "  (y/N)");
  EXPECT_EQ(colourAt(screen(), 19, 9), (CellColour{kBrightWhite, kBlack}));

  // The same delete is asked again and answered with Escape, which must keep the calendar and its
  // file.
  console.type("d1");
  console.press(kEscape);
  EXPECT_FALSE(run(program::stepTable(), shell::Step::kDirectoryPrompt).has_value());
  EXPECT_TRUE(std::filesystem::exists(file("TEMBROL1.DTE")));
  EXPECT_EQ(rowText(screen(), 6, 24, 32), "1-Keep me");
}

TEST_F(DirectoryScreen, TitleChangeKeepsTheDigit) {
  create("Old name");
  // t1 picks calendar 1. The new title replaces the old one under the same digit 1, and the count
  // stays 1.
  console.type("t1");
  console.type("New name");
  console.press(kEnter);
  EXPECT_FALSE(run().has_value());
  EXPECT_EQ(rowText(screen(), 6, 24, 33), "1-New name");
  EXPECT_EQ(app->directory.count, 1);
}

TEST_F(DirectoryScreen, ThePromptsClearThePromptAreaInWhiteOnBlack) {
  struct Case {
    const char* name;
    const char* keys;
    std::string prompt;  // on row 17 from column 1
    int cleared;         // row 17 holds nothing else from this column on
  };
  // In every case the white run starts one column past the prompt text. For example, the
  // 37-character delete prompt is followed by column 38.
  const Case cases[] = {
      {"delete", "d", "Enter Calendar Number to be Deleled: ", 38},
      {"title change", "t", "Enter Calendar Number to be Changed: ", 38},
      {"create", "c", "Enter Title: ", 14},  // the label in yellow, a blank in bright white
      {"merge", "m", "Enter SOURCE Calendar Number: ", 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startOn("06-15-1991");
    create("Listed");
    console.type(c.keys);
    EXPECT_FALSE(run().has_value());  // stops where the prompt waits
    EXPECT_EQ(rowText(screen(), 17, 1, static_cast<int>(c.prompt.size())), c.prompt);
    EXPECT_TRUE(runHasColour(screen(), 17, c.cleared, kColumns, CellColour{kWhite, kBlack}));
    for (int r = 18; r <= 23; ++r) {
      EXPECT_EQ(rowText(screen(), r), std::string(kColumns, ' ')) << r;
      EXPECT_TRUE(runHasColour(screen(), r, 1, kColumns, CellColour{kWhite, kBlack})) << r;
    }
    EXPECT_TRUE(runHasColour(screen(), 6, 24, 54, CellColour{kBrightWhite, kBlue})) << "the list keeps its colours";
  }
}

// What the shell's commands do to the directory file while the program waits at the prompt:
// the file replaced whole by another program.
class DirectoryChangedOutside : public DirectoryScreen {
 protected:
  // Loads the directory with a separate engine under the padded file name, applies edit, and saves
  // again. Either step failing aborts the test.
  void change(const std::function<void(tables::TableEngine&)>& edit) {
    tables::TableEngine other(folder.path());
    const std::string name = shell::App::padded(kDirectoryFileName, shell::kFileNameWidth);
    ASSERT_EQ(other.load(shell::kDirectoryTable, name), 0);
    edit(other);
    ASSERT_EQ(other.save(shell::kDirectoryTable, name), 0);
  }
  // Writes a 30-byte record of digit plus padded title into slot. It also copies calendar 1's
  // file, so the new digit has a calendar file to open; calendar 1 must therefore exist.
  void putCalendar(tables::TableEngine& engine, int slot, const std::string& title) {
    std::string record = std::to_string(slot) + title;
    record.resize(30, ' ');
    engine.writeSlot(shell::kDirectoryTable, slot, record);
    std::filesystem::copy_file(file("TEMBROL1.DTE"), file("TEMBROL" + std::to_string(slot) + ".DTE"));
  }
  // Reads one 30-byte record through a separate engine and releases the table without saving.
  std::string directoryRecord(int slot) {
    tables::TableEngine other(folder.path());
    const std::string name = shell::App::padded(kDirectoryFileName, shell::kFileNameWidth);
    EXPECT_EQ(other.load(shell::kDirectoryTable, name), 0);
    std::string record = blankRecord();
    other.readSlot(shell::kDirectoryTable, slot, record);
    other.release(shell::kDirectoryTable);
    return record;
  }
};

TEST_F(DirectoryChangedOutside, ACalendarMadeOutsideIsListedAndOpensByItsNumber) {
  create("Work");
  EXPECT_FALSE(run().has_value());
  // The prompt shows what the file now holds, so the calendar another program added opens under
  // its number.
  change([&](tables::TableEngine& engine) { putCalendar(engine, 2, "Home"); });
  console.type("2");
  EXPECT_FALSE(run(program::stepTable(), shell::Step::kDirectoryPrompt).has_value());
  EXPECT_TRUE(app->calendarOpen);
  // The title is padded to 29 characters, and the file name is padded with blanks.
  EXPECT_EQ(app->calendarTitle, "Home" + std::string(25, ' '));
  EXPECT_EQ(app->currentFileName, "TEMBROL2.DTE   ");
}

// Slot 1 is retitled and slot 2 deleted outside. The screen follows the file, so 2 is now an
// invalid option.
TEST_F(DirectoryChangedOutside, ARetitledOrDeletedCalendarIsListedAsTheFileHoldsIt) {
  create("Work");
  create("Home");
  EXPECT_FALSE(run().has_value());
  change([&](tables::TableEngine& engine) {
    std::string record = "1Office";
    record.resize(30, ' ');
    // The record stays 30 bytes, the same length as the one it replaces.
    engine.writeSlot(shell::kDirectoryTable, 1, record);  // the same size as before
    engine.deleteSlot(shell::kDirectoryTable, 2);
  });
  std::filesystem::remove(file("TEMBROL2.DTE"));
  console.type("2");  // no calendar 2 any more
  EXPECT_FALSE(run(program::stepTable(), shell::Step::kDirectoryPrompt).has_value());
  EXPECT_FALSE(app->calendarOpen);
  EXPECT_EQ(rowText(screen(), 6, 24, 31), "1-Office");
  EXPECT_EQ(rowText(screen(), 7, 24, 30), "       ");
  EXPECT_EQ(app->directory.count, 1);
  EXPECT_EQ(rowText(screen(), 17, 1, 34), "Enter Calendar Number or Option: 2");
  EXPECT_EQ(rowText(screen(), 18, 1, 14), "Invalid Option");
  EXPECT_TRUE(runHasColour(screen(), 19, 1, kColumns, CellColour{kWhite, kBlack}));
}

// The title change writes the directory back without losing the slot 2 record another program
// added.
TEST_F(DirectoryChangedOutside, ACommandAtThePromptKeepsWhatAnotherProgramAdded) {
  create("Work");
  EXPECT_FALSE(run().has_value());
  change([&](tables::TableEngine& engine) { putCalendar(engine, 2, "Home"); });
  console.type("t1");
  console.type("Office");
  console.press(kEnter);
  EXPECT_FALSE(run(program::stepTable(), shell::Step::kDirectoryPrompt).has_value());
  EXPECT_EQ(directoryRecord(1), "1Office" + std::string(23, ' '));
  EXPECT_EQ(directoryRecord(2), "2Home" + std::string(25, ' '));
  EXPECT_EQ(rowText(screen(), 7, 24, 29), "2-Home");
}

// Exiting with x neither rewrites the directory file nor changes its timestamp, but it does remove
// WORK.DAT.
TEST_F(DirectoryScreen, ExitWithoutChangesLeavesTheDirectoryUntouchedAndRemovesTheWorkFile) {
  const auto directoryFile = file("TEMBROLA.DIR");
  const std::string before = testing::fileBytes(directoryFile);
  const auto stamp = std::filesystem::last_write_time(directoryFile);
  console.type("x");
  EXPECT_EQ(run(), std::optional<int>(0));
  EXPECT_EQ(testing::fileBytes(directoryFile), before);
  EXPECT_EQ(std::filesystem::last_write_time(directoryFile), stamp);
  EXPECT_FALSE(std::filesystem::exists(file("WORK.DAT")));
}

// The layout is a 7-byte file header, then a 16-byte table header, then 11 slots of 30 bytes. That
// is 346 bytes, filled out to 25 paragraphs of 16, so 7 + 400 = 407. Slot 1 starts at byte 23.
TEST_F(DirectoryScreen, FirstStartMakesAnEmptyDirectoryWithASettingsRecord) {
  const std::string bytes = testing::fileBytes(file("TEMBROLA.DIR"));
  // 7-byte file header, 16-byte table header, 11 slots of 30 bytes, filler: 25 paragraphs.
  ASSERT_EQ(bytes.size(), 7u + 400u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFD);
  EXPECT_EQ(static_cast<unsigned char>(bytes[7]), 1);    // key length
  EXPECT_EQ(static_cast<unsigned char>(bytes[9]), 11);   // slots
  EXPECT_EQ(static_cast<unsigned char>(bytes[11]), 25);  // paragraphs
  EXPECT_EQ(static_cast<unsigned char>(bytes[13]), 30);  // record length
  for (int slot = 1; slot <= 10; ++slot) EXPECT_EQ(static_cast<unsigned char>(bytes[23 + (slot - 1) * 30]), 0xFF);
  // Slot 11 is the settings record: 29 blanks and then a zero byte.
  const std::string settings = bytes.substr(23 + 10 * 30, 30);
  EXPECT_EQ(settings.substr(0, 29), std::string(29, ' '));
  EXPECT_EQ(settings[29], '\0');
}

TEST_F(DirectoryScreen, ADirectoryThatCannotBeLoadedEndsInTheExitErrorLine) {
  // A three-byte file cannot be loaded. The run ends through the exit-error line on row 1 with
  // status 1.
  std::ofstream(file("TEMBROLA.DIR"), std::ios::binary | std::ios::trunc) << "abc";
  console.press(kEnter);  // answers the exit-error line
  EXPECT_EQ(run(), std::optional<int>(1));
  EXPECT_EQ(rowText(screen(), 1, 1, 33, 1), "Exit Error:TEMBROLA.DIR   - 1105 ");
}

TEST_F(DirectoryScreen, GoingBackAndForthDoesNotDeepenTheStack) {
  shell::StepTable steps = program::stepTable();
  const shell::StepHandler prompt = steps[shell::Step::kDirectoryPrompt];
  std::uintptr_t lowest = UINTPTR_MAX, highest = 0;
  // The wrapper records the address of a local on each prompt call. If every return to the prompt
  // nested a further call, the spread of those addresses would grow with each round trip.
  steps.on(shell::Step::kDirectoryPrompt, [&](shell::App& a) {
    int marker = 0;
    const auto here = reinterpret_cast<std::uintptr_t>(&marker);
    lowest = std::min(lowest, here);
    highest = std::max(highest, here);
    return prompt(a);
  });
  // z gives Invalid Option, and Enter goes back to the prompt: 10000 round trips must stay within
  // 4096 bytes of stack.
  for (int i = 0; i < 10000; ++i) {
    console.type("z");  // "Invalid Option", then any key back to the prompt
    console.press(kEnter);
  }
  console.type("x");
  EXPECT_EQ(run(steps), std::optional<int>(0));
  EXPECT_LT(highest - lowest, 4096u);
}

}  // namespace
}  // namespace tembrola::directory
