/*
 * Keeps a text journal of the entries changed or deleted in a calendar, written beside the
 * calendar file. Each line holds the fixed-length entry record as hex pairs, after a header and an
 * optional calendar line. recordChange reads the existing journal, merges the new change into it,
 * trims it and writes the whole file again through ReplacedFile, and only when the ".SYN" file
 * beside the calendar exists. loadEditJournal and checkEditJournal use the same reader, which
 * refuses a journal naming another calendar's digit.
 */
#include "entries/edit_journal.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/own_file.h"
#include "platform/replaced_file.h"

namespace tembrola::entries {

namespace {
constexpr std::string_view kHeader = "tembrola-edits 1";
// Two hex digits stand for each record byte.
constexpr std::size_t kRecordHex = shell::entry_layout::kRecordLength * 2;
constexpr std::string_view kDeletedMark = "-";  // where a deletion's "after" would stand
// Past this count, the oldest lines are dropped at the next write.
constexpr std::size_t kMaxEdits = 1000;  // the oldest go first: a sync reads them long before
constexpr std::string_view kCalendarLine = "calendar ";
// The read limit allows kMaxEdits + 1 lines of the longest form (two hex records, a space and a
// newline), plus the calendar line with its digit and newline.
constexpr std::size_t kMaxJournalBytes = (kRecordHex * 2 + 2) * (kMaxEdits + 1) + kCalendarLine.size() + 2;

std::string hexOf(const std::string& bytes) {
  std::string out;
  char pair[3];
  for (const char c : bytes) {
    // Going through unsigned char makes bytes above 0x7F print as exactly two digits; the
    // three-byte buffer holds those two digits and the terminator.
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(c));
    out += pair;
  }
  return out;
}

bool recordOf(std::string_view hex, shell::EntryRecord& record) {
  if (hex.size() != kRecordHex) return false;
  for (std::size_t i = 0; i < shell::entry_layout::kRecordLength; ++i) {
    unsigned value = 0;
    // Each pair is parsed on its own with a width of 2, and a pair that fails refuses the whole
    // record.
    if (std::sscanf(std::string(hex.substr(i * 2, 2)).c_str(), "%2X", &value) != 1) return false;
    record.whole()[i] = static_cast<char>(value);
  }
  return true;
}

// replace_extension works on a copy, so "TEMBROL1.DTE" gives "TEMBROL1.EDT".
std::filesystem::path besideCalendar(const std::filesystem::path& calendarFile, const char* extension) {
  std::filesystem::path file = calendarFile;
  return file.replace_extension(extension);
}
}  // namespace

std::filesystem::path editJournalPath(const std::filesystem::path& calendarFile) {
  return besideCalendar(calendarFile, ".EDT");
}

namespace {
// The edits of a journal's text, or nothing with why when it is not one; `calendar` gets the
// digit it records ('\0': none, as in one written before it was kept).
std::optional<std::vector<EntryEdit>> editsOf(std::string_view text, char& calendar, std::string& why) {
  // The first line must be the header. One "calendar N" line with a digit from 1 to 9 is accepted
  // before the first edit. Every other line must be hex "before", a space, then "-" or hex
  // "after".
  std::vector<EntryEdit> edits;
  calendar = '\0';
  std::size_t at = 0;
  bool headed = false;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    // A final line without its newline makes the whole journal damaged instead of being dropped.
    if (end == std::string_view::npos) {
      why = "it ends inside a line";
      return std::nullopt;
    }
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!headed) {
      if (line != kHeader) {
        why = "not an edit journal of this program";
        return std::nullopt;
      }
      headed = true;
      continue;
    }
    if (edits.empty() && calendar == '\0' && line.size() == kCalendarLine.size() + 1 &&
        line.substr(0, kCalendarLine.size()) == kCalendarLine && line.back() >= '1' && line.back() <= '9') {
      calendar = line.back();
      continue;
    }
    EntryEdit edit;
    // "after" is the text past the space; it is empty for a short line, which the checks below
    // then refuse.
    const std::string_view after = line.size() > kRecordHex ? line.substr(kRecordHex + 1) : std::string_view();
    edit.deleted = after == kDeletedMark;
    if (line.size() <= kRecordHex || line[kRecordHex] != ' ' || !recordOf(line.substr(0, kRecordHex), edit.before) ||
        (!edit.deleted && (after.size() != kRecordHex || !recordOf(after, edit.after)))) {
      why = "a line that is not an edit";
      return std::nullopt;
    }
    edits.push_back(std::move(edit));
  }
  // Empty text never reaches a header, so it counts as damaged.
  if (!headed) {
    why = "it is empty";
    return std::nullopt;
  }
  return edits;
}

enum class JournalRead { kMissing, kRead, kRefused, kDamaged };

