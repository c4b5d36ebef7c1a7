// One sync of one linked calendar: asks the server what changed since the last sync, reads
// the items that did, plans (sync_plan.h), changes the loaded calendar table, then carries
// out the server's steps one by one, each confirmed before the next: deletions first (they
// free room on a full server), then changes, then new events. A step the server forbids
// (403) is settled at once and never tried again: the server's copy comes back here, and a
// new entry it refuses stays here only. The caller writes the
// calendar first and the state after it: a state is never ahead of its calendar, and what
// a run cut short left undone is found again by the next: every upload is written down in
// the upload journal before it is sent, so an event stored but never recorded is known as
// this program's own, whatever became of its entry here since. Once the state is written
// the caller keeps in the journal only the uploads whose outcome is not known.
#pragma once

#include <functional>

#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "caldav/dav_session.h"
#include "shell/today.h"
#include "sync/sync_module.h"
#include "sync/sync_plan.h"
#include "sync/sync_state.h"
#include "sync/upload_journal.h"

namespace tembrola::tables {
class TableEngine;
}

namespace tembrola::sync {

struct SyncCounts {
  int received = 0;      // entries that came in
  int sent = 0;          // events created or changed there
  int deletedHere = 0;   // entries taken out here
  int deletedThere = 0;  // events deleted there, or occurrences left out
  int conflicts = 0;     // changed on both sides: both kept
  int leftThere = 0;     // events outside the window or without room here
};

struct SyncRequest {
  const SyncModule& module;
  caldav::SessionSettings settings;
  bool force = false;    // do a mass deletion
  shell::Today today;
  std::time_t now;
  std::filesystem::path journal;  // the upload journal (upload_journal.h); empty: none kept
  std::vector<EntryEdit> edits = {};  // entries an Update replaced or Delete took here since the last sync
  // Told after each event sent or deleted on the server: how many of how many so far.
  std::function<void(int done, int total)> progress = {};
};

struct SyncResult {
  SyncCounts counts;
  SyncState state;                    // to be written once the calendar is
  bool changedNothing = false;        // refused or failed before any change: write nothing
  bool unauthorized = false;          // the server refused the user name or password
  std::vector<std::string> problems;  // why the sync did not do all it should
  // Changes here the server refused (403, or a calendar it said is read-only), each settled
  // for good: the server's copy came back here, or an entry made here stays here only.
  std::vector<std::string> refused;
  std::vector<std::string> notes;     // what else there is to say (events that cannot be read)
  int requests = 0;
  // Uploads whose outcome is not known (no answer came): the journal keeps them once the
  // state is written, so the next sync knows them should the server have stored them.
  std::vector<PlannedUpload> unsettled;
};

// REQUIRES: the calendar is loaded as `table` (entryCount entries, in date order, no marks)
// and `state` is its sync state.
SyncResult syncCalendar(const SyncRequest& request, const SyncState& state, tables::TableEngine& tables, int table,
                        int entryCount);

}  // namespace tembrola::sync
