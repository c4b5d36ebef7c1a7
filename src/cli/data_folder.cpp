/*
 * Opens a data folder for the commands and turns a command's CAL argument into one calendar.
 * open() reads the directory table once, keeps its calendar listings and the printer codes of its
 * settings record, then releases the table without writing it. After find() picks a calendar,
 * load, entries and then save or release work the calendar table of the same engine.
 * openOneCalendar builds on openFolderWithCalendars, and openCalendarToChange adds the calendar's
 * lock; each says its problem on the context's error stream and leaves the exit status to return.
 */
#include "cli/data_folder.h"

#include <cctype>

#include "cli/calendar_lock.h"
#include "cli/commands.h"
#include "directory/directory_records.h"
#include "exchange/event_text.h"
#include "platform/cp437.h"
#include "shell/app.h"
#include "tables/table_file.h"

namespace tembrola::cli {

namespace {
constexpr int kCalendarTable = tables::kCalendarTable;
constexpr int kDirectoryTable = tables::kDirectoryTable;

// Only a single digit 1 to 9 counts; "0", "10" or "01" are looked for as titles instead.
bool isDisplayNumber(std::string_view cal) { return cal.size() == 1 && cal[0] >= '1' && cal[0] <= '9'; }
}  // namespace

std::string foldedTitle(std::string_view cp437) {
  std::string text(cp437);
  // For an all-blank text find_last_not_of gives npos, npos + 1 wraps to 0, and the whole text is
  // erased, leaving an empty string.
  text.erase(text.find_last_not_of(' ') + 1);
  // The cast to unsigned char keeps code page 437 bytes above 127 from reaching toupper as
  // negative values.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string unknownCalendarProblem(const DataFolder& folder, std::string_view cal) {
  std::string problem = "no calendar \"" + std::string(cal) + "\"; ";
  if (folder.calendars().empty()) return problem + "there are none yet (tembrola create TITLE makes one)";
  problem += "the calendars are";
  // The numbers are index + 1, the same display numbers find() accepts, e.g. "no calendar "x"; the
  // calendars are 1 Work, 2 Home".
  for (std::size_t n = 0; n < folder.calendars().size(); ++n)
    problem += (n == 0 ? " " : ", ") + std::to_string(n + 1) + " " + titleText(folder.calendars()[n]);
  return problem;
}

std::unique_ptr<DataFolder> DataFolder::open(const std::filesystem::path& folder, std::string& problem) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    problem = "no folder " + folder.string();
    return nullptr;
  }
  auto opened = std::make_unique<DataFolder>(Opening{}, folder);
  // A folder without the directory file is no failure: it opens with hasDirectory false, no
  // calendars and empty printer codes, and `problem` is left untouched.
  if (!std::filesystem::exists(folder / directory::kDirectoryFileName, error)) return opened;

  const std::string name = shell::App::padded(directory::kDirectoryFileName, shell::kFileNameWidth);
  if (const int result = opened->engine_.load(kDirectoryTable, name); result != 0) {
    problem = std::string("cannot read ") + directory::kDirectoryFileName + " (error " + std::to_string(result) + ")";
    return nullptr;
  }
  opened->hasDirectory_ = true;
  opened->calendars_ = directory::listCalendarRecords(opened->engine_, kDirectoryTable);
  std::string settings = directory::blankRecord();
  // The settings record sits at a fixed slot of the directory table; its printer codes are copied
  // out so the table can be released at once.
  opened->engine_.readSlot(kDirectoryTable, directory::directory_layout::kSettingsSlot, settings);
  opened->printerCodes_ = directory::printerCodesOf(settings);
  opened->engine_.release(kDirectoryTable);  // read only: never written
  return opened;
}

const directory::CalendarListing* DataFolder::find(std::string_view cal) const {
  if (isDisplayNumber(cal)) {
    const auto number = static_cast<std::size_t>(cal[0] - '0');
    // A digit beyond the count falls through to the title search, e.g. "7" with three calendars
    // looks for a calendar titled "7".
    if (number <= calendars_.size()) return &calendars_[number - 1];
  }
  const std::string wanted = foldedTitle(platform::utf8ToCp437(cal));
  // An empty or all-blank CAL folds to nothing and matches no calendar, not even one whose title
  // is blank.
  if (wanted.empty()) return nullptr;
  for (const directory::CalendarListing& calendar : calendars_)
    if (foldedTitle(calendar.title) == wanted) return &calendar;
  return nullptr;
}

int DataFolder::load(const directory::CalendarListing& calendar, int& result) {
  // On a failed load the count is 0 and only `result` tells failure apart from an empty calendar,
  // so callers check `result`.
  result = engine_.load(kCalendarTable, directory::calendarFileName(calendar.digit));
  if (result != 0) return 0;
  return engine_.clearMarks(kCalendarTable);
}

std::vector<shell::EntryRecord> DataFolder::entries(int count) {
  std::vector<shell::EntryRecord> records(static_cast<std::size_t>(count));
  // Slots count from 1; slot N fills records[N - 1]. COUNT must be the count load() gave for the
  // table now loaded.
  for (int slot = 1; slot <= count; ++slot)
    engine_.readSlot(kCalendarTable, slot, records[static_cast<std::size_t>(slot - 1)].whole());
  return records;
}

void DataFolder::release() { engine_.release(kCalendarTable); }

int DataFolder::save(const directory::CalendarListing& calendar) {
  return engine_.save(kCalendarTable, directory::calendarFileName(calendar.digit));
}

std::string titleText(const directory::CalendarListing& calendar) { return exchange::entryTextToUtf8(calendar.title); }

std::string calendarFileText(const directory::CalendarListing& calendar) {
  std::string name = directory::calendarFileName(calendar.digit);
  // The file name comes padded with blanks; they are cut so it can serve in messages and as a
  // path.
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

std::unique_ptr<DataFolder> openFolderWithCalendars(CommandContext& context) {
  std::string problem;
  auto folder = DataFolder::open(context.folder, problem);
  if (!folder) {
    context.err << "tembrola: " << problem << "\n";
    return nullptr;
  }
  // Unlike open(), which accepts a folder without a directory, the commands that need calendars
  // refuse it here.
  if (!folder->hasDirectory()) {
    context.err << "tembrola: no calendars here (" << context.folder.string() << ")\n";
    return nullptr;
  }
  return folder;
}

std::optional<OneCalendar> openOneCalendar(CommandContext& context, const std::string& cal, int& status) {
  OneCalendar opened{openFolderWithCalendars(context), nullptr, std::nullopt};
  // Set before anything can fail, so every early return reports failure unless usageError replaces
  // it.
  status = kStatusFailed;
  if (!opened.folder) return std::nullopt;
  opened.calendar = opened.folder->find(cal);
  if (opened.calendar == nullptr) {
    // A CAL that names nothing is a usage error, and the message lists the calendars there are.
    status = usageError(context, unknownCalendarProblem(*opened.folder, cal));
    return std::nullopt;
  }
  return opened;
}

std::optional<OneCalendar> openCalendarToChange(CommandContext& context, const std::string& cal,
                                                std::string_view command, int& status) {
  auto opened = openOneCalendar(context, cal, status);
  if (!opened) return std::nullopt;
  // The lock is taken only once CAL is found; when it cannot be had, the folder opened here is
  // dropped with the returned nothing.
  opened->lock = lockCalendarForCommand(context, *opened->calendar, command);
  if (!opened->lock) {
    status = kStatusFailed;
    return std::nullopt;
  }
  return opened;
}

}  // namespace tembrola::cli
