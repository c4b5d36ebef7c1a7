// The rule that tells an entry a calendar already holds: the same date key and the same
// event text (characters 9 to 40); weekday and status are not compared. Merging and
// importing add only entries the target does not hold by this rule.
#pragma once

#include <string>

#include "shell/entry_record.h"

namespace tembrola::tables {
class TableEngine;
}

namespace tembrola::shell {

// True when the event texts (characters 9 to 40) of the two 40-byte records are equal.
bool sameEventText(const std::string& a, const std::string& b);

// True when the table holds an entry equal to `entry` by the rule above. The search goes
// through `scratch` (the key argument of find key), which is left holding the last record
// found or the entry.
bool holdsSameEntry(tables::TableEngine& tables, int table, const std::string& entry, EntryRecord& scratch);

}  // namespace tembrola::shell
