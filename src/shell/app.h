// The shared state of a running program, created once at start-up and handed to every
// screen and command: the devices, the table engine, today's date in its forms, the
// settings read from the directory, the names of the open files, the directory list, the
// entries screen state and the entry buffers.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices.h"
#include "platform/file_stamp.h"
#include "platform/files.h"
#include "platform/lock_file.h"
#include "shell/entry_record.h"
#include "shell/today.h"

namespace tembrola::tables {
class TableEngine;
}

namespace tembrola::shell {

inline constexpr const char* kVersionText = "3.3";
inline constexpr int kFileNameWidth = 15;  // file names travel blank-padded to 15
inline constexpr int kTitleWidth = 29;

// Table numbers.
inline constexpr int kCalendarTable = 1;
inline constexpr int kDirectoryTable = 2;
inline constexpr int kMergeTable = 3;

inline constexpr int kMaxCalendars = 9;

// Values read from the directory's settings record each time it is loaded.
struct Settings {
  std::string printerCodes;      // sent ahead of every printed month
  int highlightRange = 0;        // days after today shown as coming up
  std::string highlightEndKey;   // date key of the last highlighted day
};

// The calendars as listed on the directory screen.
struct DirectoryList {
  std::array<int, kMaxCalendars + 1> slotOf{};  // display number 1..9 -> directory slot
  int count = 0;
  // The directory file as it was when last loaded: a command (create, delete, a new title)
  // that changed it since makes the prompt list it again.
  std::optional<platform::FileStamp> stamp;
};

enum class EntryMode { kAdd, kPostAdd, kUpdate, kUpdateInPlace };

// Where the entries screen stands.
struct EntriesScreenState {
  static constexpr int kFirstListRow = 8;
  static constexpr int kLastListRow = 22;
  static constexpr int kListRows = kLastListRow - kFirstListRow + 1;

  int barRow = kFirstListRow;
  int firstShownSlot = 1;
  int entryCount = 0;
  int lastTopSlot = 0;     // entry count - 14
  int arrowDirection = 1;  // -1 after moving down, +1 after moving up
  EntryMode entryMode = EntryMode::kAdd;

  int barSlot() const { return firstShownSlot + barRow - kFirstListRow; }
  void setEntryCount(int count) {
    entryCount = count;
    lastTopSlot = count - (kListRows - 1);
  }
};

struct App {
  App(platform::Devices& devices, tables::TableEngine& tables, Today today)
      : io(devices), tables(tables), today(std::move(today)) {}

  platform::Devices& io;
  tables::TableEngine& tables;
  Today today;
  Settings settings;
  DirectoryList directory;
  EntriesScreenState entries;

  std::string currentFileName = padded("TEMBROLA.DIR", kFileNameWidth);
  std::string calendarTitle = std::string(kTitleWidth, ' ');
  std::string messageText;
  bool calendarOpen = false;  // table 1 holds the open calendar
  std::unique_ptr<platform::WorkFile> workFile;  // open from start-up to the end
  // Held while the open calendar is loaded, so a command (sync, import) leaves it alone.
  std::optional<platform::LockFile> calendarLock;
  // Held from a directory command's key until the prompt comes back.
  std::optional<platform::LockFile> directoryLock;

  EntryRecord work;    // the work record every entry passes through
  EntryRecord move;    // shifts records between slots; search key of an insert
  EntryRecord marker;  // year marker key; keeps the work record while a marker is made

  static std::string padded(std::string_view text, std::size_t width) {
    std::string out(text.substr(0, width));
    out.resize(width, ' ');
    return out;
  }
};

}  // namespace tembrola::shell