// Reads the journal, checking it is the calendar's whose name it has.
JournalRead readJournal(const std::filesystem::path& file, std::vector<EntryEdit>& edits, std::string& problem) {
  std::string text;
  // A missing journal yields no edits, something other than a regular file is refused, and an
  // unreadable one is damaged.
  switch (platform::readOwnFile(file, kMaxJournalBytes, text, problem)) {
    case platform::OwnFileRead::kMissing:
      return JournalRead::kMissing;
    case platform::OwnFileRead::kNotAFile:
      return JournalRead::kRefused;
    case platform::OwnFileRead::kUnreadable:
      return JournalRead::kDamaged;
    case platform::OwnFileRead::kRead:
      break;
  }
  const std::string name = file.filename().string();
  char recorded = '\0';
  std::string why;
  auto read = editsOf(text, recorded, why);
  if (!read) {
    problem = name + " is damaged (" + why + ")";
    return JournalRead::kDamaged;
  }
  // The digit check applies only when both the journal and its file name have a digit, so a
  // journal without the line passes; "calendar 2" inside TEMBROL3.EDT is refused.
  if (const char own = platform::calendarDigitOf(file); recorded != '\0' && own != '\0' && recorded != own) {
    problem = name + " belongs to calendar " + recorded + ", not to calendar " + own;
    return JournalRead::kRefused;
  }
  edits = std::move(*read);
  return JournalRead::kRead;
}
}  // namespace

std::vector<EntryEdit> loadEditJournal(const std::filesystem::path& file) {
  std::vector<EntryEdit> edits;
  std::string problem;
  // Any result other than kRead gives an empty list, so a damaged or refused journal looks the
  // same as none.
  if (readJournal(file, edits, problem) != JournalRead::kRead) return {};
  return edits;
}

platform::JournalCheck checkEditJournal(const std::filesystem::path& file) {
  using platform::JournalFound;
  std::vector<EntryEdit> edits;
  std::string problem;
  const JournalRead read = readJournal(file, edits, problem);
  // kMissing maps to kFine, like kRead.
  return platform::judgeJournal(file,
                                read == JournalRead::kRefused   ? JournalFound::kRefused
                                : read == JournalRead::kDamaged ? JournalFound::kDamaged
                                                                : JournalFound::kFine,
                                std::move(problem));
}

namespace {
// Adds the change of `before` (an Update's `after`, or a deletion) to the calendar's journal.
int recordChange(const std::filesystem::path& calendarFile, const shell::EntryRecord& before,
                 const shell::EntryRecord& after, bool deleted) {
  std::error_code error;
  // Without the ".SYN" file the result is 0 and nothing is written; an error from exists also
  // counts as not linked.
  if (!std::filesystem::exists(besideCalendar(calendarFile, ".SYN"), error)) return 0;
  const std::filesystem::path file = editJournalPath(calendarFile);
  std::vector<EntryEdit> edits;
  std::string problem;
  // One that cannot be read or is not this calendar's is left as it is, for the sync to name.
  if (const JournalRead read = readJournal(file, edits, problem); read == JournalRead::kRefused) return ELOOP;
  else if (read == JournalRead::kDamaged) return EIO;
  bool continued = false;
  // When an earlier Update's "after" equals this "before", that line takes the new "after" and
  // deleted flag and keeps its first "before". A to B then B to C gives one line A to C; deleting
  // B instead gives "A -".
  for (EntryEdit& edit : edits) {
    if (edit.deleted || edit.after.whole() != before.whole()) continue;
    edit.after = after;  // an entry an earlier Update made: one change from the first
    edit.deleted = deleted;
    continued = true;
    break;
  }
  if (!continued) edits.push_back({before, after, deleted});
  // Updates that ended where they began are dropped, so A to B then B to A leaves no line.
  std::erase_if(edits,
                [](const EntryEdit& edit) { return !edit.deleted && edit.before.whole() == edit.after.whole(); });
  // Only the newest kMaxEdits lines are kept, cut from the front.
  if (edits.size() > kMaxEdits) edits.erase(edits.begin(), edits.end() - kMaxEdits);
  std::ostringstream text;
  text << kHeader << "\n";
  // The calendar line comes from the journal's own file name, when that name has a digit.
  if (const char calendar = platform::calendarDigitOf(file); calendar != '\0') text << kCalendarLine << calendar << "\n";
  for (const EntryEdit& edit : edits)
    text << hexOf(edit.before.whole()) << " " << (edit.deleted ? std::string(kDeletedMark) : hexOf(edit.after.whole()))
         << "\n";
  platform::ReplacedFile replaced(file, platform::ReplacedFile::Special::kRefused,
                                  platform::ReplacedFile::Links::kRefused);
  // A failure to create the replacement is returned before any text is committed.
  if (const int created = replaced.create(); created != 0) return created;
  return replaced.commit(text.str());
}
}  // namespace

int recordEntryEdit(const std::filesystem::path& calendarFile, const shell::EntryRecord& before,
                    const shell::EntryRecord& after) {
  return recordChange(calendarFile, before, after, false);
}

int recordEntryDeletion(const std::filesystem::path& calendarFile, const shell::EntryRecord& deleted) {
  // A deletion passes a blank record as "after"; only "-" is written for it.
  return recordChange(calendarFile, deleted, shell::EntryRecord(), true);
}

void removeEditJournal(const std::filesystem::path& file) {
  std::error_code ignored;
  // The error is ignored, so removing a journal that is not there does nothing.
  std::filesystem::remove(file, ignored);
}

}  // namespace tembrola::entries
