// Builds calendar table files for tests the way the program makes them: a new table file
// of the calendar shape (key 6, 500 slots, record 40) by the engine's create-table-file,
// loaded, its entries written slot by slot, saved. Also opens such a file as the app's
// calendar (table 1) with what opening a calendar sets, and reads slots back.
//
//   writeCalendarFile(folder.path(), "TEMBROL1.DTE", {{1991, 6, 14, 'T', "Dentist"},
//                                                     {1991, 6, 15, 'P', "Birthday"}});
//   openCalendar(*app, "TEMBROL1.DTE");
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "directory/first_run.h"
#include "shell/app.h"
#include "shell/dates.h"
#include "shell/entry_record.h"
#include "tables/table_engine.h"
#include "tables/table_file.h"
#include "tables/table_image.h"

namespace tembrola::testing {

// One entry as a test writes it down.
struct PlannedEntry {
  int year;
  int month;
  int day;
  char status;
  std::string text;
};

inline constexpr int kCalendarSlots = 500;

// The 40-byte record of an entry: key from the date, the date's weekday (Gregorian),
// status and event text.
inline shell::EntryRecord makeEntry(const PlannedEntry& wanted) {
  shell::EntryRecord record;
  record.setKey(shell::makeDateKey(wanted.year - shell::kKeyBaseYear, wanted.month, wanted.day));
  record.setWeekday(static_cast<std::uint8_t>(shell::gregorianWeekday(wanted.year, wanted.month, wanted.day)));
  record.setStatus(std::string(1, wanted.status));
  record.setEventText(wanted.text);
  return record;
}

inline std::vector<shell::EntryRecord> makeEntries(const std::vector<PlannedEntry>& planned) {
  std::vector<shell::EntryRecord> records;
  for (const PlannedEntry& wanted : planned) records.push_back(makeEntry(wanted));
  return records;
}

// `count` entries from the given date on, one a day, texts "Entry 1", "Entry 2", ...
inline std::vector<PlannedEntry> dailyEntries(int count, int year = 1991, int month = 7, int day = 1) {
  std::vector<PlannedEntry> planned;
  for (int n = 1; n <= count; ++n) {
    planned.push_back({year, month, day, 'T', "Entry " + std::to_string(n)});
    if (++day > shell::monthLength(year, month)) {
      day = 1;
      if (++month > shell::kMonthsPerYear) {
        month = 1;
        ++year;
      }
    }
  }
  return planned;
}

inline std::string paddedFileName(std::string_view name) { return shell::App::padded(name, shell::kFileNameWidth); }

// Writes the table file `name` into `folder` with the records in slots 1, 2, ... in the
// order given (give them in date order for a well-formed calendar). The file is left
// clean: saving it again unchanged writes nothing.
inline void writeCalendarFile(const std::filesystem::path& folder, std::string_view name,
                              const std::vector<shell::EntryRecord>& records, int slots = kCalendarSlots) {
  const std::filesystem::path scratch = folder / tables::kNewTableFileName;
  std::ofstream(scratch).close();  // create table file writes over an existing file only
  const int recordLength = static_cast<int>(shell::entry_layout::kRecordLength);
  const tables::TableShape shape{static_cast<int>(shell::entry_layout::kKeyLength), slots,
                                 tables::paragraphsFor(slots, recordLength), recordLength};
  ASSERT_EQ(tables::createTableFile(folder, shape), 0);
  std::filesystem::rename(scratch, folder / std::string(name));

  tables::TableEngine engine(folder);
  const std::string fileName = paddedFileName(name);
  ASSERT_EQ(engine.load(shell::kCalendarTable, fileName), 0);
  int slot = 0;
  for (const shell::EntryRecord& record : records)
    ASSERT_EQ(engine.writeSlot(shell::kCalendarTable, ++slot, record.whole()), slot);
  ASSERT_EQ(engine.save(shell::kCalendarTable, fileName), 0);
}

inline void writeCalendarFile(const std::filesystem::path& folder, std::string_view name,
                              const std::vector<PlannedEntry>& planned, int slots = kCalendarSlots) {
  writeCalendarFile(folder, name, makeEntries(planned), slots);
}

// A data folder with a directory listing the calendars (digit, title) and a calendar file
// for each with its entries (PlannedEntry or EntryRecord lists).
template <class Entries>
void prepareCalendarFolder(const std::filesystem::path& folder, const std::vector<std::pair<char, std::string>>& calendars,
                           const std::vector<Entries>& entries) {
  std::string problem;
  ASSERT_TRUE(directory::ensureDirectoryFile(folder, problem)) << problem;
  tables::TableEngine engine(folder);
  ASSERT_EQ(engine.load(shell::kDirectoryTable, "TEMBROLA.DIR"), 0);
  for (std::size_t i = 0; i < calendars.size(); ++i) {
    const auto& [digit, title] = calendars[i];
    engine.writeSlot(shell::kDirectoryTable, digit - '0', std::string(1, digit) + shell::App::padded(title, 29));
    writeCalendarFile(folder, std::string("TEMBROL") + digit + ".DTE", entries[i]);
  }
  ASSERT_EQ(engine.save(shell::kDirectoryTable, "TEMBROLA.DIR"), 0);
}

// Loads the file as the open calendar (table 1) and sets what opening a calendar sets:
// current file name, title, entry count, bar row 8 and first shown slot 1.
inline void openCalendar(shell::App& app, std::string_view name, std::string_view title = "Test Calendar") {
  app.currentFileName = paddedFileName(name);
  app.calendarTitle = shell::App::padded(title, shell::kTitleWidth);
  ASSERT_EQ(app.tables.load(shell::kCalendarTable, app.currentFileName), 0);
  app.calendarOpen = true;
  app.entries.setEntryCount(app.tables.clearMarks(shell::kCalendarTable));
  app.entries.barRow = shell::EntriesScreenState::kFirstListRow;
  app.entries.firstShownSlot = 1;
}

// The 40 bytes of a slot of a loaded table, as they stand.
inline std::string slotBytes(tables::TableEngine& engine, int table, int slot) {
  std::string bytes(shell::entry_layout::kRecordLength, ' ');
  engine.readSlot(table, slot, bytes);
  return bytes;
}

// The event texts (trailing blanks removed) of slots first..last of a loaded table.
inline std::vector<std::string> slotTexts(tables::TableEngine& engine, int table, int first, int last) {
  std::vector<std::string> texts;
  for (int slot = first; slot <= last; ++slot) {
    std::string text = slotBytes(engine, table, slot).substr(shell::entry_layout::kEventText);
    text.erase(text.find_last_not_of(' ') + 1);
    texts.push_back(text);
  }
  return texts;
}

}  // namespace tembrola::testing
