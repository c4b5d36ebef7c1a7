// Printer setup on the headless backend: the menu, the predefined codes byte for byte,
// code entry with the stored codes shown, and what reaches the settings record.
#include "monthprint/printer_setup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "directory/directory_records.h"
#include "directory/first_run.h"
#include "monthprint/print_fixture.h"
#include "support/screen_text.h"

namespace tembrola::monthprint {
namespace {

using platform::ScanCode;
using testing::CellColour;
using testing::colourAt;
using testing::rowText;
using testing::runHasColour;

// The screen's grey is the platform's kWhite, and its white is kBrightWhite.
constexpr CellColour kYellowOnBlack{platform::kYellow, platform::kBlack};
constexpr CellColour kGreyOnBlack{platform::kWhite, platform::kBlack};
constexpr CellColour kWhiteOnBlack{platform::kBrightWhite, platform::kBlack};
constexpr CellColour kCyanOnBlack{platform::kCyan, platform::kBlack};

constexpr char kHighlight = 7;  // a highlight range of seven days, which setup must keep

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Bytes from decimal codes.
std::string bytes(std::initializer_list<int> codes) {
  // Codes above 127, such as 255 in the typed cases, are narrowed to char. That keeps the same
  // byte the program writes to the file.
  std::string out;
  for (int code : codes) out.push_back(static_cast<char>(code));
  return out;
}

// A settings record: option, codes, blanks up to position 29, the highlight byte.
std::string settings(char option, const std::string& codes, char highlight = kHighlight) {
  // Builds the 30-byte record layout the directory keeps in slot 11: option byte at index 0, codes
  // from index 1, blanks through index 28, highlight at index 29. For example, settings('0', "AB")
  // gives "0AB", then 26 blanks, then byte 7. Callers here pass at most 23 codes, so the blank
  // count never goes below zero.
  std::string record(1, option);
  record += codes;
  record += blanks(29 - static_cast<int>(record.size()));
  return record + highlight;
}

// Each test calls withSettings before runSetup. Keys pressed earlier are queued and consumed once
// runSetup drives the printer-setup step.
class PrinterSetupTest : public testing::PrintFixture {
 protected:
  static constexpr const char* kDirectory = "TEMBROLA.DIR";

  // The directory file with this settings record, loaded as at the directory prompt.
  void withSettings(const std::string& record) {
    // The record is written with a separate engine and saved to disk before the app's own table
    // loads the file. This makes setup start with the table open and the record in place. It also
    // syncs app->settings.printerCodes, as loading the directory would. An ASSERT failure here
    // leaves only this helper, not the test.
    std::string problem;
    ASSERT_TRUE(directory::ensureDirectoryFile(folder.path(), problem)) << problem;
    tables::TableEngine writer(folder.path());
    const std::string name = testing::paddedFileName(kDirectory);
    ASSERT_EQ(writer.load(shell::kDirectoryTable, name), 0);
    writer.writeSlot(shell::kDirectoryTable, 11, record);
    ASSERT_EQ(writer.save(shell::kDirectoryTable, name), 0);
    ASSERT_EQ(app->tables.load(shell::kDirectoryTable, name), 0);
    app->settings.printerCodes = directory::printerCodesOf(record);
    // Snapshot of the raw file, compared later to prove a path wrote nothing at all.
    fileBefore = fileBytes();
  }

  std::optional<shell::Step> runSetup() { return runUntilEntries(shell::Step::kPrinterSetup, printerSetup); }

  // Slot 11 as the directory file now holds it.
  std::string storedSettings() {
    // A fresh reader reads the saved file, not the app's in-memory table, so only what setup
    // actually saved is seen.
    tables::TableEngine reader(folder.path());
    const std::string name = testing::paddedFileName(kDirectory);
    EXPECT_EQ(reader.load(shell::kDirectoryTable, name), 0);
    std::string record = blanks(30);
    reader.readSlot(shell::kDirectoryTable, 11, record);
    return record;
  }

