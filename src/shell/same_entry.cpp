/*
 * Applies the same-entry rule by comparing record tails and walking the find-key matches in order.
 */
#include "shell/same_entry.h"

#include "tables/table_engine.h"

namespace tembrola::shell {

namespace {
using entry_layout::kEventText;
using entry_layout::kRecordLength;
}  // namespace

bool sameEventText(const std::string& a, const std::string& b) {
  return a.compare(kEventText, kRecordLength - kEventText, b, kEventText, kRecordLength - kEventText) == 0;
}

bool holdsSameEntry(tables::TableEngine& tables, int table, const std::string& entry, EntryRecord& scratch) {
  for (int from = 1;;) {
    // findKey writes the record it finds into scratch, so the key is set again before each search.
    // from moves past each hit, so every record with a duplicate key is tried until none is left
    // (0).
    scratch.setWhole(entry);
    const int found = tables.findKey(table, from, scratch.whole());
    if (found == 0) return false;
    if (sameEventText(scratch.whole(), entry)) return true;
    from = found + 1;
  }
}

}  // namespace tembrola::shell
