#include "exchange/ical_text.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "exchange/utf8_text.h"
#include "exchange/visible_text.h"
#include "platform/cp437.h"

namespace tembrola::exchange {

namespace {
constexpr std::string_view kCalendarStart = "BEGIN:VCALENDAR";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t\r\n";
constexpr std::string_view kBegin = "BEGIN:";
constexpr std::string_view kEnd = "END:";
constexpr std::string_view kSummary = "SUMMARY";
constexpr std::size_t kQuotedLine = 40;

std::string_view withoutByteOrderMark(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  return text;
}

// The lines joined again where a writer folded them: a fold may fall inside a UTF-8
// sequence, which is whole again once unfolded.
std::string unfolded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    const std::size_t breakLength = crlf ? 2 : text[i] == '\n' ? 1 : 0;
    if (breakLength != 0 && i + breakLength < text.size() &&
        (text[i + breakLength] == ' ' || text[i + breakLength] == '\t')) {
      i += breakLength;  // the blank that begins the continuation goes too
      continue;
    }
    out += text[i];
  }
  return out;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// REQUIRES: `head` is upper case.
bool startsWithNoCase(std::string_view text, std::string_view head) {
  if (text.size() < head.size()) return false;
  for (std::size_t i = 0; i < head.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(head[i])) return false;
  return true;
}

bool startsLikeICalendar(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  return first != std::string_view::npos && startsWithNoCase(text.substr(first), kCalendarStart);
}

std::string_view trimmed(std::string_view line) {
  const std::size_t end = line.find_last_not_of(kBlanks);
  return end == std::string_view::npos ? std::string_view() : line.substr(0, end + 1);
}

// The SUMMARY of the first event that follows `from`, for naming where a stray line was.
std::string nextSummary(const std::vector<std::string_view>& lines, std::size_t from) {
  for (std::size_t i = from; i < lines.size(); ++i) {
    const std::string_view line = trimmed(lines[i]);
    if (!startsWithNoCase(line, kSummary)) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    return visibleText(line.substr(colon + 1), kQuotedLine);
  }
  return {};
}

// The text without END lines that close no open component, and a note for each.
std::string withoutStrayEnds(const std::string& text, std::vector<std::string>& notes) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.emplace_back(text.data() + at, end - at);
    at = end;
  }
  std::vector<std::string> open;
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = trimmed(lines[i]);
    if (startsWithNoCase(line, kBegin)) {
      open.push_back(upper(trimmed(line.substr(kBegin.size()))));
    } else if (startsWithNoCase(line, kEnd)) {
      const std::string name = upper(trimmed(line.substr(kEnd.size())));
      const auto match = std::find(open.rbegin(), open.rend(), name);
      if (match == open.rend()) {
        std::string note = "line " + std::to_string(i + 1) + ": \"" + visibleText(line, kQuotedLine) +
                           "\" closes nothing and was left out";
        const std::string next = nextSummary(lines, i + 1);
        if (!next.empty()) note += "; the event \"" + next + "\" after it is read";
        notes.push_back(std::move(note));
        continue;
      }
      open.erase(std::prev(match.base()), open.end());
    }
    out.append(lines[i]);
  }
  return out;
}
}  // namespace

std::variant<PreparedText, ReadError> prepareICalendarText(std::string_view bytes) {
  bytes = withoutByteOrderMark(bytes);
  if (bytes.find_first_not_of(kBlanks) == std::string_view::npos) return ReadError{"the file is empty"};
  if (bytes.find('\0') != std::string_view::npos) return ReadError{"not an iCalendar file: it is not text"};
  PreparedText prepared;
  std::string joined = unfolded(bytes);
  if (!platform::isValidUtf8(joined)) {
    joined = windows1252ToUtf8(joined);
    prepared.notes.emplace_back("the file is not UTF-8; it was read as Windows-1252 (Latin-1)");
  }
  if (!startsLikeICalendar(joined)) return ReadError{"not an iCalendar file: it does not begin with BEGIN:VCALENDAR"};
  prepared.text = withoutStrayEnds(joined, prepared.notes);
  return prepared;
}

}  // namespace tembrola::exchange
