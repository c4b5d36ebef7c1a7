// tembrola create TITLE: a new, empty calendar, made as C at the directory makes it (the
// same limit of nine, the same empty table, a file left under its name kept aside), under
// the directory's lock; its display number on standard output, so a set-up can be scripted.
// A folder without a directory gets one first. A title that is empty or blank, or that
// another calendar has (case and trailing blanks ignored), is refused: neither could be named.
#include <ostream>

#include "cli/calendar_lock.h"
#include "cli/commands.h"
#include "cli/data_folder.h"
#include "directory/calendar_list.h"
#include "directory/directory_records.h"
#include "directory/first_run.h"
#include "directory/new_calendar.h"
#include "platform/cp437.h"
#include "platform/device_error.h"
#include "platform/files.h"
#include "shell/app.h"
#include "tables/table_engine.h"

namespace tembrola::cli {

namespace {
constexpr int kDirectoryTable = tables::kDirectoryTable;

std::string padded(std::string_view name) { return shell::App::padded(name, shell::kFileNameWidth); }

// A file under the new calendar's name that no record names is kept as NAME.ORPHAN (or
// NAME.ORPHAN2 and on); the error stream says where it went.
void moveOrphanAside(CommandContext& context, const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return;
  const std::string stem = file.stem().string();
  for (int n = 1;; ++n) {
    const std::string aside = stem + directory::kOrphanExtension + (n == 1 ? "" : std::to_string(n));
    if (platform::renameIfFree(file, context.folder / aside)) {
      context.err << "tembrola: " << file.filename().string() << " kept as " << aside << "\n";
      return;
    }
  }
}

// Makes the calendar's file and its directory record; the new record's slot, or 0 after
// saying why not.
int makeCalendar(CommandContext& context, tables::TableEngine& engine, const std::string& title) {
  const std::string directoryName = padded(directory::kDirectoryFileName);
  if (const int result = engine.load(kDirectoryTable, directoryName); result != 0) {
    context.err << "tembrola: cannot read " << directory::kDirectoryFileName << " (error " << result << ")\n";
    return 0;
  }
  if (engine.clearMarks(kDirectoryTable) >= shell::kMaxCalendars) {
    engine.release(kDirectoryTable);
    context.err << "tembrola: " << directory::kMaxCalendarsMessage << "\n";
    return 0;
  }
  // Two calendars of one title could not both be named: the commands find a title first.
  for (const directory::CalendarListing& calendar : directory::listCalendarRecords(engine, kDirectoryTable)) {
    if (foldedTitle(calendar.title) != foldedTitle(title)) continue;
    engine.release(kDirectoryTable);
    context.err << "tembrola: there is a calendar \"" << titleText(calendar) << "\" already; nothing made\n";
    return 0;
  }
  const auto scratch = context.folder / tables::kNewTableFileName;
  platform::replaceWithEmptyFile(scratch);
  if (const int result = engine.createFile(directory::newCalendarShape()); result != 0) {
    std::error_code ignored;
    std::filesystem::remove(scratch, ignored);
    engine.release(kDirectoryTable);
    context.err << "tembrola: cannot write a new calendar file (error " << result << "); nothing made\n";
    return 0;
  }
  std::string record = directory::blankRecord();
  const int slot = engine.findFreeSlot(kDirectoryTable, record);
  const char digit = static_cast<char>('0' + slot);
  const auto file = context.folder / calendarFileText({slot, digit, ""});
  moveOrphanAside(context, file);
  // A link left by a calendar that had this digit before is not the new calendar's.
  for (const std::string& name : directory::linkFileNames(digit))
    platform::deleteFileIfPresent(context.folder / name);
  platform::renameFile(scratch, file);
  record = std::string(1, digit) + title;
  engine.writeSlot(kDirectoryTable, slot, record);
  if (const int result = engine.save(kDirectoryTable, directoryName); result != 0) {
    context.err << "tembrola: cannot write " << directory::kDirectoryFileName << " (error " << result
                << "); the calendar was not added\n";
    return 0;
  }
  return slot;
}
}  // namespace

int runCreate(CommandContext& context, const Arguments& arguments) {
  if (arguments.size() != 1 || (arguments[0].size() > 1 && arguments[0][0] == '-'))
    return usageError(context, "create takes one title");
  const std::string title = shell::App::padded(platform::utf8ToCp437(arguments[0]), shell::kTitleWidth);
  if (title.find_first_not_of(' ') == std::string::npos) {
    context.err << "tembrola: a calendar needs a title; nothing made\n";
    return kStatusFailed;
  }

  const auto lock = lockDirectoryForCommand(context, "create");
  if (!lock) return kStatusFailed;
  std::string problem;
  if (!directory::ensureDirectoryFile(context.folder, problem)) {
    context.err << "tembrola: " << problem << "\n";
    return kStatusFailed;
  }
  tables::TableEngine engine(context.folder);
  int slot = 0;
  try {
    slot = makeCalendar(context, engine, title);
  } catch (const platform::DeviceError& error) {
    context.err << "tembrola: " << error.what() << " (error " << error.number() << "); nothing made\n";
    return kStatusFailed;
  }
  if (slot == 0) return kStatusFailed;

  // Its display number: its place in the directory's key order.
  if (engine.load(kDirectoryTable, padded(directory::kDirectoryFileName)) == 0) {
    const auto calendars = directory::listCalendarRecords(engine, kDirectoryTable);
    engine.release(kDirectoryTable);
    for (std::size_t n = 0; n < calendars.size(); ++n)
      if (calendars[n].slot == slot) context.out << n + 1 << "\n";
  }
  return kStatusDone;
}

}  // namespace tembrola::cli