  std::string fileBytes() {
    // Binary mode keeps every byte, including codes such as 0 or 255, for exact comparison.
    std::ifstream in(folder.path() / kDirectory, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::string fileBefore;
};

TEST_F(PrinterSetupTest, TheMenuListsFivePrintersAndOptionZero) {
  withSettings(settings(' ', ""));
  runSetup();
  ASSERT_TRUE(scriptRanOut);  // waiting for the option
  EXPECT_EQ(rowText(screen(), 2, 1, 35), "│     Tembrola Ver: 3.3           │");
  EXPECT_EQ(rowText(screen(), 2, 70, 79), "<Esc>-Exit");
  EXPECT_EQ(colourAt(screen(), 2, 70), kCyanOnBlack);
  EXPECT_EQ(rowText(screen(), 4, 1, 13), "Printer Setup");
  EXPECT_EQ(colourAt(screen(), 4, 1), kYellowOnBlack);
  const std::vector<std::string> advice = {
      "Enter predefined printer or Option 0 to enter ASCII codes.", "Considerations for ASCII Codes:",
      "  - Calendar printed Landscape (11 x 8 1/2).", "  - Each line of print requires 172 characters.",
      "  - Set printer to CONDENSED Mode.", "  - Line spacing requires 8 Lines per Inch."};
  for (int i = 0; i < 6; ++i) {
    const std::string& line = advice[static_cast<std::size_t>(i)];
    // Each advice line is padded to 80 columns, so the rest of the row must be cleared. For
    // example, "Considerations for ASCII Codes:" has 31 characters plus 49 blanks.
    EXPECT_EQ(rowText(screen(), 5 + i), line + blanks(80 - static_cast<int>(line.size())));
    EXPECT_EQ(colourAt(screen(), 5 + i, 1), kGreyOnBlack);
  }
  std::string rule;
  // The rule is 79 box-drawing characters covering columns 1 to 79.
  for (int i = 0; i < 79; ++i) rule += "─";
  EXPECT_EQ(rowText(screen(), 11, 1, 79), rule);
  EXPECT_EQ(colourAt(screen(), 11, 1), kWhiteOnBlack);
  const std::vector<std::string> options = {
      "   1 - Hewlett Packard LASERJET", "   2 - IBM Proprinter II",   "   3 - Tandy 2100/2110",
      "   4 - EPSON LQ-2550",            "   5 - OKIDATA Microline 193", "   0 - Display & Enter ACSII Code"};
  for (int i = 0; i < 6; ++i) {
    const std::string& line = options[static_cast<std::size_t>(i)];
    EXPECT_EQ(rowText(screen(), 12 + i), line + blanks(80 - static_cast<int>(line.size())));
    // On "   1 - …" the digit sits in column 4 (yellow) and the printer name starts in column 8
    // (grey).
    EXPECT_EQ(colourAt(screen(), 12 + i, 4), kYellowOnBlack);
    EXPECT_EQ(colourAt(screen(), 12 + i, 8), kGreyOnBlack);
  }
  EXPECT_EQ(rowText(screen(), 18), blanks(80));
  EXPECT_EQ(rowText(screen(), 19, 1, 14), "Enter Option: ");
  EXPECT_EQ(colourAt(screen(), 19, 1), kYellowOnBlack);
  // Setup works inside a window of rows 4 to 24.
  EXPECT_EQ(screen().windowTop(), 4);
  EXPECT_EQ(screen().windowBottom(), 24);
}

struct OptionCase {
  char key;
  std::string codes;
};

TEST_F(PrinterSetupTest, EachPredefinedOptionStoresItsCodesAndKeepsTheHighlightByte) {
  for (const OptionCase& c : {
           OptionCase{'1', bytes({27, 69, 27, 38, 108, 49, 111, 50, 101, 53, 46, 54, 52, 55, 99, 54, 54, 70, 27, 38, 107,
                                  50, 83})},
           OptionCase{'2', bytes({15, 27, 48})},
           OptionCase{'3', bytes({27, 20, 27, 56})},
           OptionCase{'4', bytes({27, 103, 27, 48})},
           OptionCase{'5', bytes({29, 27, 56})},
       }) {
    SCOPED_TRACE(std::string("option ") + c.key);
    // Every round rewrites slot 11 first, so each option is checked against the same earlier state
    // and not against the previous round's result.
    withSettings(settings('0', "AB"));  // typed codes earlier: replaced, never merged
    keyboard.press(static_cast<std::uint8_t>(c.key));
    EXPECT_EQ(runSetup(), shell::Step::kLoadDirectory);
    // The expected record uses the default highlight of 7, so setup must copy that byte through
    // unchanged.
    EXPECT_EQ(storedSettings(), settings(c.key, c.codes));
    EXPECT_FALSE(app->tables.isOpen(shell::kDirectoryTable));  // saved and released
  }
  // Option 1 has the longest code list, 23 bytes, which stays within the 24 codes settingsRecord
  // keeps.
  EXPECT_EQ(bytes({27, 69, 27, 38, 108, 49, 111, 50, 101, 53, 46, 54, 52, 55, 99, 54, 54, 70, 27, 38, 107, 50, 83}).size(),
            23u);
}

TEST_F(PrinterSetupTest, EscInTheMenuWritesNothing) {
  withSettings(settings('2', bytes({15, 27, 48})));
  keyboard.press(platform::kEscape);
  // Esc leaves for the calendar list with the directory table still open and the file
  // byte-identical.
  EXPECT_EQ(runSetup(), shell::Step::kListCalendars);
  EXPECT_EQ(fileBytes(), fileBefore);
  EXPECT_TRUE(app->tables.isOpen(shell::kDirectoryTable));
}

TEST_F(PrinterSetupTest, AnyOtherKeyBeepsAndShowsTheMenuAgain) {
  withSettings(settings(' ', ""));
  keyboard.press('9');
  keyboard.press(ScanCode::kF1);
  keyboard.press('x');
  keyboard.press(platform::kEscape);
  EXPECT_EQ(runSetup(), shell::Step::kListCalendars);
  // '9', F1 and 'x' each ring once; Esc then leaves the menu.
  EXPECT_EQ(keyboard.bells(), 3);
  EXPECT_EQ(rowText(screen(), 4, 1, 13), "Printer Setup");
  EXPECT_EQ(fileBytes(), fileBefore);
}

TEST_F(PrinterSetupTest, CodeEntryShowsStoredCodesWithTheirCharacters) {
  withSettings(settings('0', bytes({27, 8}), 5));
  keyboard.press('0');
  runSetup();
  ASSERT_TRUE(scriptRanOut);  // in the field editor
  EXPECT_EQ(rowText(screen(), 8, 1, 28), "Last Printer Option Saved: 0");
  EXPECT_EQ(colourAt(screen(), 8, 1), kYellowOnBlack);
  EXPECT_EQ(rowText(screen(), 10, 1, 18), "Enter ACSII codes:");
  // Twelve three-digit fields per row on rows 12 and 15 give 24 fields, matching the 24-code cut.
  // Fields past the stored codes show 000.
  EXPECT_EQ(rowText(screen(), 12, 1, 54), "Dec. │ 27│0 8│000│000│000│000│000│000│000│000│000│000│");
  EXPECT_EQ(rowText(screen(), 15, 1, 54), "Dec. │000│000│000│000│000│000│000│000│000│000│000│000│");
  EXPECT_EQ(rowText(screen(), 13, 1, 4), "Chr.");
  EXPECT_EQ(rowText(screen(), 16, 1, 4), "Chr.");
  // The character with the code below the field's last digit.
  EXPECT_EQ(screen().characterAt(2, 13, 9), 27);
  EXPECT_EQ(screen().characterAt(2, 13, 13), 8);
  // Only the two nonzero codes have a character, so the rest of the Chr row is blank.
  EXPECT_EQ(rowText(screen(), 13, 14, 54), blanks(41));
  // Separators are white and filled fields grey. Field 3, the first holding 000, is drawn cyan.
  EXPECT_EQ(colourAt(screen(), 12, 6), kWhiteOnBlack);
  EXPECT_TRUE(runHasColour(screen(), 12, 7, 9, kGreyOnBlack));
  EXPECT_EQ(colourAt(screen(), 12, 10), kWhiteOnBlack);
  EXPECT_TRUE(runHasColour(screen(), 12, 11, 13, kGreyOnBlack));
  EXPECT_EQ(colourAt(screen(), 13, 9), kGreyOnBlack);
  EXPECT_TRUE(runHasColour(screen(), 12, 15, 17, kCyanOnBlack));
  // The cursor starts on the first digit of field 1.
  EXPECT_EQ(screen().cursor().row, 12);
  EXPECT_EQ(screen().cursor().column, 7);
  EXPECT_EQ(fileBytes(), fileBefore);
}

TEST_F(PrinterSetupTest, EnterWithoutChangesStoresTheSameCodesWithOptionZero) {
  withSettings(settings('0', bytes({27, 8}), 5));
  keyboard.press('0');
  keyboard.press(platform::kEnter);
  EXPECT_EQ(runSetup(), shell::Step::kLoadDirectory);
  // Even unchanged codes are saved under option '0', and the highlight of 5 survives.
  EXPECT_EQ(storedSettings(), settings('0', bytes({27, 8}), 5));
}

TEST_F(PrinterSetupTest, AllTwentyThreeCodesOfOptionOneShowAndStoreAgainAsTypedCodes) {
  const std::string laserJet =
      bytes({27, 69, 27, 38, 108, 49, 111, 50, 101, 53, 46, 54, 52, 55, 99, 54, 54, 70, 27, 38, 107, 50, 83});
  withSettings(settings('1', laserJet));
  keyboard.press('0');
  runSetup();
  EXPECT_EQ(rowText(screen(), 12, 1, 54), "Dec. │ 27│ 69│ 27│ 38│108│ 49│111│ 50│101│ 53│ 46│ 54│");
  // The second row shows codes 13 to 23, and field 24 stays 000.
  EXPECT_EQ(rowText(screen(), 15, 1, 54), "Dec. │ 52│ 55│ 99│ 54│ 54│ 70│ 27│ 38│107│ 50│ 83│000│");
  EXPECT_EQ(rowText(screen(), 16, 1, 54), "Chr.    4   7   c   6   6   F   ←   &   k   2   S     ");

  keyboard.press(platform::kEnter);
  // The record is restored before the queued Enter, '0' and Enter run a second setup. The result
  // shows all 23 codes coming back under option '0'.
  withSettings(settings('1', laserJet));
  keyboard.press('0');
  keyboard.press(platform::kEnter);
  EXPECT_EQ(runSetup(), shell::Step::kLoadDirectory);
  EXPECT_EQ(storedSettings(), settings('0', laserJet));
}

struct TypedCase {
  const char* why;
  // Three digits fill one field, so "027000069" sets field 1 to 27, field 2 to 0 and field 3 to
  // 69.
  const char* typed;  // digits typed from field 1 on, over what the fields show
  std::string stored;
};

TEST_F(PrinterSetupTest, TypedCodesEndAtTheFirstZero) {
  for (const TypedCase& c : {
           TypedCase{"027 000 069 stores 27", "027000069", bytes({27})},
           TypedCase{"a zero first stores none", "000065", ""},
           TypedCase{"255 is a byte; codes still shown count on", "255001", bytes({255, 1, 27, 38, 108, 49, 111, 50, 101, 53, 46, 54, 52, 55, 99, 54, 54, 70, 27, 38, 107, 50, 83})},
           TypedCase{"255 and 1, then a zero", "255001000", bytes({255, 1})},
           TypedCase{"typed codes replace predefined ones", "065000", "A"},
       }) {
    SCOPED_TRACE(c.why);
    withSettings(settings('1', bytes({27, 69, 27, 38, 108, 49, 111, 50, 101, 53, 46, 54, 52, 55, 99, 54, 54, 70, 27,
                                      38, 107, 50, 83})));
    keyboard.press('0');
    keyboard.type(c.typed);
    keyboard.press(platform::kEnter);
    EXPECT_EQ(runSetup(), shell::Step::kLoadDirectory);
    EXPECT_EQ(storedSettings(), settings('0', c.stored));
  }
}

TEST_F(PrinterSetupTest, AValueAboveAByteIsRefusedOnItsOwnField) {
  withSettings(settings(' ', ""));
  keyboard.press('0');
  // Field 1 gets 65 and field 2 gets 300, which does not fit a byte.
  keyboard.type("065300");
  keyboard.press(platform::kEnter);
  runSetup();
  ASSERT_TRUE(scriptRanOut);  // still in the editor
  EXPECT_EQ(keyboard.bells(), 1);
  EXPECT_EQ(screen().cursor().row, 12);
  // After the refusal, the cursor stays on the offending field, so the next digits overwrite it.
  EXPECT_EQ(screen().cursor().column, 11);  // field 2
  EXPECT_EQ(fileBytes(), fileBefore);

  // Typing a byte over it and Enter stores the codes.
  withSettings(settings(' ', ""));
  keyboard.press('0');
  keyboard.type("065300");
  keyboard.press(platform::kEnter);
  // "066" replaces 300 in field 2. Field 3 onward is still 000, so the stored codes are 65 and 66.
  keyboard.type("066");
  keyboard.press(platform::kEnter);
  EXPECT_EQ(runSetup(), shell::Step::kLoadDirectory);
  EXPECT_EQ(storedSettings(), settings('0', "AB"));
}

TEST_F(PrinterSetupTest, EscInCodeEntryShowsTheMenuAgainAndWritesNothing) {
  withSettings(settings('3', bytes({27, 20, 27, 56})));
  keyboard.press('0');
  keyboard.type("065");
  // The digits already typed are discarded with the editor.
  keyboard.press(platform::kEscape);
  runSetup();
  ASSERT_TRUE(scriptRanOut);  // back at the menu
  EXPECT_EQ(rowText(screen(), 4, 1, 13), "Printer Setup");
  EXPECT_EQ(rowText(screen(), 19, 1, 14), "Enter Option: ");
  EXPECT_EQ(rowText(screen(), 2, 7, 23), "Tembrola Ver: 3.3");

  // Keys are queued before the record is restored. '0' opens the editor, the first Esc returns to
  // the menu, and the second leaves setup.
  keyboard.press('0');
  keyboard.press(platform::kEscape);
  keyboard.press(platform::kEscape);
  withSettings(settings('3', bytes({27, 20, 27, 56})));
  EXPECT_EQ(runSetup(), shell::Step::kListCalendars);
  // fileBefore was retaken by the second withSettings, so this covers only the second run.
  EXPECT_EQ(fileBytes(), fileBefore);
}

TEST(SettingsRecord, IsRebuiltFromBlanksWithCodesCutAt24) {
  // 1 option byte, 2 codes and 26 blanks fill 29 bytes, and the highlight byte 9 is the 30th.
  EXPECT_EQ(settingsRecord('1', "xy", 9), "1xy" + blanks(26) + '\x09');
  // Thirty codes are cut to 24: 1 option byte, 24 codes and 4 blanks, then a zero highlight, kept
  // as an ordinary byte.
  EXPECT_EQ(settingsRecord('0', std::string(30, 'z'), 0), '0' + std::string(24, 'z') + blanks(4) + '\0');
}

}  // namespace
}  // namespace tembrola::monthprint
