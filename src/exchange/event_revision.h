// Changes made to a calendar object a server holds, where a synced calendar changed an
// entry of it: an occurrence of a repeating event left out (EXDATE), or the event moved
// or renamed. Only DTSTART/DTEND and SUMMARY change, with DTSTAMP and SEQUENCE as a change
// asks; every other property and component the object holds stays as it was.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "exchange/ical_text.h"
#include "exchange/imported_entry.h"
#include "shell/dates.h"

namespace tembrola::exchange {

// An entry the event gave, as it was and as it is now (texts in code page 437).
struct EntryChange {
  ImportedEntry before;
  ImportedEntry after;
};

// The days an all-day event covers, first and last.
struct DaySpan {
  shell::CivilDate first;
  shell::CivilDate last;
};

struct ObjectRevision {
  std::vector<std::string> leftOut;  // occurrences (ImportedEntry::occurrence) to leave out
  std::optional<EntryChange> change;  // of the event itself: a single event or a permanent entry
  std::optional<DaySpan> days = std::nullopt;  // an all-day event over several days made shorter
};

// The object with the revision made. A change of date keeps the event's length and, for
// an all-day or repeating event, its own first day moves by as many days as the entry did;
// a new time of day puts the event at that time in the local time zone. A SUMMARY is
// written only when the text after the time changed, so a long SUMMARY a calendar entry
// cannot hold survives a change of date.
std::variant<std::string, ReadError> reviseEventObject(std::string_view ics, const ObjectRevision& revision,
                                                       std::time_t stamp);

}  // namespace tembrola::exchange
