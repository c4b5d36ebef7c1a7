/*
 * Shows the print dialog on the work page, takes the starting month, year and month count through
 * the field editor, and hands a valid request to printMonths. Each round of printDialog redraws
 * the dialog with its presets (today's month and year, one month) and builds a fresh editor. Esc
 * leaves without printing. A year or month out of range starts another round, dropping what was
 * typed. A valid request prints once and leaves.
 */
#include "monthprint/print_dialog.h"

#include <optional>
#include <string>

#include "editing/field_editor.h"
#include "editing/save_area.h"
#include "monthprint/printing.h"
#include "platform/colour.h"
#include "shell/dates.h"
#include "shell/frame.h"
#include "shell/numeric_value.h"

namespace tembrola::monthprint {

namespace {
using namespace platform;
using shell::App;
using shell::Step;

namespace dialog_layout {
constexpr int kTitleRow = 2;
constexpr int kTitleColumn = shell::title_bar::kTitleColumn;  // after two blanks
struct Hint {
  int column;
  std::string_view text;
};
constexpr Hint kHints[] = {{38, "f1-Help"}, {47, "f2-Calendar"}, {70, shell::kExitHint}};
constexpr int kWindowTop = 4;
constexpr int kWindowBottom = 24;
constexpr int kInstructionRow = 5;
constexpr std::string_view kInstruction = "Enter the Starting Month & Year and Number of months to be printed.";
constexpr int kMonthRow = 7;
constexpr int kYearRow = 8;
constexpr int kCountRow = 9;
constexpr int kFieldColumn = 11;
constexpr std::string_view kLabels[] = {"   Month:", "    Year:", "# Months:"};
constexpr std::string_view kMonthsPreset = "01";
}  // namespace dialog_layout

// Inclusive bounds checked by typedRequest: 1980 and 2100 print, while 1979 or 2101 send the user
// back to a fresh dialog.
constexpr int kFirstYear = 1980;
constexpr int kLastYear = 2100;

// The three fields in the order the editor visits them.
enum DialogField { kMonthField = 1, kYearField, kCountField };

void writeAt(Screen& screen, int row, int column, std::string_view text) {
  screen.locate(row, column, false);
  screen.write(text);
}

void drawDialog(App& app) {
  using namespace dialog_layout;
  Screen& screen = app.io.screen;
  screen.selectPages(editing::kWorkPage, editing::kWorkPage);
  screen.setWholeScreen();
  screen.setColour(kWhite, kBlack);
  screen.clear();
  shell::drawTitleBarFrame(screen);
  screen.setColour(kBrightWhite, kRed);
  writeAt(screen, kTitleRow, kTitleColumn, app.calendarTitle);
  screen.setColour(kCyan, kBlack);
  for (const Hint& hint : kHints) writeAt(screen, kTitleRow, hint.column, hint.text);

  // The window narrowed to rows 4 to 24 here stays in force until printDialog sets the whole
  // screen again before returning.
  screen.setTextWindow(kWindowTop, kWindowBottom);
  screen.setColour(kWhite, kBlack);
  writeAt(screen, kInstructionRow, 1, kInstruction);
  screen.setColour(kBrightWhite, kBlack);
  int row = kMonthRow;
  for (std::string_view label : kLabels) writeAt(screen, row++, 1, label);

  screen.setColour(kWhite, kBlack);
  // The presets written here are what the editor starts from, so Enter without typing prints one
  // month from today's month.
  writeAt(screen, kMonthRow, kFieldColumn, shell::twoDigits(app.today.month));
  writeAt(screen, kYearRow, kFieldColumn, std::to_string(app.today.year));
  writeAt(screen, kCountRow, kFieldColumn, kMonthsPreset);
}

editing::FieldEditor dialogEditor() {
  using namespace dialog_layout;
  editing::FieldEditor editor;
  editor.mode = editing::EditorMode::kP;
  // Each field is row, first column, last column. Month and count get two columns (11 to 12) and
  // the year four (11 to 14), so at most 99 months can be typed.
  editor.fields = {{kMonthRow, kFieldColumn, kFieldColumn + 1},
                   {kYearRow, kFieldColumn, kFieldColumn + 3},
                   {kCountRow, kFieldColumn, kFieldColumn + 1}};
  return editor;
}

// The request as typed, or nothing when the year or the month cannot be printed.
std::optional<PrintRequest> typedRequest(const App& app, const editing::FieldEditor& editor) {
  // integerValue's result is narrowed to int. Only year and month are checked; the count goes
  // through as typed, and 0 makes runPrint compose nothing.
  const auto value = [&](DialogField field) { return static_cast<int>(shell::integerValue(editor.fieldText(app, field))); };
  const int year = value(kYearField);
  // Failing either check yields nothing, and printDialog then redraws the dialog from scratch
  // rather than returning to the faulty field.
  if (year < kFirstYear || year > kLastYear) return std::nullopt;
  const int month = value(kMonthField);
  if (month < 1 || month > shell::kMonthsPerYear) return std::nullopt;
  return PrintRequest{month, year, value(kCountField)};
}
}  // namespace

Step printDialog(App& app) {
  for (;;) {
    drawDialog(app);
    editing::FieldEditor editor = dialogEditor();
    // Esc leaves at once; no request is read and nothing is printed.
    if (editor.editFields(app) == editing::EditorExit::kEscape) break;
    if (const auto request = typedRequest(app, editor)) {
      printMonths(app, *request);
      break;
    }
  }
  // Undoes the text window that drawDialog narrowed, on both the Esc and the printed path.
  app.io.screen.setWholeScreen();
  return Step::kEntriesFromTop;
}

}  // namespace tembrola::monthprint
