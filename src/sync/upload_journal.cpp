/*
 * Keeps the planned uploads in a file with the sync state's format. Each upload becomes one item
 * with an empty ETag. Loading reads the items back as uploads. Checking turns the state file's
 * read result into a platform journal verdict before a sync starts. isUploadHref matches server
 * hrefs against the planned ones.
 */
#include "sync/upload_journal.h"

#include <system_error>

namespace tembrola::sync {

namespace {
// Uploads of one calendar's 500 entries with their hrefs fit in far less.
constexpr std::size_t kMaxJournalBytes = 16u << 20;
}  // namespace

std::filesystem::path uploadJournalPath(const std::filesystem::path& folder, char digit) {
  return folder / (std::string("TEMBROL") + digit + ".SYJ");
}

std::vector<PlannedUpload> loadUploadJournal(const std::filesystem::path& file) {
  std::string problem;
  SyncState journal;
  std::vector<PlannedUpload> uploads;
  // Any result but kRead gives no uploads, a missing file included. The problem text is dropped:
  // checkUploadJournal is the step that reports it.
  if (readStateFile(file, kMaxJournalBytes, journal, problem) != StateFileRead::kRead) return uploads;
  for (const SyncedItem& item : journal.items) uploads.push_back({item.href, item.entries});
  return uploads;
}

platform::JournalCheck checkUploadJournal(const std::filesystem::path& file) {
  using platform::JournalFound;
  SyncState journal;
  std::string problem;
  const StateFileRead read = readStateFile(file, kMaxJournalBytes, journal, problem);
  // kMissing and kRead both count as fine, so an absent journal does not stop the sync.
  return platform::judgeJournal(file,
                                read == StateFileRead::kRefused   ? JournalFound::kRefused
                                : read == StateFileRead::kDamaged ? JournalFound::kDamaged
                                                                  : JournalFound::kFine,
                                std::move(problem),
                                ": events sent before are known by their date and text, and one changed here since "
                                "is kept on both sides");
}

int saveUploadJournal(const std::filesystem::path& file, const std::vector<PlannedUpload>& uploads) {
  SyncState journal;
  // The waiting and outside counts stay 0. saveSyncState records the calendar digit from the
  // file's name, so another calendar's journal is refused when read.
  for (const PlannedUpload& upload : uploads) journal.items.push_back({upload.href, "", upload.entries, 0, 0});
  return saveSyncState(file, journal);
}

void removeUploadJournal(const std::filesystem::path& file) {
  std::error_code ignored;  // one left behind is only read again: its uploads are found as stored
  std::filesystem::remove(file, ignored);
}

bool isUploadHref(const PlannedUpload& upload, const std::string& href) {
  if (href == upload.href) return true;
  // Only a bare name can match as a suffix, and only a longer href. With the upload "x.ics",
  // "/cal/x.ics" matches, but "/cal/ax.ics" does not, because of the '/' check.
  if (upload.href.find('/') != std::string::npos || href.size() <= upload.href.size()) return false;
  return href.compare(href.size() - upload.href.size(), upload.href.size(), upload.href) == 0 &&
         href[href.size() - upload.href.size() - 1] == '/';
}

}  // namespace tembrola::sync
