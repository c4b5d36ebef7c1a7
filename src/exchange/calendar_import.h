// Adding imported entries to an open calendar table the way typing them would: each stored
// in date order behind the entries of its date, a year's marker made where the list enters
// a new year, nothing added that the calendar already holds (the merge's rule: same date,
// same text). Entries are taken earliest first, so a calendar that runs full keeps the
// earliest that fit. The calendar is read once and written back once: the entries taken are
// merged into it, not stored one by one.
#pragma once

#include <vector>

#include "exchange/imported_entry.h"
#include "shell/entry_record.h"
#include "shell/today.h"

namespace tembrola::tables {
class TableEngine;
}

namespace tembrola::exchange {

struct ImportSummary {
  int added = 0;
  int alreadyThere = 0;
  int didNotFit = 0;
  int yearMarkers = 0;  // markers made for the added entries
  int entryCount = 0;   // entries of the calendar afterwards
};

// The 40-byte record of an entry to be: its date key, weekday, status and text.
shell::EntryRecord recordOf(const ImportedEntry& entry, const shell::Today& today);

// The most entries the loaded table can hold: what an import keeps while it reads.
int calendarRoom(const tables::TableEngine& tables, int table);

// REQUIRES: the calendar is loaded as `table`, in date order, holding `entryCount` entries
// and no marks. `today` gives the weekday of the years the date service refuses.
ImportSummary addImportedEntries(tables::TableEngine& tables, int table, int entryCount,
                                 std::vector<ImportedEntry> entries, const shell::Today& today);

}  // namespace tembrola::exchange
