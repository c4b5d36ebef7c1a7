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
  // For an occurrence of a repeating event: its recurrence identifier as written in the
  // series' own zone ("20261214" or "20261214T090000", "...Z" in UTC), what an EXDATE names.
  // Empty for a single event and for a permanent entry, which stands for its whole series.
  std::string occurrence = {};
  // What making the text changed, for the import to name: the text was cut to the 32
  // characters an entry holds; characters without a form in an entry were replaced.
  bool cut = false;
  int replaced = 0;
};

}  // namespace tembrola::exchange
