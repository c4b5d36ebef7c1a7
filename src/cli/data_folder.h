// A data folder as the commands use it: the table engine and the calendars of the
// directory numbered as the directory screen numbers them. It holds no lock: files are
// replaced whole, so a reader always sees a whole saved file, and a command that changes a
// calendar takes that calendar's lock (calendar_lock.h). A folder without TEMBROLA.DIR has
// no calendars; only create makes one.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_context.h"
#include "directory/calendar_list.h"
#include "platform/lock_file.h"
#include "shell/entry_record.h"
#include "tables/table_engine.h"

namespace tembrola::cli {

class DataFolder {
 public:
  // Reads the directory; nothing, with the reason in `problem`, when the folder is missing
  // or its directory cannot be read.
  static std::unique_ptr<DataFolder> open(const std::filesystem::path& folder, std::string& problem);

  bool hasDirectory() const { return hasDirectory_; }
  const std::vector<directory::CalendarListing>& calendars() const { return calendars_; }
  const std::filesystem::path& path() const { return path_; }
  // The printer codes of the directory's settings record (empty without a directory).
  const std::string& printerCodes() const { return printerCodes_; }

  // The calendar CAL names: its display number (1..9) or its title (case ignored,
  // trailing blanks ignored). Nothing when none matches.
  const directory::CalendarListing* find(std::string_view cal) const;

  // Loads the calendar as the calendar table and clears marks a file may carry; its entry
  // count, or the load's result code in `result` (0 when loaded).
  int load(const directory::CalendarListing& calendar, int& result);
  // The entries of the loaded calendar, slots 1 to count.
  std::vector<shell::EntryRecord> entries(int count);
  // Writes the calendar table back if it changed (whole file replaced) and releases it.
  int save(const directory::CalendarListing& calendar);
  // Closes the loaded calendar without writing anything, whatever its dirty flag says:
  // the commands that only read never write a calendar file.
  void release();

  tables::TableEngine& tables() { return engine_; }

 private:
  // Only open() makes one.
  struct Opening {
    explicit Opening() = default;
  };

 public:
  DataFolder(Opening, std::filesystem::path path) : path_(std::move(path)), engine_(path_) {}

 private:
  std::filesystem::path path_;
  tables::TableEngine engine_;
  bool hasDirectory_ = false;
  std::vector<directory::CalendarListing> calendars_;
  std::string printerCodes_;
};

// The folder opened for a command that works on one calendar, that calendar, and its lock
// when the command changes it.
struct OneCalendar {
  std::unique_ptr<DataFolder> folder;
  const directory::CalendarListing* calendar = nullptr;
  std::optional<platform::LockFile> lock;
};

// Opens the context's folder; nothing when it cannot be had or holds no calendars (the
// reason said on the context's error stream).
std::unique_ptr<DataFolder> openFolderWithCalendars(CommandContext& context);

// Opens the context's folder and finds CAL in it. Nothing when that fails: the reason is
// said on the context's error stream and `status` holds the exit status (a folder in use or
// without calendars: failed; a CAL that names no calendar: a usage error).
std::optional<OneCalendar> openOneCalendar(CommandContext& context, const std::string& cal, int& status);

// Opens CAL for the command named `command` ("add", "import") that changes it, holding the
// calendar's lock for the command's run. The one place such a command takes its lock;
// fails as openOneCalendar does (a calendar held elsewhere: said, and failed).
std::optional<OneCalendar> openCalendarToChange(CommandContext& context, const std::string& cal,
                                                std::string_view command, int& status);

// A code page 437 title as titles are compared: trailing blanks gone, letters in upper case.
std::string foldedTitle(std::string_view cp437);

// "no calendar "CAL"; the calendars are 1 Work, 2 Home": what a command says of a CAL that
// names none of the folder's calendars.
std::string unknownCalendarProblem(const DataFolder& folder, std::string_view cal);

// A calendar's title without its trailing blanks, in UTF-8.
std::string titleText(const directory::CalendarListing& calendar);
// "TEMBROL1.DTE" without the padding, for messages.
std::string calendarFileText(const directory::CalendarListing& calendar);

}  // namespace tembrola::cli
