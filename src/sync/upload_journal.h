// The uploads a sync decided before it sent them: for each, the href it goes to (a new
// event's name in the collection, or an existing event's href) and the entries here it will
// stand for. Written whole before the first of them is sent, kept until a sync state that
// records their outcome is written, then removed. A sync that finds a journal (the last run
// was cut short, or its answers were lost) recognises those events on the server as this
// program's own, whatever happened to the entries here since.
//
// Kept beside the calendar as TEMBROLn.SYJ, in the format of the sync state (sync_state.h):
// one item per upload, its ETag field empty.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/own_file.h"
#include "sync/sync_state.h"

namespace tembrola::sync {

struct PlannedUpload {
  std::string href;                  // a name ("x.ics") for a new event, else the event's href
  std::vector<SyncedEntry> entries;  // what the event stands for once stored

  friend bool operator==(const PlannedUpload&, const PlannedUpload&) = default;
};

// "TEMBROLn.SYJ" in the folder.
std::filesystem::path uploadJournalPath(const std::filesystem::path& folder, char digit);

// The uploads written down; none when there is no journal (or it cannot be read: the sync
// looks at it first with checkUploadJournal).
std::vector<PlannedUpload> loadUploadJournal(const std::filesystem::path& file);
// The journal as a calendar's sync finds it before it starts: one that is not a regular
// file or is another calendar's is refused (the calendar is not synced); one that cannot be
// read is set aside as NAME.bad, and the sync goes on without it: what was sent before is
// then known only by date and text, so nothing is deleted or sent again on its strength.
platform::JournalCheck checkUploadJournal(const std::filesystem::path& file);
// Replaces the journal whole; 0 or an errno value.
int saveUploadJournal(const std::filesystem::path& file, const std::vector<PlannedUpload>& uploads);
void removeUploadJournal(const std::filesystem::path& file);

// Whether a server item's href is the upload's: the same href, or a new event's name at the
// end of it.
bool isUploadHref(const PlannedUpload& upload, const std::string& href);

}  // namespace tembrola::sync
