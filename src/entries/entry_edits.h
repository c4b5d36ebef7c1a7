// The two deliberate edits of a stored entry: D-Delete takes it out, U-Update replaces it.
// The entries screen and the shell's delete and change both make them here, on the loaded
// calendar table, so that a linked calendar's sync learns of each in the same way (the edit
// journal beside the calendar's file, edit_journal.h).
#pragma once

#include <filesystem>
#include <optional>

#include "entries/entry_list.h"
#include "shell/app.h"
#include "shell/entry_record.h"

namespace tembrola::tables {
class TableEngine;
}

namespace tembrola::entries {

// A calendar loaded as the calendar table, as the edits take it.
struct EditedCalendar {
  tables::TableEngine& tables;
  int entryCount;               // its entries, slots 1 to entryCount; kept up to date
  std::filesystem::path file;   // its file "TEMBROLn.DTE", beside which the journal lies
  shell::EntryRecord move = {}; // shifts records between slots
};

// The calendar open on the entries screen; the screen takes entryCount back after an edit.
EditedCalendar editedCalendar(const shell::App& app);

// D: takes out the entry in the slot (the entries behind it move up one), written down
// first in the edit journal so that a linked calendar's event goes too, whatever the
// entry's date (Clean takes entries out without this). False for a slot outside
// 1..entryCount, which changes nothing.
bool deleteStoredEntry(EditedCalendar& calendar, int slot);

// U: replaces the entry in the slot with `after`, written down first for a linked
// calendar's sync. In place when `inPlace` (the form keeps an entry whose month and day
// did not change in its year and slot), else taken out and stored anew in date order
// behind the entries of its new date; the removal made the room. Where it went.
// REQUIRES: slot in 1..entryCount.
std::optional<StoredEntry> updateStoredEntry(EditedCalendar& calendar, int slot, const shell::EntryRecord& after,
                                             bool inPlace);

}  // namespace tembrola::entries
