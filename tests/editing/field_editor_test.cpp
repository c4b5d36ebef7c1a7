/*
 * Tests FieldEditor by queueing keys or a paste on the headless console and then calling one of
 * the editor's entry points, which reads them until Enter or Esc returns. Each check reads the
 * result back three ways: from the screen cells of the work page, from fieldText, and from the
 * editor's currentField and cursorColumn, along with the screen cursor, colours and bell count.
 * The fixture fills fields white on black and can check that nothing was written outside the
 * fields. Keys must be queued before the call that consumes them; if the script runs out while the
 * editor still waits, the call throws ScriptEnded.
 */
#include "editing/field_editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "support/app_fixture.h"
#include "support/screen_text.h"

namespace tembrola::editing {
namespace {

using platform::Key;
using platform::ScanCode;
using platform::ScriptEnded;
using testing::CellColour;
using testing::colourAt;
using testing::rowText;

// Page that the fixture passes as both arguments to selectPages; shown, rowText and colourAt read
// their cells from it.
constexpr int kWorkPage = 2;

// The entry line of the entries screen: date, status and event text on one row.
const std::vector<Field> kEntryLine{{8, 18, 22}, {8, 29, 29}, {8, 32, 63}};
// Two fields of five cells on different rows.
const std::vector<Field> kTwoFives{{5, 10, 14}, {6, 10, 14}};

// Builds a non-character key such as an arrow, Home or an Alt combination from its scan code.
Key ext(ScanCode scan) { return Key::extended(scan); }
// The char goes through uint8_t first, so a negative char value becomes its 0–255 code instead of
// being sign-extended.
Key chr(char c) { return Key::character(static_cast<std::uint8_t>(c)); }

// Supplies screen(), console and app from AppFixture; every test runs on the work page selected
// here.
class FieldEditorTest : public testing::AppFixture {
 protected:
  FieldEditorTest() { screen().selectPages(kWorkPage, kWorkPage); }

  // Writes text into the cells of each field, white on black.
  void fillFields(const std::vector<Field>& fields, const std::vector<std::string>& texts) {
    // White on black is the colour the colour tests expect in cells the editor did not rewrite.
    screen().setColour(platform::kWhite, platform::kBlack);
    // Stops at the shorter list, so an empty text list writes nothing and the fields keep the
    // blanks of the cleared page; a short text leaves the rest of its field blank.
    for (std::size_t i = 0; i < fields.size() && i < texts.size(); ++i) {
      screen().locate(fields[i].row, fields[i].firstColumn);
      screen().write(texts[i]);
    }
  }

  // Returns the field's cells as UTF-8 text, so it compares directly with the cp437ToUtf8 form of
  // fieldText.
  std::string shown(const Field& f) { return rowText(screen(), f.row, f.firstColumn, f.lastColumn, kWorkPage); }

  // On a cleared page nothing but the fields may have been written.
  void expectBlankOutsideFields(const std::vector<Field>& fields) {
    // Only meaningful right after clear(), when every cell outside the fields is still a blank.
    for (int row = 1; row <= platform::kRows; ++row)
      for (int column = 1; column <= platform::kColumns; ++column) {
        const bool inField = std::any_of(fields.begin(), fields.end(), [&](const Field& f) {
          return f.row == row && column >= f.firstColumn && column <= f.lastColumn;
        });
        if (!inField && screen().characterAt(kWorkPage, row, column) != ' ') {
          ADD_FAILURE() << "written outside the fields at row " << row << " column " << column;
        }
      }
  }

