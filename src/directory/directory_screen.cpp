/*
 * Builds the directory screen in two layers: drawDirectoryTemplate draws the frame and menus on
 * page 3, and each showing copies that page onto working page 2. loadDirectory stamps and loads
 * the directory table and reads the settings record. listCalendars must follow it, since it walks
 * the loaded table to write the list and to fill the display-number map and count that the prompt
 * relies on. directoryChangedOnDisk compares the saved stamp with the file, and relistDirectory
 * runs load and list again in that order.
 */
#include "directory/directory_screen.h"

#include "directory/calendar_list.h"
#include "directory/directory_records.h"
#include "platform/colour.h"
#include "platform/file_stamp.h"
#include "shell/dates.h"
#include "shell/error_recovery.h"
#include "shell/frame.h"
#include "tables/table_engine.h"

namespace tembrola::directory {

namespace {
using namespace platform;
using shell::App;
using shell::Step;

// Page 3 keeps the finished template. Page 2 is the one shown and written on, and it is refilled
// from page 3 whenever the list is redrawn.
constexpr int kTemplatePage = 3;
constexpr int kWorkPage = 2;

// Template texts and places.
constexpr int kCalendarHintColumn = 47;
constexpr int kExitHintColumn = 70;
constexpr int kHeadingRow = 4;
constexpr int kHeadingColumn = 35;
constexpr int kBoxTop = 5;
constexpr int kBoxBottom = 15;
constexpr int kBoxLeft = 23;
constexpr int kBoxRight = 55;
constexpr int kRuleRow = 16;
constexpr int kCommandsColumn = 1;
constexpr int kSetupColumn = 60;
constexpr int kMenuFirstRow = 6;
constexpr const char* kCommandLines[] = {"  COMMANDS",       "C-Create Calendar", "D-Delete Calendar",
                                         "M-Merge Calendars", "T-Title Change",    "X-Exit"};
constexpr const char* kSetupLines[] = {"  SETUP", "P-Printer Setup", "S-Set Highlight"};

void writeAt(Screen& screen, int row, int column, std::string_view text) {
  screen.locate(row, column, false);
  screen.write(text);
}
}  // namespace

void drawDirectoryTemplate(App& app) {
  Screen& screen = app.io.screen;
  screen.selectPages(kTemplatePage, kWorkPage);
  screen.setWholeScreen();
  screen.setColour(kWhite, kBlack);
  screen.clear();
  screen.locate(1, 1, false);

  shell::drawVersionTitleBar(screen);
  screen.setColour(kCyan, kBlack);
  writeAt(screen, 2, kCalendarHintColumn, "f2-Calendar");
  writeAt(screen, 2, kExitHintColumn, shell::kExitHint);

  screen.setColour(kBrightWhite, kBlack);
  writeAt(screen, kHeadingRow, kHeadingColumn, "Calendars");

  // Columns between the corners: 55 - 23 - 1 = 31, so the box spans columns 23 to 55.
  const int inner = kBoxRight - kBoxLeft - 1;
  screen.setColour(kBrightWhite, kBlue);
  writeAt(screen, kBoxTop, kBoxLeft, shell::frame::kTopLeft + shell::repeated(shell::frame::kHorizontal, inner) +
                                         shell::frame::kTopRight);
  // Rows 6 to 14 inside the box hold the list, with display number 1 on row 6.
  for (int row = kBoxTop + 1; row < kBoxBottom; ++row)
    writeAt(screen, row, kBoxLeft, shell::frame::kVertical + shell::repeated(' ', inner) + shell::frame::kVertical);
  writeAt(screen, kBoxBottom, kBoxLeft, shell::frame::kBottomLeft + shell::repeated(shell::frame::kHorizontal, inner) +
                                            shell::frame::kBottomRight);

  screen.setColour(kBrightWhite, kBlack);
  writeAt(screen, kRuleRow, 1, shell::repeated(shell::frame::kHorizontal, kColumns));

  screen.setColour(kCyan, kBlack);
  int row = kMenuFirstRow;
  for (const char* line : kCommandLines) writeAt(screen, row++, kCommandsColumn, line);
  row = kMenuFirstRow;
  for (const char* line : kSetupLines) writeAt(screen, row++, kSetupColumn, line);
  screen.setColour(kWhite, kBlack);
}

Step showDirectory(App& app) {
  Screen& screen = app.io.screen;
  screen.copyPage(kTemplatePage, kWorkPage);
  screen.selectPages(kWorkPage, kWorkPage);
  return Step::kLoadDirectory;
}

Step loadDirectory(App& app) {
  app.directoryLock.reset();  // whatever changed it has saved it
  app.currentFileName = App::padded(kDirectoryFileName, shell::kFileNameWidth);
  // Taken before the file is read: a change that lands meanwhile is seen as one later.
  app.directory.stamp = platform::fileStamp(app.io.file(kDirectoryFileName));
  const int result = app.tables.load(shell::kDirectoryTable, app.currentFileName);
  if (result != 0) shell::exitError(app, result);

  std::string settings = blankRecord();
  app.tables.readSlot(shell::kDirectoryTable, directory_layout::kSettingsSlot, settings);
  app.settings.printerCodes = printerCodesOf(settings);
  app.settings.highlightRange = highlightRangeOf(settings);
  // The end key comes from today's year byte, month and day, together with the highlight range
  // read just above.
  app.settings.highlightEndKey =
      shell::highlightEndKey(app.today.yearByte, app.today.month, app.today.day, app.settings.highlightRange);
  return Step::kListCalendars;
}

Step listCalendars(App& app) {
  Screen& screen = app.io.screen;
  // Copying the template first wipes the previous list, so the line of a deleted calendar does not
  // stay on screen.
  screen.copyPage(kTemplatePage, kWorkPage);
  screen.selectPages(kWorkPage, kWorkPage);
  screen.setWholeScreen();
  screen.setColour(kBrightWhite, kBlue);

  int counter = 0;
  for (const CalendarListing& calendar : listCalendarRecords(app.tables, shell::kDirectoryTable)) {
    ++counter;
    // The counter starts at 1, so this loop never sets element 0 of slotOf.
    app.directory.slotOf[static_cast<std::size_t>(counter)] = calendar.slot;
    screen.locate(directory_screen::kListFirstRow - 1 + counter, directory_screen::kListColumn, false);
    // Only the last digit is written. With at most nine calendars that is the whole number, e.g.
    // 3, written on row 8.
    screen.write(std::to_string(counter).back());
    screen.write("-");
    screen.write(calendar.title);
  }
  // The count bounds the display numbers the prompt accepts.
  app.directory.count = counter;
  screen.setTextWindow(directory_screen::kPromptTop, directory_screen::kPromptBottom);
  return Step::kDirectoryPrompt;
}

bool directoryChangedOnDisk(const App& app) {
  return platform::fileStamp(app.io.file(kDirectoryFileName)) != app.directory.stamp;
}

void relistDirectory(App& app) {
  app.tables.release(shell::kDirectoryTable);  // unchanged since it was loaded: nothing to save
  loadDirectory(app);
  listCalendars(app);
  // listCalendars leaves the colour at bright white on blue, but the prompt writes in white on
  // black.
  app.io.screen.setColour(kWhite, kBlack);
}

}  // namespace tembrola::directory
