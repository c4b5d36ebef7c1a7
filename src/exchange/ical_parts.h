// A prepared iCalendar text (ical_text.h) cut into the parts an import parses one at a
// time, so that a large file is never held as one tree: the calendar with everything but
// its events (its own properties and time zones), and the lines of each event. The parser
// reads an event alone exactly as inside its calendar, and what stands around the events
// keeps its place, as long as the file is one calendar whose components are plainly nested;
// any other text (several calendars, events outside one, an END that closes another
// component, an unusual BEGIN or END line) is not cut, and is parsed whole as before.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tembrola::exchange {

// One event as the import parses it: its lines without the properties an import never
// looks at, so the parser spends nothing on them. It reads the event's own DTSTART, DTEND,
// DURATION, SUMMARY, STATUS, RRULE, RDATE, EXDATE, RECURRENCE-ID and X-TEMBROLA-STATUS, and
// its UID where a series or a changed instance of one needs it.
struct EventLines {
  std::string lines;      // BEGIN:VEVENT to END:VEVENT
  bool instanceOfSeries;  // it has a RECURRENCE-ID: it is noted before any event is read
};

struct CalendarParts {
  std::string calendar;            // the text without its events
  std::vector<EventLines> events;  // in file order
};

// The parts of `text`, or nothing when it must be parsed whole.
std::optional<CalendarParts> calendarParts(std::string_view text);

}  // namespace tembrola::exchange
