#include "entries/entry_list.h"

#include <string>

#include "entries/entry_series.h"
#include "entries/message_area.h"
#include "entries/selection_arrow.h"
#include "shell/dates.h"
#include "tables/table_engine.h"

namespace tembrola::entries {

namespace {
constexpr int kTable = shell::kCalendarTable;
constexpr std::size_t kKeyUpToDay = 4;  // year byte, "MM", "/"

// The slot that holds the first entry dated after the entry's day, or 0 when there is
// none. The bound key is the entry's key with the day replaced by day + 1: no real date
// lies between the two, so it stands for the end of the entry's day (12/31 gives 12/32).
// Leaves the entries before the bound marked, and the one returned.
int firstSlotAfterDay(tables::TableEngine& tables, int table, const std::string& entry, shell::EntryRecord& move) {
  const std::string key = entry.substr(0, shell::entry_layout::kKeyLength);
  const int day = shell::splitDateKey(key).day;
  move.setKey(key.substr(0, kKeyUpToDay) + shell::twoDigits(day + 1));
  tables.markBelowKey(table, move.whole());
  return tables.nextSmallest(table, move.whole());
}

// Moves the entries in slots last down to first each one slot up, the top one first.
void shiftUp(tables::TableEngine& tables, int table, int first, int last, shell::EntryRecord& move) {
  for (int slot = last; slot >= first; --slot) {
    tables.readSlot(table, slot, move.whole());
    tables.writeSlot(table, slot + 1, move.whole());
  }
}
}  // namespace

std::optional<StoredEntry> storeInDateOrder(tables::TableEngine& tables, int table, int entryCount,
                                            const std::string& entry, shell::EntryRecord& move) {
  int target = 1;
  if (entryCount > 0) {
    if (tables.findFreeSlot(table, move.whole()) == 0) return std::nullopt;
    const int firstLater = firstSlotAfterDay(tables, table, entry, move);
    if (firstLater != 0) {
      shiftUp(tables, table, firstLater, entryCount, move);
      target = firstLater;
    } else {
      target = entryCount + 1;
    }
  }
  tables.writeSlot(table, target, entry);
  return StoredEntry{target, tables.clearMarks(table)};
}

std::optional<int> removeFromDateOrder(tables::TableEngine& tables, int table, int entryCount, int slot,
                                       shell::EntryRecord& move) {
  if (slot < 1 || slot > entryCount) return std::nullopt;
  // The last step copies the end marker from slot count + 1 down into slot count.
  for (int to = slot; to <= entryCount; ++to) {
    tables.readSlot(table, to + 1, move.whole());
    tables.writeSlot(table, to, move.whole());
  }
  return entryCount - 1;
}

void showStoredEntry(shell::App& app, const StoredEntry& stored) {
  shell::EntriesScreenState& state = app.entries;
  state.setEntryCount(stored.entryCount);
  eraseArrow(app);
  state.barRow = shell::EntriesScreenState::kFirstListRow;
  state.firstShownSlot = stored.slot;
}

bool insertEntry(shell::App& app) {
  const auto stored = storeInDateOrder(app.tables, kTable, app.entries.entryCount, app.work.whole(), app.move);
  if (!stored) {
    messagePrompt(app, kCalendarFullMessage);
    return false;
  }
  showStoredEntry(app, *stored);
  return true;
}

bool removeEntry(shell::App& app, int slot) {
  const auto count = removeFromDateOrder(app.tables, kTable, app.entries.entryCount, slot, app.move);
  if (!count) return false;
  app.entries.setEntryCount(*count);
  return true;
}

}  // namespace tembrola::entries
