// A calendar as an iCalendar (RFC 5545) file, written with libical: one VEVENT per entry
// (year markers are left out), the status in X-TEMBROLA-STATUS and, for a permanent ("P")
// entry, RRULE:FREQ=YEARLY. An entry whose text begins with a time "HH:MM " is a timed
// event at that time in the local time zone (TZID with its VTIMEZONE), an hour long or to
// midnight, named by the text after the time; any other entry is an all-day event
// (DTSTART;VALUE=DATE) named by its text. Lines end in CRLF and are folded at 75 octets;
// text values are escaped.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "shell/entry_record.h"

namespace tembrola::exchange {

inline constexpr const char* kStatusProperty = "X-TEMBROLA-STATUS";
inline constexpr const char* kProductId = "-//Tembrola//Tembrola 3.3//EN";

struct CalendarToExport {
  char digit;                               // the calendar's file digit, part of every UID
  std::string title;                        // code page 437, blank-padded
  std::vector<shell::EntryRecord> entries;  // in date order, as the table holds them
};

// The UID of each entry stays the same from one export to the next while the entry keeps
// its date and text: calendar digit, date (month and day only for a permanent entry, which
// moves on a year at each Clean), a hash of the text and the number of earlier entries
// with the same three. `stamp` is the DTSTAMP of every event.
std::string writeICalendar(const CalendarToExport& calendar, std::time_t stamp);

// One entry as a calendar object of its own, as a CalDAV server keeps it: a VCALENDAR with
// one VEVENT (the UID given) and the VTIMEZONE it uses.
std::string writeEventObject(const shell::EntryRecord& entry, const std::string& uid, std::time_t stamp);

}  // namespace tembrola::exchange
