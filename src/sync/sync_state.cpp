/*
 * Turns a calendar's sync state into a line-based text file and back. The file holds a header
 * line, one keyword line per field, then "kept" lines, then "item" lines each followed by its own
 * "entry" lines, and a closing "end". Each free value is written as one space-free word: spaces,
 * control bytes, bytes of 0x7f and above, '%' and '~' become %XX, and an empty value is a lone
 * '~'. readSyncState rejects any line it does not know, text after "end", or a file without "end".
 * readStateFile and loadSyncState add file reading and a check that the recorded calendar digit
 * matches the file's own, and saveSyncState writes through platform::ReplacedFile.
 */
#include "sync/sync_state.h"

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "directory/directory_records.h"
#include "platform/own_file.h"
#include "platform/replaced_file.h"

namespace tembrola::sync {

namespace {
// Must be the exact first line; any other first line fails the whole read.
constexpr std::string_view kHeader = "tembrola-sync 1";
// A lone '~' stands for an empty value, so no word is ever empty and the fields of a line never
// shift.
constexpr char kEmpty = '~';
constexpr char kEscape = '%';
// 64u << 20 is 67108864 bytes, the read limit loadSyncState passes to readStateFile.
constexpr std::size_t kMaxStateBytes = 64u << 20;

// Space and newline fall under c <= ' ', so wordsOf can split on single spaces and readSyncState
// on '\n' without meeting a value's own bytes; '~' is escaped so that a one-character value "~" is
// written "%7E" and not taken for empty.
bool needsEscape(unsigned char c) { return c <= ' ' || c == kEscape || c == kEmpty || c >= 0x7f; }

// Example: "a b" becomes "a%20b", "" becomes "~", and "50%" becomes "50%25".
std::string word(std::string_view value) {
  if (value.empty()) return std::string(1, kEmpty);
  std::string out;
  for (const char c : value) {
    if (needsEscape(static_cast<unsigned char>(c))) {
      char hex[4];
      // The 4-byte buffer holds '%', two uppercase hex digits and the terminator.
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes word(): it returns nullopt when a '%' lacks two hex digits after it, and it also accepts
// lowercase hex.
std::optional<std::string> unword(std::string_view text) {
  if (text == std::string_view(&kEmpty, 1)) return std::string();
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kEscape) {
      out += text[i];
      continue;
    }
    // For "%4" (size 2) at i = 0, 2 >= 2 fails the read, while "%41" (size 3) decodes to 'A'.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// Splits on each single space: a leading or doubled space yields an empty word, a trailing one is
// dropped, and an empty line gives no words.
std::vector<std::string_view> wordsOf(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t end = line.find(' ', at);
    words.push_back(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return words;
}

// Nine digits at most keeps value * 10 within int (999999999 fits). No sign is read, and leading
// zeros are accepted.
std::optional<int> number(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}
}  // namespace

// Passing '\0' as the calendar leaves out the calendar line. Reading back accepts the keyword
// lines in any order, but each entry line joins the item line before it.
std::string writeSyncState(const SyncState& state, char calendar) {
  std::ostringstream out;
  out << kHeader << "\n";
  if (calendar != '\0') out << "calendar " << calendar << "\n";
  out << "url " << word(state.link.url) << "\n";
  out << "user " << word(state.link.user) << "\n";
  out << "token " << word(state.token) << "\n";
  out << "synced " << (state.synced ? 1 : 0) << "\n";
  if (state.relist) out << "relist 1\n";
  // Written only when the first day is known; the reader pairs with this by keeping windowLast at
  // 0 when windowFirst is 0.
  if (state.windowFirst != 0) out << "window " << state.windowFirst << " " << state.windowLast << "\n";
  if (state.readOnly) out << "readonly 1\n";
  for (const SyncedEntry& entry : state.keptHere) {
    char date[32];
    // The date goes out as three zero-padded words, which number() reads back.
    std::snprintf(date, sizeof date, "%04d %02d %02d", entry.year, entry.month, entry.day);
    out << "kept " << date << " " << word(std::string(1, entry.status)) << " " << word(entry.text) << "\n";
  }
  for (const SyncedItem& item : state.items) {
    // waiting and outside go out as plain integers; the reader takes them back only as one to nine
    // digits.
    out << "item " << word(item.href) << " " << word(item.etag) << " " << item.waiting << " " << item.outside
        << "\n";
    for (const SyncedEntry& entry : item.entries) {
      char date[32];
      std::snprintf(date, sizeof date, "%04d %02d %02d", entry.year, entry.month, entry.day);
      out << "entry " << date << " " << word(std::string(1, entry.status)) << " " << word(entry.occurrence) << " "
          << word(entry.text) << "\n";
    }
  }
  out << "end\n";
  return out.str();
}

// problem is set only on failure, and *calendar is written only on success.
std::optional<SyncState> readSyncState(std::string_view text, std::string& problem, char* calendar) {
  SyncState state;
  char recorded = '\0';
  std::size_t at = 0;
  int lineNumber = 0;
  bool ended = false, headed = false;
  auto bad = [&](const std::string& why) {
    problem = "line " + std::to_string(lineNumber) + ": " + why;
    return std::nullopt;
  };
  while (at < text.size()) {
    ++lineNumber;
    const std::size_t end = text.find('\n', at);
    // Every line, the last included, must end in '\n'; writeSyncState always ends with "end\n".
    if (end == std::string_view::npos) return bad("the file ends inside a line");
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // Anything after "end" fails the read, even a lone newline.
    if (ended) return bad("text after the end");
    if (!headed) {
      if (line != kHeader) return bad("not a sync state of this program");
      headed = true;
      continue;
    }
    const std::vector<std::string_view> words = wordsOf(line);
    if (words.empty()) return bad("an empty line");
    const std::string_view kind = words[0];
    if (kind == "end" && words.size() == 1) {
      ended = true;
    } else if (kind == "calendar" && words.size() == 2 && words[1].size() == 1 && words[1][0] >= '1' &&
               words[1][0] <= '9' && recorded == '\0') {
      recorded = words[1][0];
    } else if ((kind == "url" || kind == "user" || kind == "token") && words.size() == 2) {
      const auto value = unword(words[1]);
      if (!value) return bad("a bad value");
      (kind == "url" ? state.link.url : kind == "user" ? state.link.user : state.token) = *value;
    } else if (kind == "synced" && words.size() == 2 && (words[1] == "0" || words[1] == "1")) {
      state.synced = words[1] == "1";
    } else if (kind == "relist" && words.size() == 2 && (words[1] == "0" || words[1] == "1")) {
      state.relist = words[1] == "1";
    } else if (kind == "readonly" && words.size() == 2 && (words[1] == "0" || words[1] == "1")) {
      state.readOnly = words[1] == "1";
    } else if (kind == "kept" && words.size() == 6) {
      const auto year = number(words[1]), month = number(words[2]), day = number(words[3]);
      const auto status = unword(words[4]);
      const auto entryText = unword(words[5]);
      if (!year || !month || !day || !status || status->size() != 1 || !entryText) return bad("a bad kept entry");
      // Kept entries carry no occurrence, so that field stays empty.
      state.keptHere.push_back({*year, *month, *day, (*status)[0], *entryText, {}});
    } else if (kind == "window" && words.size() == 3 && number(words[1]) && number(words[2])) {
      // A window without its first day is not known, whatever its last day says; it is
      // written only when known.
      state.windowFirst = *number(words[1]);
      state.windowLast = state.windowFirst == 0 ? 0 : *number(words[2]);
    } else if (kind == "item" && words.size() == 5) {
      const auto href = unword(words[1]);
      const auto etag = unword(words[2]);
      const auto waiting = number(words[3]);
      const auto outside = number(words[4]);
      // The href must decode to a non-empty string, while the etag may be "~" (empty).
      if (!href || !etag || href->empty() || !waiting || !outside) return bad("a bad item");
      state.items.push_back({*href, *etag, {}, *waiting, *outside});
    } else if (kind == "entry" && words.size() == 7 && !state.items.empty()) {
      const auto year = number(words[1]), month = number(words[2]), day = number(words[3]);
      const auto status = unword(words[4]);
      const auto occurrence = unword(words[5]);
      const auto entryText = unword(words[6]);
      if (!year || !month || !day || !status || status->size() != 1 || !occurrence || !entryText)
        return bad("a bad entry");
      state.items.back().entries.push_back({*year, *month, *day, (*status)[0], *entryText, *occurrence});
    } else {
      return bad("a line this program does not know");
    }
  }
  // Without an "end" line the problem names no line number.
  if (!ended) {
    problem = "the file is cut short";
    return std::nullopt;
  }
  if (calendar != nullptr) *calendar = recorded;
  return state;
}

std::filesystem::path syncStatePath(const std::filesystem::path& folder, char digit) {
  return folder / directory::syncFileName(digit);
}

// Where readOwnFile fails, the problem text is the one it set; a path that is not a regular file
// counts as refused, not damaged.
StateFileRead readStateFile(const std::filesystem::path& file, std::size_t maxBytes, SyncState& state,
                            std::string& problem) {
  const std::string name = file.filename().string();
  std::string text;
  switch (platform::readOwnFile(file, maxBytes, text, problem)) {
    case platform::OwnFileRead::kMissing:
      return StateFileRead::kMissing;
    case platform::OwnFileRead::kNotAFile:
      return StateFileRead::kRefused;
    case platform::OwnFileRead::kUnreadable:
      return StateFileRead::kDamaged;
    case platform::OwnFileRead::kRead:
      break;
  }
  std::string why;
  char recorded = '\0';
  auto read = readSyncState(text, why, &recorded);
  if (!read) {
    problem = name + " is damaged (" + why + ")";
    return StateFileRead::kDamaged;
  }
  // One written without the calendar line is taken as this calendar's.
  if (const char own = platform::calendarDigitOf(file); recorded != '\0' && own != '\0' && recorded != own) {
    // Example: a file named for calendar 3 that records "calendar 5" is refused.
    problem = name + " belongs to calendar " + recorded + ", not to calendar " + own;
    return StateFileRead::kRefused;
  }
  // state is overwritten only on a successful read.
  state = std::move(*read);
  return StateFileRead::kRead;
}

// A missing file returns nullopt with an empty problem, so the caller tells "no state yet" from a
// failure by whether problem is empty.
std::optional<SyncState> loadSyncState(const std::filesystem::path& file, std::string& problem) {
  problem.clear();
  SyncState state;
  switch (readStateFile(file, kMaxStateBytes, state, problem)) {
    case StateFileRead::kMissing:
      return std::nullopt;
    case StateFileRead::kRead:
      return state;
    case StateFileRead::kRefused:
      problem += "; it is not used";
      return std::nullopt;
    case StateFileRead::kDamaged:
      return std::nullopt;
  }
  // Reached only for a value outside the four enumerators.
  return std::nullopt;
}

// Returns 0 on success or the error from create or commit; the digit taken from the path goes out
// as the calendar line, so this file read back under another calendar's name is refused.
int saveSyncState(const std::filesystem::path& file, const SyncState& state) {
  platform::ReplacedFile replaced(file, platform::ReplacedFile::Special::kRefused,
                                  platform::ReplacedFile::Links::kRefused);
  if (const int error = replaced.create(); error != 0) return error;
  return replaced.commit(writeSyncState(state, platform::calendarDigitOf(file)));
}

}  // namespace tembrola::sync
