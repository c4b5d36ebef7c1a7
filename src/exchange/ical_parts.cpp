#include "exchange/ical_parts.h"

#include <array>

namespace tembrola::exchange {

namespace {
constexpr std::string_view kCalendar = "VCALENDAR";
constexpr std::string_view kEvent = "VEVENT";
constexpr std::string_view kInstanceOf = "RECURRENCE-ID";

// The names a component may have where the text is cut: the parser takes a BEGIN name by
// its known beginning ("VEVENTS" is an event to it), so any other name leaves the text whole.
constexpr std::array<std::string_view, 16> kComponentNames = {
    "VCALENDAR", "VEVENT",        "VTODO",     "VJOURNAL",  "VFREEBUSY", "VTIMEZONE", "STANDARD",  "DAYLIGHT",
    "VALARM",    "VAVAILABILITY", "AVAILABLE", "VPOLL",     "VVOTER",    "VLOCATION", "VRESOURCE", "PARTICIPANT"};

// The properties of an event an import reads (and its UID, where needed); the parser knows
// a property by its whole name.
constexpr std::array<std::string_view, 10> kPropertiesRead = {
    "DTSTART", "DTEND", "DURATION", "SUMMARY", "STATUS", "RRULE", "RDATE", "EXDATE", kInstanceOf, "X-TEMBROLA-STATUS"};

char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// REQUIRES: `upper` is upper case ASCII.
bool equalsNoCase(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (upperAscii(text[i]) != upper[i]) return false;
  return true;
}

bool isNameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool isComponentNameHere(std::string_view upper) {
  for (std::string_view name : kComponentNames)
    if (upper == name) return true;
  return upper.size() > 2 && upper.starts_with("X-");
}

// One line of the text as the parser reads it.
struct Line {
  enum class Kind {
    kProperty,   // any content line (or one the parser cannot read), by its name
    kBegin,      // "BEGIN:NAME"
    kEnd,        // "END:NAME"
    kUnusual,    // a BEGIN or END line of another form: the text stays whole
  };
  Kind kind;
  std::string_view name;  // a property's name as written; empty when it has none
  std::string component;  // of a BEGIN or END line, in upper case
  bool plainName;         // the name holds no quote or backslash, so it is what the parser reads
};

// The line's content ends before its line break (LF, or CR LF).
std::string_view contentOf(std::string_view line) {
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

Line lineOf(std::string_view line) {
  const std::string_view content = contentOf(line);
  Line read{Line::Kind::kProperty, {}, {}, true};
  std::size_t separator = 0;
  for (; separator < content.size(); ++separator) {
    const char c = content[separator];
    if (c == ';' || c == ':') break;
    if (c == '"' || c == '\\') read.plainName = false;
  }
  if (separator == content.size()) return read;  // no name: the parser only notes an error
  read.name = content.substr(0, separator);
  if (!read.plainName) return read;
  const bool begin = equalsNoCase(read.name, "BEGIN");
  if (!begin && !equalsNoCase(read.name, "END")) return read;
  const std::string_view value = content.substr(separator + 1);
  bool plain = content[separator] == ':' && !value.empty();
  for (char c : value) plain = plain && isNameCharacter(c);
  if (!plain) return {Line::Kind::kUnusual, read.name, {}, true};
  read.kind = begin ? Line::Kind::kBegin : Line::Kind::kEnd;
  read.component.reserve(value.size());
  for (char c : value) read.component.push_back(upperAscii(c));
  return read;
}

// Gathers the lines of one event that the import reads.
class EventGatherer {
 public:
  void begin(std::string_view line) {
    event_ = {std::string(line), false};
    uids_.clear();
    depth_ = 1;
    series_ = false;
  }

  // Takes a line of the event; true at its END.
  bool take(std::string_view line, const Line& read) {
    if (read.kind == Line::Kind::kBegin) ++depth_;
    if (read.kind == Line::Kind::kEnd) --depth_;
    if (read.kind != Line::Kind::kProperty) {
      if (depth_ == 0 && (series_ || event_.instanceOfSeries)) event_.lines.insert(firstLineEnd(), uids_);
      event_.lines.append(line);
      return depth_ == 0;
    }
    if (depth_ != 1) return false;  // a component inside the event: an alarm
    if (!read.plainName) {  // a name the parser cannot take for one of those read
      event_.lines.append(line);
      return false;
    }
    if (equalsNoCase(read.name, "UID")) {
      uids_.append(line);
      return false;
    }
    for (std::string_view name : kPropertiesRead) {
      if (!equalsNoCase(read.name, name)) continue;
      series_ = series_ || name == "RRULE" || name == "RDATE";
      event_.instanceOfSeries = event_.instanceOfSeries || name == kInstanceOf;
      event_.lines.append(line);
      break;
    }
    return false;
  }

  EventLines taken() { return std::move(event_); }

 private:
  std::size_t firstLineEnd() const { return event_.lines.find('\n') + 1; }

  EventLines event_;
  std::string uids_;  // its UID lines, kept where a series or an instance needs them
  int depth_ = 0;
  bool series_ = false;
};
}  // namespace

std::optional<CalendarParts> calendarParts(std::string_view text) {
  CalendarParts parts;
  parts.calendar.reserve(text.size() / 4);
  std::vector<std::string> open;
  std::size_t keptFrom = 0;  // where the text not yet given to the calendar begins
  bool inEvent = false;
  bool calendarSeen = false;
  EventGatherer event;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    end = end == std::string_view::npos ? text.size() : end + 1;
    const std::string_view line = text.substr(at, end - at);
    const Line read = lineOf(line);
    if (read.kind == Line::Kind::kUnusual) return std::nullopt;
    if (read.kind != Line::Kind::kProperty && !isComponentNameHere(read.component)) return std::nullopt;
    if (read.kind == Line::Kind::kEnd) {
      if (open.empty() || open.back() != read.component) return std::nullopt;
      open.pop_back();
    }
    if (inEvent && event.take(line, read)) {
      parts.events.push_back(event.taken());
      keptFrom = end;
      inEvent = false;
    }
    if (read.kind == Line::Kind::kBegin) {
      if (open.empty() && (calendarSeen || read.component != kCalendar)) return std::nullopt;  // one calendar alone
      calendarSeen = true;
      if (open.size() == 1 && open.front() == kCalendar && read.component == kEvent) {
        parts.calendar.append(text.substr(keptFrom, at - keptFrom));
        event.begin(line);
        inEvent = true;
      }
      open.push_back(read.component);
    }
    at = end;
  }
  if (!open.empty()) return std::nullopt;
  parts.calendar.append(text.substr(keptFrom));
  return parts;
}

}  // namespace tembrola::exchange
