#include "monthprint/printer_setup.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "directory/directory_records.h"
#include "editing/field_editor.h"
#include "monthprint/predefined_printers.h"
#include "monthprint/printer_setup_layout.h"
#include "platform/colour.h"
#include "shell/error_recovery.h"
#include "shell/save_problem.h"
#include "shell/frame.h"
#include "shell/numeric_value.h"
#include "tables/table_engine.h"

namespace tembrola::monthprint {

namespace {
using namespace platform;
using namespace setup_layout;
namespace layout = directory::directory_layout;
using shell::App;
using shell::Step;

constexpr int kLargestCode = 255;  // a code is one byte

void writeAt(Screen& screen, int row, int column, std::string_view text) {
  screen.locate(row, column, false);
  screen.write(text);
}

void drawTitleRows(Screen& screen) {
  screen.setWholeScreen();
  screen.setColour(kWhite, kBlack);
  screen.clear();
  shell::drawVersionTitleBar(screen);
  screen.setColour(kCyan, kBlack);
  writeAt(screen, kTitleBarRow, kExitHintColumn, shell::kExitHint);
}

// The menu from its heading down to the option prompt, in a freshly cleared window.
void drawMenu(Screen& screen) {
  screen.setTextWindow(kWindowTop, kWindowBottom);
  screen.setColour(kWhite, kBlack);
  screen.clear();
  screen.setColour(kYellow, kBlack);
  writeAt(screen, kHeadingRow, 1, kHeading);
  screen.setColour(kWhite, kBlack);
  int row = kAdviceFirstRow;
  for (std::string_view line : kAdvice) writeAt(screen, row++, 1, line);
  screen.setColour(kBrightWhite, kBlack);
  writeAt(screen, kRuleRow, 1, shell::repeated(shell::frame::kHorizontal, kRuleWidth));

  const auto option = [&](int optionRow, char digit, std::string_view name) {
    screen.setColour(kYellow, kBlack);
    writeAt(screen, optionRow, 1, kOptionIndent);
    screen.write(digit);
    screen.setColour(kWhite, kBlack);
    screen.write(kOptionSeparator);
    screen.write(name);
  };
  row = kFirstOptionRow;
  for (const PredefinedPrinter& printer : kPredefinedPrinters) option(row++, printer.option, printer.name);
  option(row, kTypedCodesOption, kTypedCodesName);

  screen.setColour(kYellow, kBlack);
  writeAt(screen, kOptionPromptRow, 1, kOptionPrompt);
}

// Writes slot 11 and saves the directory; the directory is then loaded again.
Step saveSettings(App& app, const std::string& record) {
  app.tables.writeSlot(shell::kDirectoryTable, layout::kSettingsSlot, record);
  app.currentFileName = App::padded(directory::kDirectoryFileName, shell::kFileNameWidth);
  shell::saveOrAsk(app, shell::kDirectoryTable, app.currentFileName, false);
  return Step::kLoadDirectory;
}

// "0" followed by the code's decimal text with its sign blank, last three characters:
// 100 to 255 as three digits, 10 to 99 as a blank and two digits, 1 to 9 as "0", a blank
// and the digit.
std::string codeFieldText(unsigned char code) {
  const std::string text = "0 " + std::to_string(code);
  return text.substr(text.size() - kFieldWidth);
}

editing::FieldEditor codeFieldsEditor() {
  editing::FieldEditor editor;
  editor.mode = editing::EditorMode::kO;
  for (int k = 1; k <= kCodeFields; ++k) editor.fields.push_back({fieldRow(k), fieldFirstColumn(k), fieldLastColumn(k)});
  return editor;
}

void drawCodeEntry(App& app, char storedOption) {
  Screen& screen = app.io.screen;
  screen.setColour(kWhite, kBlack);
  screen.clear();
  screen.setColour(kYellow, kBlack);
  writeAt(screen, kLastOptionRow, 1, kLastOptionLabel);
  screen.write(storedOption);
  writeAt(screen, kCodesHeadingRow, 1, kCodesHeading);

  screen.setColour(kBrightWhite, kBlack);
  std::string decimalRow(kDecimalLabel);
  decimalRow += shell::frame::kVertical;
  for (int i = 0; i < kFieldsPerRow; ++i) decimalRow += std::string(kFieldWidth, ' ') + shell::frame::kVertical;
  for (int row : kDecimalRows) {
    writeAt(screen, row, 1, decimalRow);
    writeAt(screen, row + 1, 1, kCharacterLabel);
  }

  screen.setColour(kCyan, kBlack);
  for (int k = 1; k <= kCodeFields; ++k) writeAt(screen, fieldRow(k), fieldFirstColumn(k), kEmptyField);

  // The character itself stands below the field's last digit; codes below 32 show as their
  // screen glyphs.
  screen.setColour(kWhite, kBlack);
  const std::string& codes = app.settings.printerCodes;
  for (int k = 1; k <= kCodeFields && k <= static_cast<int>(codes.size()); ++k) {
    const auto code = static_cast<unsigned char>(codes[static_cast<std::size_t>(k - 1)]);
    writeAt(screen, fieldRow(k), fieldFirstColumn(k), codeFieldText(code));
    writeAt(screen, fieldRow(k) + 1, fieldLastColumn(k), std::string(1, static_cast<char>(code)));
  }
}

// The typed codes up to the first field whose value is 0; nothing when a field holds a
// value that is not a byte (the editor then stands on that field).
std::optional<std::string> typedCodes(App& app, editing::FieldEditor& editor) {
  std::string codes;
  for (int k = 1; k <= kCodeFields; ++k) {
    const long value = shell::integerValue(editor.fieldText(app, k));
    if (value == 0) break;
    if (value < 0 || value > kLargestCode) {
      editor.currentField = k;
      return std::nullopt;
    }
    codes.push_back(static_cast<char>(value));
  }
  return codes;
}

// Code entry: Enter saves the typed codes, Esc goes back to the menu (nothing).
std::optional<Step> enterCodes(App& app, const std::string& stored) {
  drawCodeEntry(app, stored[layout::kPrinterOption]);
  editing::FieldEditor editor = codeFieldsEditor();
  editing::EditorExit exit = editor.editFields(app);
  for (;;) {
    if (exit == editing::EditorExit::kEscape) return std::nullopt;
    if (const auto codes = typedCodes(app, editor))
      return saveSettings(app, settingsRecord(kTypedCodesOption, *codes, stored[layout::kHighlightRange]));
    app.io.bell();
    exit = editor.editField(app);
  }
}
}  // namespace

std::string settingsRecord(char option, std::string_view codes, char highlightRange) {
  std::string record = directory::blankRecord();
  record[layout::kPrinterOption] = option;
  record.replace(layout::kPrinterCodes, std::min(codes.size(), layout::kPrinterCodesWidth),
                 codes.substr(0, layout::kPrinterCodesWidth));
  record[layout::kHighlightRange] = highlightRange;
  return record;
}

Step printerSetup(App& app) {
  Screen& screen = app.io.screen;
  std::string stored = directory::blankRecord();
  app.tables.readSlot(shell::kDirectoryTable, layout::kSettingsSlot, stored);
  const char highlightRange = stored[layout::kHighlightRange];

  drawTitleRows(screen);
  for (;;) {
    drawMenu(screen);
    screen.showCursor(true);
    const Key key = app.io.waitKey();
    screen.showCursor(false);
    if (key.is(kEscape)) return Step::kListCalendars;
    if (!key.isExtended()) {
      const char option = static_cast<char>(key.code);
      if (const PredefinedPrinter* printer = predefinedPrinter(option))
        return saveSettings(app, settingsRecord(option, printer->codes, highlightRange));
      if (option == kTypedCodesOption) {
        if (const auto next = enterCodes(app, stored)) return *next;
        continue;
      }
    }
    app.io.bell();
  }
}

}  // namespace tembrola::monthprint
