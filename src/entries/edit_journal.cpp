#include "entries/edit_journal.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/replaced_file.h"

namespace tembrola::entries {

namespace {
constexpr std::string_view kHeader = "tembrola-edits 1";
constexpr std::size_t kRecordHex = shell::entry_layout::kRecordLength * 2;
constexpr std::string_view kDeletedMark = "-";  // where a deletion's "after" would stand
constexpr std::size_t kMaxEdits = 1000;  // the oldest go first: a sync reads them long before
constexpr std::size_t kMaxJournalBytes = (kRecordHex * 2 + 2) * (kMaxEdits + 1);

std::string hexOf(const std::string& bytes) {
  std::string out;
  char pair[3];
  for (const char c : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(c));
    out += pair;
  }
  return out;
}

bool recordOf(std::string_view hex, shell::EntryRecord& record) {
  if (hex.size() != kRecordHex) return false;
  for (std::size_t i = 0; i < shell::entry_layout::kRecordLength; ++i) {
    unsigned value = 0;
    if (std::sscanf(std::string(hex.substr(i * 2, 2)).c_str(), "%2X", &value) != 1) return false;
    record.whole()[i] = static_cast<char>(value);
  }
  return true;
}

std::filesystem::path besideCalendar(const std::filesystem::path& calendarFile, const char* extension) {
  std::filesystem::path file = calendarFile;
  return file.replace_extension(extension);
}
}  // namespace

std::filesystem::path editJournalPath(const std::filesystem::path& calendarFile) {
  return besideCalendar(calendarFile, ".EDT");
}

std::vector<EntryEdit> loadEditJournal(const std::filesystem::path& file) {
  std::vector<EntryEdit> edits;
  std::ifstream in(file, std::ios::binary);
  std::string line;
  if (!in || !std::getline(in, line) || line != kHeader) return edits;
  std::size_t read = line.size();
  while (std::getline(in, line) && (read += line.size() + 1) <= kMaxJournalBytes) {
    EntryEdit edit;
    const std::string_view after = line.size() > kRecordHex ? std::string_view(line).substr(kRecordHex + 1) : "";
    edit.deleted = after == kDeletedMark;
    if (line.size() <= kRecordHex || line[kRecordHex] != ' ' ||
        !recordOf(std::string_view(line).substr(0, kRecordHex), edit.before) ||
        (!edit.deleted && !recordOf(after, edit.after)))
      return {};
    edits.push_back(std::move(edit));
  }
  return edits;
}

namespace {
// Adds the change of `before` (an Update's `after`, or a deletion) to the calendar's journal.
int recordChange(const std::filesystem::path& calendarFile, const shell::EntryRecord& before,
                 const shell::EntryRecord& after, bool deleted) {
  std::error_code error;
  if (!std::filesystem::exists(besideCalendar(calendarFile, ".SYN"), error)) return 0;
  const std::filesystem::path file = editJournalPath(calendarFile);
  std::vector<EntryEdit> edits = loadEditJournal(file);
  bool continued = false;
  for (EntryEdit& edit : edits) {
    if (edit.deleted || edit.after.whole() != before.whole()) continue;
    edit.after = after;  // an entry an earlier Update made: one change from the first
    edit.deleted = deleted;
    continued = true;
    break;
  }
  if (!continued) edits.push_back({before, after, deleted});
  std::erase_if(edits,
                [](const EntryEdit& edit) { return !edit.deleted && edit.before.whole() == edit.after.whole(); });
  if (edits.size() > kMaxEdits) edits.erase(edits.begin(), edits.end() - kMaxEdits);
  std::ostringstream text;
  text << kHeader << "\n";
  for (const EntryEdit& edit : edits)
    text << hexOf(edit.before.whole()) << " " << (edit.deleted ? std::string(kDeletedMark) : hexOf(edit.after.whole()))
         << "\n";
  platform::ReplacedFile replaced(file);
  if (const int created = replaced.create(); created != 0) return created;
  return replaced.commit(text.str());
}
}  // namespace

int recordEntryEdit(const std::filesystem::path& calendarFile, const shell::EntryRecord& before,
                    const shell::EntryRecord& after) {
  return recordChange(calendarFile, before, after, false);
}

int recordEntryDeletion(const std::filesystem::path& calendarFile, const shell::EntryRecord& deleted) {
  return recordChange(calendarFile, deleted, shell::EntryRecord(), true);
}

void removeEditJournal(const std::filesystem::path& file) {
  std::error_code ignored;
  std::filesystem::remove(file, ignored);
}

}  // namespace tembrola::entries
