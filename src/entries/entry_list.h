// The two changes that keep a calendar's entries in order. The open calendar (table 1)
// holds its N entries in slots 1 to N with no gap, in ascending key order, entries of one
// date in the order they were inserted; slot N + 1 is the end marker. Every calendar has
// a spare slot behind its last one, so the end marker exists also when all are in use.
//
// Both work on app.entries.entryCount and keep it up to date. Other changes to table 1
// are an update in place with write slot and the merge's rebuilding of a whole table.
#pragma once

#include <optional>
#include <string>

#include "shell/app.h"

namespace tembrola::tables {
class TableEngine;
}

namespace tembrola::entries {

// Where a stored entry went and how many entries the table holds now.
struct StoredEntry {
  int slot;
  int entryCount;
};

// The table part of insertEntry, for callers without a screen: stores the 40-byte entry in
// the calendar table behind every entry of its date and before the first later one,
// moving the later entries up one slot through `move`, and recounts. Nothing when the
// table is full (nothing changes then).
// REQUIRES: the table is a calendar table in date order holding `entryCount` entries.
std::optional<StoredEntry> storeInDateOrder(tables::TableEngine& tables, int table, int entryCount,
                                            const std::string& entry, shell::EntryRecord& move);

// The table part of removeEntry, for callers without a screen: takes out the entry in the
// slot and moves the entries behind it (and the end marker) up one slot. The entry count
// afterwards; nothing for a slot outside 1..entryCount (nothing changes then).
std::optional<int> removeFromDateOrder(tables::TableEngine& tables, int table, int entryCount, int slot,
                                       shell::EntryRecord& move);

// Shows a stored entry on the first list row with the bar on it (the arrow erased at the
// old bar row) and takes the table's new entry count.
void showStoredEntry(shell::App& app, const StoredEntry& stored);

// Stores the work record (a complete entry) behind every entry of its date and before
// the first later one, moving the later entries up one slot, and recounts the entries.
// The screen is set to show the new entry on the first list row with the bar on it: the
// arrow is erased at the old bar row, the bar row becomes 8 and the first shown slot the
// new entry's slot. The work record is not changed.
// On a full table "File FULL" is shown through the message prompt and nothing changes;
// returns false then, true when the entry was stored.
// REQUIRES: the calendar is loaded as table 1 and app.entries.entryCount is its count.
bool insertEntry(shell::App& app);

// Takes out the entry in the slot and moves the entries behind it (and the end marker)
// up one slot; the entry count drops by one. A slot outside 1..entry count changes
// nothing; returns whether an entry was removed.
bool removeEntry(shell::App& app, int slot);

}  // namespace tembrola::entries
