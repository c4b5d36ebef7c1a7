// An entry to be, as an import or a sync reads it from an event.
#pragma once

#include <string>

namespace tembrola::exchange {

// A real date in 1980..2076, status and code page 437 text (32 at most).
struct ImportedEntry {
  int year;
  int month;
  int day;
  char status;
  std::string text;
  int minuteOfDay;  // -1 for an all-day event and a later day of a longer one; orders a day's entries
};

}  // namespace tembrola::exchange
