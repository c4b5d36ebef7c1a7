// The decisions of a sync: from what the last sync left (the state), the calendar's
// entries now and what the server says changed, what to add and remove here and what to
// create, change and delete there. A pure function: no file, no server, no clock.
//
// The rules, item by item:
// - A server item not seen before: each entry it gives that the calendar already holds
//   (same date and text, see SyncedEntry) is matched, never doubled; the others come in.
// - An entry of a known item gone from the calendar that an Update replaced (the edits
//   written down) was changed into the new entry, whatever changed.
// - An entry of a known item gone from the calendar: dated before today it is history (Clean
//   took it, or it fell out of the window) and nothing happens there, unless it is a P
//   entry, which Clean moves on instead of taking, or the edits written down say it was
//   deleted or updated on purpose (and it is inside the window); a deletion written down is
//   a deletion, never taken for a change; else, when a new entry here has its text or its
//   date, the entry was changed: the event is changed (an occurrence of a repeating event is
//   left out and the new entry becomes an event of its own); else it was deleted: the event
//   is deleted (an occurrence is left out; a series is never deleted for that).
// - An item changed on the server (another ETag, or named as changed by its sync report)
//   replaces its entries here; one deleted there removes
//   them. Changed on both sides: both versions are kept on both sides (a conflict). Deleted
//   on one side and changed on the other: the change wins on both sides.
// - An event over several days stays one event: a new text on any of its days renames it
//   and all its days here; its first or last days deleted here make an all-day event
//   shorter; days deleted in the middle (or of a timed event) stay there and are counted as
//   left on the server; all its days deleted delete it.
// - Entries here that no item stands for are sent as new events (year markers never),
//   except those the server refused to store (kept here), unless a new server item gives them.
// - Before the window nothing here is removed because the server no longer gives it.
#pragma once

#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "shell/dates.h"
#include "sync/sync_state.h"

namespace tembrola::sync {

// A server item new since the last sync or changed since (another ETag), as read.
struct ServerItem {
  std::string href;
  std::string etag;
  std::vector<SyncedEntry> entries;       // what it gives inside the window
  std::vector<SyncedEntry> earlyEntries;  // what it gives before the window: matched, never added
  int outside = 0;                        // its events outside the window
  // The server named it as changed (a sync report): changed, even when its ETag looks the
  // same (a server may give a re-created item an ETag it gave before).
  bool listedChanged = false;
};

// What the server holds now, next to the state: items not named here are as they were.
struct ServerView {
  std::vector<std::string> removed;  // hrefs gone from the server
  std::vector<ServerItem> changed;   // new, changed, or read again for want of room before
};

// An entry here replaced by another (before, after), or deleted on purpose.
struct EntryEdit {
  SyncedEntry before;
  SyncedEntry after;
  bool deleted = false;  // `after` is of no meaning then
};

struct PlanInput {
  const SyncState& state;
  std::vector<SyncedEntry> local;  // the calendar's entries, year markers left out
  ServerView server;
  shell::CivilDate today;
  shell::CivilDate windowFirst;
  std::vector<EntryEdit> edits = {};  // entries here an Update replaced or Delete took, as written down
};

// A day as YYYYMMDD, the form the state keeps windows in.
inline int dayNumber(const shell::CivilDate& day) { return day.year * 10000 + day.month * 100 + day.day; }
inline int dayNumber(const SyncedEntry& entry) { return entry.year * 10000 + entry.month * 100 + entry.day; }

struct Addition {
  std::string href;  // the item the entry will stand for
  SyncedEntry entry;
};

// A change to an item the server holds, made on the object as the server has it now.
struct ItemEdit {
  std::string href;
  std::string etag;                          // If-Match
  std::vector<std::string> leftOut;          // occurrences to leave out
  std::optional<SyncedEntry> changedFrom;    // the event moved or renamed: from this entry...
  std::optional<SyncedEntry> changedTo;      // ...to this one
  std::vector<SyncedEntry> entriesAfter;     // what the item stands for once changed
  std::vector<SyncedEntry> gone;             // its entries no longer here: unlinked once changed
  std::optional<SyncedEntry> standsFor = std::nullopt;  // the entry here changedTo stands for, when not itself
  std::optional<std::pair<shell::CivilDate, shell::CivilDate>> days = std::nullopt;  // an all-day event's new days
};

struct ItemRemoval {
  std::string href;
  std::string etag;
};

struct Plan {
  std::vector<Addition> additions;           // entries to add here, earliest first
  std::vector<SyncedEntry> removalsHere;     // entries to take out of the calendar
  std::vector<SyncedEntry> uploads;          // entries to send as new events
  std::vector<ItemEdit> edits;
  std::vector<ItemRemoval> removals;
  // The state once the calendar is changed, before anything is done there: an edited or
  // deleted item keeps its old ETag and entries until the server confirms the step.
  // Entries added here are linked as they are stored.
  SyncState state;
  int conflicts = 0;
  int deletedHere = 0;   // server items whose entries leave the calendar
  int replacedHere = 0;  // entries here an item changed there replaces with its new ones
  int linkedItems = 0;   // server items the last sync left linked
};

Plan planSync(const PlanInput& input);

// True when the plan deletes more than half of the linked server items (and at least
// kMassDeletion) on either side: a sync does that only when forced.
inline constexpr int kMassDeletion = 10;
bool isMassDeletion(const Plan& plan);

}  // namespace tembrola::sync
