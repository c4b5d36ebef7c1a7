// Reading the events of an iCalendar (RFC 5545) file with libical, as the entries they
// become. Each VEVENT gives entries dated by its DTSTART (a date-time gives its local date
// and puts "HH:MM " in front of the text); the SUMMARY is the text, in code page 437 and
// cut to 32; the status comes from X-TEMBROLA-STATUS, else "P" for a plain yearly rule,
// else "T". Recurrences (RRULE, RDATE, EXDATE, and moved or cancelled instances) are
// expanded by libical up to the end of next year. VTODO, VJOURNAL and cancelled events
// give nothing. A plain yearly event of status "P" gives one entry: a permanent entry
// comes back every year by itself (Clean moves it on).
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/today.h"

namespace tembrola::exchange {

// One entry to be: a real date in 1980..2076, status and code page 437 text (32 at most).
struct ImportedEntry {
  int year;
  int month;
  int day;
  char status;
  std::string text;
  int minuteOfDay;  // -1 for an all-day event; orders the entries of one day
};

struct EventReading {
  std::vector<ImportedEntry> entries;  // in the order the file gives them
  int outOfRange = 0;                  // events and dates a date key cannot hold
};

struct ReadError {
  std::string message;
};

inline constexpr std::size_t kMaxSummaryLength = 1000;  // characters; longer is not an event text

// The entries of the file, or why the file is refused as a whole (not iCalendar, not
// UTF-8 text, an event without a usable DTSTART, a SUMMARY beyond kMaxSummaryLength).
std::variant<EventReading, ReadError> readICalendar(std::string_view text, const shell::Today& today);

}  // namespace tembrola::exchange
