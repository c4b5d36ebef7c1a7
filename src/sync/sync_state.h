// What a linked calendar remembers of its server between syncs: where the calendar is, the
// server's sync token, and for each server item its ETag and the entries here that stand
// for it. Kept beside the calendar file as TEMBROLn.SYN, a text file replaced whole; it
// holds no password.
//
//   tembrola-sync 1
//   calendar N                       the calendar digit of the name it was written under
//   url URL
//   user NAME
//   token TOKEN
//   synced 0|1
//   relist 1                         only when the next sync lists the collection afresh
//   window YYYYMMDD YYYYMMDD         the days the syncs so far read events for, when known
//   readonly 1                       only when the server said the calendar is read-only
//   kept YYYY MM DD S TEXT           one per entry made here the server refused: kept here
//   item HREF ETAG WAITING OUTSIDE   one per server item, followed by its entries:
//   entry YYYY MM DD S OCCURRENCE TEXT
//   end
//
// Every value is one word: bytes up to blank, "%", "~" and from DEL on are written %XX,
// and an empty value is "~". A file without the calendar line (written before it was kept)
// is taken as the calendar's whose name it has.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sync/synced_entry.h"

namespace tembrola::sync {

struct SyncedItem {
  std::string href;
  std::string etag;
  std::vector<SyncedEntry> entries;  // the entries here that stand for the item
  int waiting = 0;                   // its entries that found no room here yet
  int outside = 0;                   // its events outside the window, left on the server

  friend bool operator==(const SyncedItem&, const SyncedItem&) = default;
};

struct SyncLink {
  std::string url;
  std::string user;  // empty: none, or the one written in the URL

  friend bool operator==(const SyncLink&, const SyncLink&) = default;
};

struct SyncState {
  SyncLink link;
  std::string token;    // the collection's sync token at the last sync; empty: none
  bool synced = false;  // a sync has joined the two sides
  // The token may hide a change (the server's changes since it could not be told from this
  // program's own): the next sync lists the whole collection and compares ETags.
  bool relist = false;
  // The days the syncs so far read events for (YYYYMMDD each; 0: not known). Items with
  // events outside them are read again when the window now reaches days they did not.
  int windowFirst = 0;
  int windowLast = 0;
  // The server said (when linked) that this user may not write the calendar: nothing is
  // sent, what changed here is settled as a refused write is.
  bool readOnly = false;
  std::vector<SyncedItem> items;
  // Entries made here that the server refused to store (403): they stay here, never sent again.
  std::vector<SyncedEntry> keptHere;

  friend bool operator==(const SyncState&, const SyncState&) = default;
};

// The text of the state; `calendar`, when given, is recorded as the one it belongs to.
std::string writeSyncState(const SyncState& state, char calendar = '\0');
// The state, or nothing with the reason when the text is not one. `calendar`, when given,
// gets the calendar digit the text records ('\0' when it records none).
std::optional<SyncState> readSyncState(std::string_view text, std::string& problem, char* calendar = nullptr);

// What reading a state file (or a journal in its format) found.
enum class StateFileRead {
  kMissing,  // no file of that name
  kRead,
  kRefused,  // a link, directory or special file, or another calendar's: not used, left as it is
  kDamaged,  // a regular file that cannot be read as one, or larger than one can be
};
// Reads `file` as a state of at most `maxBytes`, checking it is the calendar's whose name
// it has; `problem` names the file and says what is wrong for anything but kRead and
// kMissing.
StateFileRead readStateFile(const std::filesystem::path& file, std::size_t maxBytes, SyncState& state,
                            std::string& problem);

// "TEMBROLn.SYN" in the folder.
std::filesystem::path syncStatePath(const std::filesystem::path& folder, char digit);
// The calendar's state; nothing with an empty `problem` when the calendar is not linked,
// nothing with the reason when the file cannot be read.
std::optional<SyncState> loadSyncState(const std::filesystem::path& file, std::string& problem);
// Replaces the file whole (never through a link: one under the name is refused), recording
// the calendar digit of the file's name; 0 or an errno value.
int saveSyncState(const std::filesystem::path& file, const SyncState& state);

}  // namespace tembrola::sync
