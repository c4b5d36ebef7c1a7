/*
 * Draws the highlight range screen and reads a typed value. When a value is accepted, it is stored
 * as a single byte of the directory's settings record, the directory is saved, and a reload of it
 * is requested. highlightRangeFromText decides the value. highlightSetting reads the record,
 * changes that one character and writes it back, so the other settings stay as stored.
 */
#include "monthprint/highlight_range.h"

#include "directory/directory_records.h"
#include "platform/colour.h"
#include "shell/error_recovery.h"
#include "shell/save_problem.h"
#include "shell/frame.h"
#include "shell/numeric_value.h"
#include "tables/table_engine.h"

namespace tembrola::monthprint {

namespace {
using namespace platform;
using shell::App;
using shell::Step;

constexpr std::size_t kLongestTypedRange = 3;  // more characters than that mean the maximum
constexpr int kHintColumn = 68;
constexpr int kWindowTop = 4;
constexpr int kWindowBottom = 24;
constexpr int kHeadingRow = 4;
constexpr int kRuleRow = 8;
constexpr int kRuleWidth = 79;
constexpr int kCurrentRow = 10;
constexpr int kPromptRow = 11;
constexpr int kTextColumn = 10;
constexpr const char* kExplanation[] = {
    "Sets highlighted notice date range in the Calendar.   Dates in this range will",
    "appear highlighted on the screen.  If set to zero, notification is disabled.",
    "Range: 0 to 255",
};

void drawScreen(App& app) {
  Screen& screen = app.io.screen;
  screen.setWholeScreen();
  screen.setColour(kWhite, kBlack);
  screen.clear();
  shell::drawVersionTitleBar(screen);
  screen.setColour(kCyan, kBlack);
  screen.locate(2, kHintColumn, false);
  screen.write("<Enter>-Exit");
  screen.setTextWindow(kWindowTop, kWindowBottom);

  screen.setColour(kYellow, kBlack);
  screen.locate(kHeadingRow, 1, false);
  screen.write("Set Calendar Highlight Range");
  screen.setColour(kWhite, kBlack);
  int row = kHeadingRow + 1;
  for (const char* line : kExplanation) {
    screen.locate(row++, 1, false);
    screen.write(line);
  }
  screen.setColour(kBrightWhite, kBlack);
  screen.locate(kRuleRow, 1, false);
  screen.write(shell::repeated(shell::frame::kHorizontal, kRuleWidth));
  screen.setColour(kWhite, kBlack);
  screen.locate(kCurrentRow, kTextColumn, false);
  screen.write("Currently set to:");
  screen.writeNumber(app.settings.highlightRange);
  // The cursor is left at the prompt row and text column for the line read that follows.
  screen.locate(kPromptRow, kTextColumn, false);
}
}  // namespace

std::optional<int> highlightRangeFromText(std::string_view typed) {
  if (typed.empty()) return std::nullopt;
  // Four or more characters give 255 without being parsed, so "1000" and "0005" both store 255.
  if (typed.size() > kLongestTypedRange) return kMaxHighlightRange;
  const double value = shell::numericValue(typed);
  // Values above 255 are capped before rounding; "300" gives 255.
  if (value > kMaxHighlightRange) return kMaxHighlightRange;
  const long rounded = shell::roundHalfEven(value);
  // A negative rounded value keeps the stored setting.
  if (rounded < 0) return std::nullopt;
  return static_cast<int>(rounded);
}

Step highlightSetting(App& app) {
  drawScreen(app);
  const std::string typed = platform::readLine(app.io, "Enter Definition: ");
  const std::optional<int> range = highlightRangeFromText(typed);
  // With nothing to store, control goes back to the calendar list and the directory is not
  // touched.
  if (!range) return Step::kListCalendars;

  using directory::directory_layout::kHighlightRange;
  using directory::directory_layout::kSettingsSlot;
  std::string settings = directory::blankRecord();
  app.tables.readSlot(shell::kDirectoryTable, kSettingsSlot, settings);
  // The range from 0 to 255 is stored as the raw value of one character.
  settings[kHighlightRange] = static_cast<char>(*range);
  app.tables.writeSlot(shell::kDirectoryTable, kSettingsSlot, settings);
  // The current file name is set to the padded directory file name before saving, because
  // saveOrAsk is given that name.
  app.currentFileName = App::padded(directory::kDirectoryFileName, shell::kFileNameWidth);
  shell::saveOrAsk(app, shell::kDirectoryTable, app.currentFileName, false);
  return Step::kLoadDirectory;
}

}  // namespace tembrola::monthprint
