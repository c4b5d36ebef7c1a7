// The directory commands that change the calendar list: open, create, delete, retitle.
#include "directory/directory_prompt.h"
#include "directory/directory_records.h"
#include "directory/folder_locks.h"
#include "directory/new_calendar.h"
#include "platform/colour.h"
#include "platform/files.h"
#include "shell/error_recovery.h"
#include "shell/save_problem.h"
#include "shell/key_routines.h"
#include "tables/table_engine.h"
#include "tables/table_file.h"
#include "tables/table_image.h"

namespace tembrola::directory {

namespace {
using namespace platform;
using shell::App;
using shell::Step;

// Where "C" leads from a create that could not write its file.
constexpr std::string_view kBackToDirectory = "Cancel";

std::string directoryFileName() { return App::padded(kDirectoryFileName, shell::kFileNameWidth); }

// Saves the changed directory. A failed save offers no way back, since the list on screen
// would no longer match the file: the user retries or gives up through the exit-error line.
Step saveDirectoryAndReload(App& app) {
  app.currentFileName = directoryFileName();
  shell::saveOrAsk(app, shell::kDirectoryTable, app.currentFileName, false);
  return Step::kLoadDirectory;
}

std::string readTitle(App& app, std::string_view label) {
  Screen& screen = app.io.screen;
  screen.setColour(kYellow, kBlack);
  screen.write(label);
  screen.setColour(kBrightWhite, kBlack);
  std::string title = platform::readLine(app.io, " ");
  screen.setColour(kWhite, kBlack);
  return App::padded(title, shell::kTitleWidth);
}

// Asks for a display number; nothing when the user pressed Esc or after a message.
struct NumberAnswer {
  bool escaped = false;
  bool valid = false;
  int number = 0;
};

NumberAnswer askCalendarNumber(App& app, std::string_view prompt) {
  Screen& screen = app.io.screen;
  screen.clear();
  screen.write(prompt);
  NumberAnswer answer;
  const Key key = readNumberKey(app, answer.number);
  answer.escaped = key.is(kEscape);
  answer.valid = answer.number >= 1 && answer.number <= app.directory.count;
  return answer;
}

std::string readCalendarRecord(App& app, int displayNumber, int& slot) {
  slot = app.directory.slotOf[static_cast<std::size_t>(displayNumber)];
  std::string record = blankRecord();
  app.tables.readSlot(shell::kDirectoryTable, slot, record);
  return record;
}

std::string titleOf(const std::string& record) {
  return record.substr(directory_layout::kTitle, directory_layout::kTitleWidth);
}

// Asks for a display number and reads that calendar's record; a step when the command ends
// here (Esc, or a number that lists no calendar).
std::optional<Step> chooseCalendar(App& app, std::string_view prompt, int& slot, std::string& record) {
  const NumberAnswer answer = askCalendarNumber(app, prompt);
  if (answer.escaped) return Step::kDirectoryPrompt;
  if (!answer.valid) return showMessage(app, "Invalid Calendar Number");
  record = readCalendarRecord(app, answer.number, slot);
  app.io.screen.endLine();
  return std::nullopt;
}

// A file under the name a new calendar takes, which no directory record names (left by a
// create that never finished, or by a lost directory), is kept under a name of its own
// that says what it is: NAME.ORPHAN, or NAME.ORPHAN2 and on when that is taken. The message
// area says where it went.
void moveOrphanAside(App& app, const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return;
  const std::string stem = file.stem().string();
  std::string aside;
  for (int n = 1;; ++n) {
    aside = stem + kOrphanExtension + (n == 1 ? "" : std::to_string(n));
    if (shell::guarded(app, [&] { return platform::renameIfFree(file, app.io.file(aside)); })) break;
  }
  Screen& screen = app.io.screen;
  screen.setColour(kBlinkingYellow, kBlack);
  screen.write(file.filename().string() + " kept as " + aside);
  screen.endLine();
  screen.setColour(kWhite, kBlack);
}

// Writes the new, empty calendar table into the scratch file. A calendar file that could
// not be written would only fail later, when first opened: the problem is told now, before
// the directory refers to it, with the choices of a failed save (make room and retry, back
// to the directory, give up). Going back or giving up removes the scratch file, which holds
// nothing of the user's. False when the user went back.
bool writeEmptyCalendar(App& app, const std::filesystem::path& scratch) {
  const tables::TableShape shape = newCalendarShape();
  for (;;) {
    const int result = app.tables.createFile(shape);
    if (result == 0) return true;
    const shell::SaveChoice choice =
        shell::askAfterFailedSave(app, app.currentFileName, app.tables.lastSaveCause(), kBackToDirectory);
    if (choice == shell::SaveChoice::kRetry) continue;
    std::error_code ignored;
    std::filesystem::remove(scratch, ignored);
    if (choice == shell::SaveChoice::kGiveUp) shell::exitError(app, result);
    return false;
  }
}

// A yellow label followed by a title in bright white.
void writeLabelledTitle(Screen& screen, std::string_view label, const std::string& record) {
  screen.setColour(kYellow, kBlack);
  screen.write(label);
  screen.setColour(kBrightWhite, kBlack);
  screen.write(titleOf(record));
}
}  // namespace

Step openCalendar(App& app, int displayNumber) {
  int slot = 0;
  const std::string record = readCalendarRecord(app, displayNumber, slot);
  // Held until the calendar is saved and left: a sync or an import waits for it.
  std::string heldBy, problem;
  app.calendarLock =
      takeCalendarLock(app.io.dataFolder, record[directory_layout::kCalendarDigit], kProgramHolder, heldBy, problem);
  if (!app.calendarLock) {
    app.io.screen.endLine();
    return showMessage(app, heldBy.empty() ? problem : "Calendar " + heldBy + " - try again");
  }
  app.tables.save(shell::kDirectoryTable, app.currentFileName);  // unchanged: only released
  app.currentFileName = calendarFileName(record[directory_layout::kCalendarDigit]);
  app.calendarTitle = titleOf(record);
  app.io.screen.setWholeScreen();

  const int result = app.tables.load(shell::kCalendarTable, app.currentFileName);
  if (result != 0) shell::exitError(app, result);
  app.calendarOpen = true;
  app.entries.setEntryCount(app.tables.clearMarks(shell::kCalendarTable));
  app.entries.barRow = shell::EntriesScreenState::kFirstListRow;
  app.entries.firstShownSlot = 1;
  return Step::kEntriesFromTop;
}

Step createCalendar(App& app) {
  Screen& screen = app.io.screen;
  screen.clear();
  if (app.tables.clearMarks(shell::kDirectoryTable) >= shell::kMaxCalendars)
    return showMessage(app, kMaxCalendarsMessage);

  app.currentFileName = App::padded(tables::kNewTableFileName, shell::kFileNameWidth);
  const auto scratch = app.io.file(tables::kNewTableFileName);
  // A scratch file left by a create that never finished holds nothing of the user's.
  shell::guarded(app, [&] { platform::replaceWithEmptyFile(scratch); });
  if (!writeEmptyCalendar(app, scratch)) return Step::kDirectoryPrompt;

  std::string record = blankRecord();
  const int slot = app.tables.findFreeSlot(shell::kDirectoryTable, record);
  const char digit = static_cast<char>('0' + slot);
  app.currentFileName = calendarFileName(digit);
  moveOrphanAside(app, app.io.file(app.currentFileName));
  // A link left by a calendar that had this digit before is not the new calendar's.
  for (const std::string& name : linkFileNames(digit))
    shell::guarded(app, [&] { platform::deleteFileIfPresent(app.io.file(name)); });
  shell::guarded(app, [&] { platform::renameFile(scratch, app.io.file(app.currentFileName)); });

  const std::string title = readTitle(app, "Enter Title:");
  record = std::string(1, digit) + title;
  app.tables.writeSlot(shell::kDirectoryTable, slot, record);
  return saveDirectoryAndReload(app);
}

Step deleteCalendar(App& app) {
  Screen& screen = app.io.screen;
  int slot = 0;
  std::string record;
  if (const auto ended = chooseCalendar(app, "Enter Calendar Number to be Deleled: ", slot, record)) return *ended;
  writeLabelledTitle(screen, "Delete: ", record);
  screen.setColour(kYellow, kBlack);
  screen.write("  (y/N)");
  screen.endLine();
  screen.setColour(kWhite, kBlack);
  if (!shell::isYes(app.io.waitKey())) return Step::kDirectoryPrompt;
  // Not while a command (sync, import) is changing it: it would write it back.
  std::string heldBy, problem;
  const auto held =
      takeCalendarLock(app.io.dataFolder, record[directory_layout::kCalendarDigit], kProgramHolder, heldBy, problem);
  if (!held) return showMessage(app, heldBy.empty() ? problem : "Calendar " + heldBy + " - try again");

  app.currentFileName = calendarFileName(record[directory_layout::kCalendarDigit]);
  shell::guarded(app, [&] { platform::deleteFile(app.io.file(app.currentFileName)); });
  // Its link to a server goes with it.
  for (const std::string& name : linkFileNames(record[directory_layout::kCalendarDigit]))
    shell::guarded(app, [&] { platform::deleteFileIfPresent(app.io.file(name)); });
  app.tables.deleteSlot(shell::kDirectoryTable, slot);
  return saveDirectoryAndReload(app);
}

Step changeTitle(App& app) {
  int slot = 0;
  std::string old;
  if (const auto ended = chooseCalendar(app, "Enter Calendar Number to be Changed: ", slot, old)) return *ended;
  writeLabelledTitle(app.io.screen, "Old Title: ", old);
  app.io.screen.endLine();
  const std::string title = readTitle(app, "Enter New:");
  std::string record = old.substr(0, 1) + title;
  app.tables.writeSlot(shell::kDirectoryTable, slot, record);
  return saveDirectoryAndReload(app);
}

}  // namespace tembrola::directory
