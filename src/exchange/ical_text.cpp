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
// Stands for a blank that begins a SUMMARY until the parser is done: U+E000, private use.
constexpr std::string_view kKeptBlank = "\xEE\x80\x80";

std::string_view withoutByteOrderMark(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  return text;
}

// The length of the line break at `at` (CR LF or LF), 0 when there is none.
std::size_t lineBreakAt(std::string_view text, std::size_t at) {
  if (at < text.size() && text[at] == '\n') return 1;
  return text.substr(at, 2) == "\r\n" ? 2 : 0;
}

// The lines joined again where a writer folded them: a fold may fall inside a UTF-8
// sequence, which is whole again once unfolded, and old Mozilla writers left empty lines
// between a line and its continuation. One pass from line break to line break.
std::string unfolded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t newline = text.find('\n', at);
    if (newline == std::string_view::npos) {
      out.append(text.substr(at));
      break;
    }
    const std::size_t breakStart = newline > at && text[newline - 1] == '\r' ? newline - 1 : newline;
    out.append(text.substr(at, breakStart - at));
    std::size_t next = newline + 1;
    for (std::size_t length; (length = lineBreakAt(text, next)) != 0;) next += length;
    if (next < text.size() && (text[next] == ' ' || text[next] == '\t')) {
      at = next + 1;  // the blank that begins the continuation goes too
      continue;
    }
    out.append(text.substr(breakStart, next - breakStart));  // line breaks and the empty lines after them stay
    at = next;
  }
  return out;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// REQUIRES: `head` is upper case ASCII.
bool startsWithNoCase(std::string_view text, std::string_view head) {
  if (text.size() < head.size()) return false;
  for (std::size_t i = 0; i < head.size(); ++i) {
    const char c = text[i];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != head[i]) return false;
  }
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

// Components that stand only at the top of a calendar: one never holds another.
bool isTopLevel(std::string_view name) {
  return name == "VEVENT" || name == "VTODO" || name == "VJOURNAL" || name == "VFREEBUSY" || name == "VTIMEZONE";
}

// The names a component may have: RFC 5545's, later RFCs' and any X- name.
bool isComponentName(std::string_view name) {
  constexpr std::string_view kNames[] = {"VCALENDAR", "VEVENT", "VTODO", "VJOURNAL", "VFREEBUSY",
                                         "VTIMEZONE", "STANDARD", "DAYLIGHT", "VALARM", "VAVAILABILITY",
                                         "AVAILABLE", "VPOLL", "VVOTER", "VLOCATION", "VRESOURCE", "PARTICIPANT"};
  for (std::string_view known : kNames)
    if (name == known) return true;
  return name.starts_with("X-");
}

// A component begun and not yet ended.
struct OpenComponent {
  std::string name;
  std::size_t line;       // index of its BEGIN line
  std::size_t outStart;   // where its BEGIN line stands in the text kept
};

// "the VTODO \"Buy milk\" that begins on line 4", from the component's own lines.
std::string componentName(const std::vector<std::string_view>& lines, const OpenComponent& component,
                          std::size_t end) {
  std::string named = "the " + visibleText(component.name, kQuotedLine);
  for (std::size_t i = component.line + 1; i < end && i < lines.size(); ++i) {
    const std::string_view line = trimmed(lines[i]);
    if (startsWithNoCase(line, kBegin)) break;  // a component inside: not its SUMMARY
    if (!startsWithNoCase(line, kSummary)) continue;
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos) named += " \"" + visibleText(line.substr(colon + 1), kQuotedLine) + "\"";
    break;
  }
  return named + " that begins on line " + std::to_string(component.line + 1);
}

// The line, the blanks its SUMMARY value begins with written as kKeptBlank.
void appendWithSummaryBlanksKept(std::string& out, std::string_view line) {
  const bool summary = startsWithNoCase(line, kSummary) && line.size() > kSummary.size() &&
                       (line[kSummary.size()] == ':' || line[kSummary.size()] == ';');
  std::size_t colon = std::string_view::npos;
  if (summary) {
    bool quoted = false;  // a parameter value in quotes may hold ':'
    for (std::size_t i = kSummary.size(); i < line.size() && colon == std::string_view::npos; ++i) {
      if (line[i] == '"') quoted = !quoted;
      else if (line[i] == ':' && !quoted) colon = i;
    }
  }
  if (colon == std::string_view::npos) {
    out.append(line);
    return;
  }
  out.append(line.substr(0, colon + 1));
  std::size_t i = colon + 1;
  for (; i < line.size() && line[i] == ' '; ++i) out.append(kKeptBlank);
  out.append(line.substr(i));
}

// The text without END lines that close no open component, and without components that
// are broken: one closed by a misspelt END ("END:VTOOD") or never closed before the next
// event begins. A note says what was left out. The blanks a SUMMARY begins with are kept.
std::string withoutStrayEnds(const std::string& text, std::vector<std::string>& notes) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    lines.emplace_back(text.data() + at, end - at);
    at = end;
  }
  std::vector<OpenComponent> open;
  std::string out;
  out.reserve(text.size());
  // Leaves out the innermost open component (everything kept since its BEGIN).
  const auto dropInnermost = [&](std::size_t at, const std::string& why) {
    notes.push_back("line " + std::to_string(at + 1) + ": " + componentName(lines, open.back(), at) + " " + why +
                    "; it was left out");
    out.resize(open.back().outStart);
    open.pop_back();
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = trimmed(lines[i]);
    if (startsWithNoCase(line, kBegin)) {
      std::string name = upper(trimmed(line.substr(kBegin.size())));
      if (isTopLevel(name))
        while (open.size() > 1 && isTopLevel(open.back().name)) dropInnermost(i, "is never closed");
      open.push_back({std::move(name), i, out.size()});
    } else if (startsWithNoCase(line, kEnd)) {
      const std::string name = upper(trimmed(line.substr(kEnd.size())));
      const auto match = std::find_if(open.rbegin(), open.rend(), [&name](const OpenComponent& c) { return c.name == name; });
      if (match == open.rend()) {
        if (!isComponentName(name) && open.size() > 1) {
          dropInnermost(i, "ends with \"" + visibleText(line, kQuotedLine) + "\"");
          continue;
        }
        std::string note = "line " + std::to_string(i + 1) + ": \"" + visibleText(line, kQuotedLine) +
                           "\" closes nothing and was left out";
        const std::string next = nextSummary(lines, i + 1);
        if (!next.empty()) note += "; the event \"" + next + "\" after it is read";
        notes.push_back(std::move(note));
        continue;
      }
      open.erase(std::prev(match.base()), open.end());
    }
    appendWithSummaryBlanksKept(out, lines[i]);
  }
  return out;
}
}  // namespace

std::string summaryText(const char* parsed) {
  std::string text = parsed != nullptr ? parsed : "";
  std::size_t kept = 0;
  while (text.compare(kept, kKeptBlank.size(), kKeptBlank) == 0) kept += kKeptBlank.size();
  if (kept != 0) text.replace(0, kept, std::string(kept / kKeptBlank.size(), ' '));
  return text;
}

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