  // Only queues the keys; they are handled later, when the editor is called.
  void press(const std::vector<Key>& keys) {
    for (const Key& k : keys) console.press(k);
  }
};

// One row of the key table; fields are numbered from 1 and columns are absolute screen columns.
struct KeyCase {
  const char* name;
  EditorMode mode;
  // Points at kTwoFives or kEntryLine, which live as long as the static table does.
  const std::vector<Field>* fields;
  std::vector<std::string> before;  // field texts
  int field;                        // cursor before the keys
  int column;
  std::vector<Key> keys;
  // Expected text of every field, compared both on screen and through fieldText.
  std::vector<std::string> after;   // field texts once the keys are handled
  int expectedField;
  int expectedColumn;
  // Bells the keys should ring; most cases expect none.
  int bells = 0;
};

// Width of the event field (columns 32 to 63) of kEntryLine when blank.
const std::string kBlank32(32, ' ');

// The offset is 0-based inside the event field and the date takes 8 cells; offset 22 puts it at
// columns 54 to 61.
std::string eventWithDateAt(int offset) {
  std::string text = kBlank32;
  text.replace(static_cast<std::size_t>(offset), 8, "06/15/91");
  return text;
}

// Built once on first use. Worked cases: Alt+D at column 54 writes the date from offset 22 and
// moves 9 to column 63. At 55 or 56 the 9-cell move would pass column 63, so the cursor goes to
// the next field, which wraps to field 1 column 18. At 57 the 8 cells no longer fit in the 32, so
// only the bell rings. Typing "123" from column 13 of kTwoFives fills 13 and 14 and carries "3"
// into field 2 column 10, leaving the cursor at 11. Ins at column 10 of "ABCDE" shifts right and
// drops the E.
const std::vector<KeyCase>& keyCases() {
  static const std::vector<KeyCase> cases{
      // Moving.
      {"Right inside a field", EditorMode::kA, &kTwoFives, {"ABCDE", "FGHIJ"}, 1, 11, {ext(ScanCode::kRight)},
       {"ABCDE", "FGHIJ"}, 1, 12},
      {"Right on the last column goes to the next field", EditorMode::kA, &kTwoFives, {"", ""}, 1, 14,
       {ext(ScanCode::kRight)}, {"     ", "     "}, 2, 10},
      {"Right on the last column of the last field wraps to field 1", EditorMode::kA, &kEntryLine, {}, 3, 63,
       {ext(ScanCode::kRight)}, {"     ", " ", kBlank32}, 1, 18},
      {"Left inside a field", EditorMode::kA, &kTwoFives, {"", ""}, 2, 12, {ext(ScanCode::kLeft)},
       {"     ", "     "}, 2, 11},
      {"Left on the first column goes to the previous field's last column", EditorMode::kA, &kEntryLine, {}, 3, 32,
       {ext(ScanCode::kLeft)}, {"     ", " ", kBlank32}, 2, 29},
      {"Left on the first column of field 1 wraps to the last field", EditorMode::kA, &kEntryLine, {}, 1, 18,
       {ext(ScanCode::kLeft)}, {"     ", " ", kBlank32}, 3, 63},
      {"Tab goes to the next field's first column", EditorMode::kA, &kEntryLine, {}, 1, 20, {chr('\t')},
       {"     ", " ", kBlank32}, 2, 29},
      {"Tab on the last field wraps to field 1", EditorMode::kA, &kEntryLine, {}, 3, 40, {chr('\t')},
       {"     ", " ", kBlank32}, 1, 18},
      {"Shift+Tab goes to the previous field's first column", EditorMode::kA, &kEntryLine, {}, 3, 40,
       {ext(ScanCode::kShiftTab)}, {"     ", " ", kBlank32}, 2, 29},
      {"Shift+Tab on field 1 wraps to the last field's first column", EditorMode::kA, &kEntryLine, {}, 1, 20,
       {ext(ScanCode::kShiftTab)}, {"     ", " ", kBlank32}, 3, 32},
      {"Home goes to the current field's first column", EditorMode::kA, &kEntryLine, {}, 3, 50,
       {ext(ScanCode::kHome)}, {"     ", " ", kBlank32}, 3, 32},
      {"Ctrl+Home goes to field 1", EditorMode::kA, &kEntryLine, {}, 3, 50, {ext(ScanCode::kCtrlHome)},
       {"     ", " ", kBlank32}, 1, 18},
      // End.
      {"End after two letters", EditorMode::kA, &kTwoFives, {"AB", ""}, 1, 10, {ext(ScanCode::kEnd)},
       {"AB   ", "     "}, 1, 12},
      {"End in a full field stops on the last column", EditorMode::kA, &kTwoFives, {"ABCDE", ""}, 1, 10,
       {ext(ScanCode::kEnd)}, {"ABCDE", "     "}, 1, 14},
      {"End with only blanks to the right stays", EditorMode::kA, &kTwoFives, {"AB", ""}, 1, 13,
       {ext(ScanCode::kEnd)}, {"AB   ", "     "}, 1, 13},
      {"End counts from the cursor across inner blanks", EditorMode::kA, &kTwoFives, {"A B", ""}, 1, 11,
       {ext(ScanCode::kEnd)}, {"A B  ", "     "}, 1, 13},
      // Insert.
      {"Ins in a full field loses the last character", EditorMode::kA, &kTwoFives, {"ABCDE", "FGHIJ"}, 1, 10,
       {ext(ScanCode::kInsert)}, {" ABCD", "FGHIJ"}, 1, 10},
      {"Ins in a short field shifts the text right", EditorMode::kA, &kTwoFives, {"AB", ""}, 1, 10,
       {ext(ScanCode::kInsert)}, {" AB  ", "     "}, 1, 10},
      {"Ins in the middle of a full field", EditorMode::kA, &kTwoFives, {"ABCDE", ""}, 1, 12,
       {ext(ScanCode::kInsert)}, {"AB CD", "     "}, 1, 12},
      // Delete.
      {"Del pulls the rest of the field left", EditorMode::kA, &kTwoFives, {"ABC", ""}, 1, 10,
       {ext(ScanCode::kDelete)}, {"BC   ", "     "}, 1, 10},
      {"Del on a single character blanks it", EditorMode::kA, &kTwoFives, {"A", ""}, 1, 10,
       {ext(ScanCode::kDelete)}, {"     ", "     "}, 1, 10},
      {"Del in a full field", EditorMode::kA, &kTwoFives, {"ABCDE", "FGHIJ"}, 1, 11, {ext(ScanCode::kDelete)},
       {"ACDE ", "FGHIJ"}, 1, 11},
      {"Del on a blank before text", EditorMode::kA, &kTwoFives, {" B", ""}, 1, 10, {ext(ScanCode::kDelete)},
       {"B    ", "     "}, 1, 10},
      // Erasing.
      {"Ctrl+End blanks to the field's end and the cursor stays", EditorMode::kA, &kTwoFives,
       {"ABCDE", "FGHIJ"}, 1, 12, {ext(ScanCode::kCtrlEnd)}, {"AB   ", "FGHIJ"}, 1, 12},
      {"Backspace on the first column does nothing", EditorMode::kA, &kTwoFives, {"ABCDE", "FGHIJ"}, 2, 10,
       {chr('\b')}, {"ABCDE", "FGHIJ"}, 2, 10},
      {"Backspace blanks the cell to the left without pulling the rest", EditorMode::kA, &kTwoFives,
       {"ABCDE", ""}, 1, 12, {chr('\b')}, {"A CDE", "     "}, 1, 11},
      // Typing.
      {"Typing overwrites and moves on", EditorMode::kA, &kTwoFives, {"ABCDE", ""}, 1, 11, {chr('x'), chr('y')},
       {"AxyDE", "     "}, 1, 13},
      {"Typing past a field's end goes on in the next field", EditorMode::kA, &kTwoFives, {"", ""}, 1, 13,
       {chr('1'), chr('2'), chr('3')}, {"   12", "3    "}, 2, 11},
      {"Control characters are written like others", EditorMode::kA, &kTwoFives, {"", ""}, 1, 10, {chr('\x01')},
       {"☺    ", "     "}, 1, 11},
      {"Ctrl+Enter is ignored", EditorMode::kA, &kTwoFives, {"AB", ""}, 1, 11, {chr('\n')}, {"AB   ", "     "}, 1, 11},
      {"In a digits-only mode a letter stays under the cursor with a beep", EditorMode::kP, &kTwoFives, {"", ""},
       1, 11, {chr('x')}, {" x   ", "     "}, 1, 11, 1},
      {"and a digit then replaces it and moves on", EditorMode::kP, &kTwoFives, {"", ""}, 1, 11,
       {chr('x'), chr('5')}, {" 5   ", "     "}, 1, 12, 1},
      {"Digits-only modes C and O refuse letters too", EditorMode::kO, &kTwoFives, {"", ""}, 2, 14,
       {chr('A'), chr('9')}, {"     ", "    9"}, 1, 10, 1},
      {"Mode C refuses a blank", EditorMode::kC, &kTwoFives, {"12", ""}, 1, 10, {chr(' ')}, {" 2   ", "     "},
       1, 10, 1},
      // The current date in the 32-cell event text.
      {"Alt+D on the 23rd cell writes the date and moves 9 on", EditorMode::kA, &kEntryLine, {}, 3, 54,
       {ext(ScanCode::kAltD)}, {"     ", " ", eventWithDateAt(22)}, 3, 63},
      {"Alt+D on the 24th cell moves to the next field", EditorMode::kA, &kEntryLine, {}, 3, 55,
       {ext(ScanCode::kAltD)}, {"     ", " ", eventWithDateAt(23)}, 1, 18},
      {"Alt+D on the 25th cell moves to the next field", EditorMode::kA, &kEntryLine, {}, 3, 56,
       {ext(ScanCode::kAltD)}, {"     ", " ", eventWithDateAt(24)}, 1, 18},
      {"Alt+D on the 26th cell only beeps", EditorMode::kA, &kEntryLine, {}, 3, 57, {ext(ScanCode::kAltD)},
       {"     ", " ", kBlank32}, 3, 57, 1},
      {"Alt+D in a five-cell field only beeps", EditorMode::kA, &kEntryLine, {}, 1, 18, {ext(ScanCode::kAltD)},
       {"     ", " ", kBlank32}, 1, 18, 1},
      // Keys that only beep.
      {"Alt+C beeps", EditorMode::kA, &kTwoFives, {"AB", ""}, 1, 11, {ext(ScanCode::kAltC)}, {"AB   ", "     "},
       1, 11, 1},
      {"Up, Down, PgUp, PgDn and F3 beep", EditorMode::kA, &kTwoFives, {"AB", ""}, 1, 11,
       {ext(ScanCode::kUp), ext(ScanCode::kDown), ext(ScanCode::kPageUp), ext(ScanCode::kPageDown),
        ext(ScanCode::kF3)},
       {"AB   ", "     "}, 1, 11, 5},
  };
  return cases;
}

// All key cases share one fixture, so each clears the page and counts bells from where the
// previous case left them.
TEST_F(FieldEditorTest, EachKeyActsOnTheFieldsAndTheCursor) {
  for (const KeyCase& c : keyCases()) {
    SCOPED_TRACE(c.name);
    screen().setColour(platform::kWhite, platform::kBlack);
    screen().clear();
    const int bellsBefore = console.bells();
    fillFields(*c.fields, c.before);
    // Starts in the given mode, at the given field and column.
    FieldEditor editor{c.mode, *c.fields, c.field, c.column};
    press(c.keys);
    // The Enter appended after the case's keys is what makes the editor return.
    console.press(platform::kEnter);

    // resume carries on from the constructed field and column, unlike editFields and editField,
    // which move the cursor first.
    EXPECT_EQ(editor.resume(*app), EditorExit::kEnter);
    // fieldText gives CP437 bytes, which are converted before being compared with the UTF-8
    // expectation, such as the smiley written for Ctrl+A.
    for (std::size_t i = 0; i < c.after.size(); ++i) {
      EXPECT_EQ(shown((*c.fields)[i]), c.after[i]) << "field " << i + 1;
      EXPECT_EQ(platform::cp437ToUtf8(editor.fieldText(*app, static_cast<int>(i + 1))), c.after[i]);
    }
    expectBlankOutsideFields(*c.fields);
    EXPECT_EQ(editor.currentField, c.expectedField);
    EXPECT_EQ(editor.cursorColumn, c.expectedColumn);
    // expectedField counts from 1, so its row comes from index expectedField − 1.
    EXPECT_EQ(screen().cursor().row, (*c.fields)[static_cast<std::size_t>(c.expectedField - 1)].row);
    EXPECT_EQ(screen().cursor().column, c.expectedColumn);
    EXPECT_EQ(console.bells() - bellsBefore, c.bells);
  }
}

// Every paste case uses kTwoFives.
struct PasteCase {
  const char* name;
  EditorMode mode;
  std::vector<std::string> before;  // texts of kTwoFives
  int field;                        // cursor before the paste
  int column;
  std::string pasted;               // as the terminal hands it on (line ends already blanks)
  std::vector<std::string> after;
  int expectedField;
  int expectedColumn;
  int bells;
};

// Unlike typing, a paste stays in the current field. "Call Lucy" from column 11 writes "Call" into
// columns 11 to 14, leaves the cursor on 14 and drops the rest with one bell. "a b" from column 12
// ends exactly on the last column and moves on to field 2, as typing would. In a digits-only field
// the paste stops at the first non-digit, so "12 x3" leaves "12", the cursor on column 12 and one
// bell.
TEST_F(FieldEditorTest, APasteIsTypedIntoTheCurrentFieldOnlyWithTheBellWhereItStops) {
  const std::vector<PasteCase> cases{
      {"a paste that fits overwrites and moves on", EditorMode::kA, {"ABCDE", "FGHIJ"}, 1, 11, "xy", {"AxyDE", "FGHIJ"},
       1, 13, 0},
      {"a paste that fills the field exactly moves on as typing does", EditorMode::kA, {"", ""}, 1, 12, "a b",
       {"  a b", "     "}, 2, 10, 0},
      {"the rest of a longer paste is dropped with one bell", EditorMode::kA, {"", "FGHIJ"}, 1, 11, "Call Lucy",
       {" Call", "FGHIJ"}, 1, 14, 1},
      {"a paste on a full field's last column", EditorMode::kA, {"ABCDE", ""}, 1, 14, "xyz", {"ABCDx", "     "}, 1,
       14, 1},
      {"letters that look like commands are text", EditorMode::kA, {"", ""}, 2, 10, "Cy q", {"     ", "Cy q "},
       2, 14, 0},
      {"digits into a digits-only field", EditorMode::kP, {"", ""}, 1, 10, "123", {"123  ", "     "}, 1, 13, 0},
      {"a digits-only field stops at the first other character", EditorMode::kC, {"", ""}, 1, 10, "12 x3",
       {"12   ", "     "}, 1, 12, 1},
      {"a digits-only field takes nothing of a text", EditorMode::kO, {"9", ""}, 1, 10, "Dyson V8", {"9    ", "     "},
       1, 10, 1},
      {"an empty paste changes nothing", EditorMode::kA, {"AB", ""}, 1, 11, "", {"AB   ", "     "}, 1, 11, 0},
  };
  for (const PasteCase& c : cases) {
    SCOPED_TRACE(c.name);
    screen().setColour(platform::kWhite, platform::kBlack);
    screen().clear();
    const int bellsBefore = console.bells();
    fillFields(kTwoFives, c.before);
    FieldEditor editor{c.mode, kTwoFives, c.field, c.column};
    // Hands the whole text over as one paste, not as separate key presses.
    console.paste(c.pasted);
    console.press(platform::kEnter);

    // Letters that would be commands elsewhere, such as "Cy q", must not end the editor; only the
    // queued Enter does.
    EXPECT_EQ(editor.resume(*app), EditorExit::kEnter) << "the paste did not end the form";
    for (std::size_t i = 0; i < c.after.size(); ++i) EXPECT_EQ(shown(kTwoFives[i]), platform::cp437ToUtf8(c.after[i]));
    EXPECT_EQ(editor.currentField, c.expectedField);
    EXPECT_EQ(editor.cursorColumn, c.expectedColumn);
    EXPECT_EQ(console.bells() - bellsBefore, c.bells);
  }
}

// With only mode and fields, editFields starts at field 1, so "abc" lands on row 5, columns 10 to
// 12, in mode A's bright white on blue.
TEST_F(FieldEditorTest, PastedTextTakesTheModeColour) {
  FieldEditor editor{EditorMode::kA, kTwoFives};
  console.paste("abc");
  console.press(platform::kEnter);
  editor.editFields(*app);
  for (int column = 10; column <= 12; ++column)
    EXPECT_EQ(colourAt(screen(), 5, column, kWorkPage), (CellColour{platform::kBrightWhite, platform::kBlue}));
}

// After Esc has returned, the same editor can be called again; "7" typed into the two-cell field
// leaves "7 ".
TEST_F(FieldEditorTest, EnterAndEscReturnToTheCaller) {
  FieldEditor editor{EditorMode::kC, {{8, 12, 13}}};
  console.press(platform::kEscape);
  EXPECT_EQ(editor.editFields(*app), EditorExit::kEscape);
  console.type("7");
  console.press(platform::kEnter);
  EXPECT_EQ(editor.editFields(*app), EditorExit::kEnter);
  EXPECT_EQ(editor.fieldText(*app, 1), "7 ");
  EXPECT_EQ(console.bells(), 0);
}

TEST_F(FieldEditorTest, EntryPointsPlaceTheCursorWithTheModeColourAndAnUnderline) {
  FieldEditor editor{EditorMode::kA, kEntryLine, 3, 40};

  console.press(platform::kEnter);
  editor.editFields(*app);
  EXPECT_EQ(editor.currentField, 1);
  EXPECT_EQ(editor.cursorColumn, 18);
  EXPECT_EQ(screen().cursor().row, 8);
  EXPECT_EQ(screen().cursor().column, 18);
  EXPECT_TRUE(screen().cursor().visible);
  EXPECT_EQ(screen().cursor().firstScanLine, 6);
  EXPECT_EQ(screen().cursor().lastScanLine, 7);
  EXPECT_EQ(screen().currentAttribute(), platform::makeAttribute(platform::kBrightWhite, platform::kBlue));

  editor.currentField = 2;
  editor.cursorColumn = 40;
  console.press(platform::kEnter);
  editor.editField(*app);
  EXPECT_EQ(editor.currentField, 2);
  EXPECT_EQ(editor.cursorColumn, 29);

  editor.currentField = 3;
  editor.cursorColumn = 45;
  console.press(platform::kEnter);
  editor.resume(*app);
  EXPECT_EQ(screen().cursor().column, 45);
}

// The page is not cleared between modes; fillFields repaints both fields white on black each time.
TEST_F(FieldEditorTest, TypedAndShiftedTextTakesTheModeColour) {
  struct Case {
    EditorMode mode;
    CellColour colour;
  };
  // Mode A draws bright white on blue; modes C, P and O draw yellow on black.
  const CellColour whiteOnBlue{platform::kBrightWhite, platform::kBlue};
  const CellColour yellowOnBlack{platform::kYellow, platform::kBlack};
  for (const Case& c : {Case{EditorMode::kA, whiteOnBlue}, Case{EditorMode::kC, yellowOnBlack},
                        Case{EditorMode::kP, yellowOnBlack}, Case{EditorMode::kO, yellowOnBlack}}) {
    // Labels each failure with the mode's numeric value.
    SCOPED_TRACE(static_cast<int>(c.mode));
    fillFields(kTwoFives, {"12345", "67   "});
    FieldEditor editor{c.mode, kTwoFives};
    console.type("9");                      // typed at field 1, column 10
    console.press(ScanCode::kShiftTab);     // to field 2
    console.press(ScanCode::kInsert);       // rewrites " 67" at columns 10 to 12
    console.press(platform::kEnter);
    editor.editFields(*app);
    // Only the cell that was typed takes the mode colour; column 11 was not touched and keeps
    // white on black.
    EXPECT_EQ(colourAt(screen(), 5, 10), c.colour);
    EXPECT_EQ(colourAt(screen(), 5, 11), (CellColour{platform::kWhite, platform::kBlack}));
    EXPECT_EQ(shown(kTwoFives[1]), " 67  ");
    // Ins rewrites columns 10 to 12 of field 2 with the shifted text and the mode colour, while
    // column 13, blank before and after, keeps the fill colour.
    for (int column = 10; column <= 12; ++column) EXPECT_EQ(colourAt(screen(), 6, column), c.colour);
    EXPECT_EQ(colourAt(screen(), 6, 13), (CellColour{platform::kWhite, platform::kBlack}));
  }
}

// F1 opens three help boxes in turn, and any key closes the current one: 'x', Right and Enter are
// used up by the boxes, not by the field. Afterwards the cursor, its visibility and the mode
// colour are back at field 3 column 35, the field text is unchanged and no bell has rung.
TEST_F(FieldEditorTest, F1ShowsThreeHelpBoxesAndComesBackToTheSameFieldAndColumn) {
  fillFields(kEntryLine, {"06/20", "T", "Dentist"});
  FieldEditor editor{EditorMode::kA, kEntryLine, 3, 35};
  console.press(ScanCode::kF1);
  console.press('x');                // closes "Screen Edit Commands"
  console.press(ScanCode::kRight);   // closes "Status Indicators"
  console.press(platform::kEnter);   // closes "Date Format"
  console.press(platform::kEnter);   // leaves the editor
  EXPECT_EQ(editor.resume(*app), EditorExit::kEnter);
  EXPECT_EQ(editor.currentField, 3);
  EXPECT_EQ(editor.cursorColumn, 35);
  EXPECT_EQ(screen().cursor().row, 8);
  EXPECT_EQ(screen().cursor().column, 35);
  EXPECT_TRUE(screen().cursor().visible);
  EXPECT_EQ(screen().currentAttribute(), platform::makeAttribute(platform::kBrightWhite, platform::kBlue));
  EXPECT_EQ(editor.fieldText(*app, 3), "Dentist" + std::string(25, ' '));
  EXPECT_EQ(console.bells(), 0);
}

// With only two keys after F1, the Enter closes the second box instead of the editor. The third
// box then waits for a key the script does not have, so ScriptEnded is thrown and the box's top
// border stays on row 10, columns 25 to 64.
TEST_F(FieldEditorTest, F1WithTwoKeysLeavesTheThirdBoxWaiting) {
  FieldEditor editor{EditorMode::kA, kEntryLine};
  console.press(ScanCode::kF1);
  console.press('x');
  console.press(platform::kEnter);  // closes the second box, not the editor
  EXPECT_THROW(editor.editFields(*app), ScriptEnded);
  EXPECT_EQ(rowText(screen(), 10, 25, 64, kWorkPage), "╔════════  Date Format         ════════╗");
}

// Two rows of 12 three-cell fields; field k of a row spans columns 4k+3 to 4k+5, so k = 1 is 7 to
// 9 and k = 12 is 51 to 53. Each "027" fills a field and the next digit moves on. After field 24
// the cursor wraps to field 1, where "1" overwrites the first digit to give "127" and leaves the
// cursor on column 8.
TEST_F(FieldEditorTest, PrinterCodesFormVisitsAll24FieldsInTableOrder) {
  std::vector<Field> codes;
  for (int row : {12, 15})
    for (int k = 1; k <= 12; ++k) codes.push_back({row, 4 * k + 3, 4 * k + 5});
  FieldEditor editor{EditorMode::kO, codes};
  for (int i = 0; i < 24; ++i) console.type("027");
  console.type("1");  // after field 24 comes field 1
  console.press(platform::kEnter);
  EXPECT_EQ(editor.editFields(*app), EditorExit::kEnter);
  EXPECT_EQ(editor.fieldText(*app, 1), "127");
  for (int field = 2; field <= 24; ++field) EXPECT_EQ(editor.fieldText(*app, field), "027") << field;
  // Field 13 is the first field of row 15, columns 7 to 9.
  EXPECT_EQ(rowText(screen(), 15, 7, 9, kWorkPage), "027");
  EXPECT_EQ(editor.currentField, 1);
  EXPECT_EQ(editor.cursorColumn, 8);
}

}  // namespace
}  // namespace tembrola::editing
