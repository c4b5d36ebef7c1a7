#include "entries/entry_edits.h"

#include "entries/edit_journal.h"
#include "tables/table_engine.h"

namespace tembrola::entries {

namespace {
constexpr int kTable = shell::kCalendarTable;

// Writes down which entry `after` replaces, for the sync of a linked calendar. A journal
// that cannot be written only leaves the sync to find the change by itself.
void noteUpdate(EditedCalendar& calendar, int slot, const shell::EntryRecord& after) {
  shell::EntryRecord before;
  calendar.tables.readSlot(kTable, slot, before.whole());
  recordEntryEdit(calendar.file, before, after);
}
}  // namespace

EditedCalendar editedCalendar(const shell::App& app) {
  std::string name = app.currentFileName;
  name.erase(name.find_last_not_of(' ') + 1);
  return EditedCalendar{app.tables, app.entries.entryCount, app.io.file(name)};
}

bool deleteStoredEntry(EditedCalendar& calendar, int slot) {
  if (slot < 1 || slot > calendar.entryCount) return false;
  // Written down first, so a linked calendar's sync deletes the event whatever its date;
  // a journal that cannot be written only leaves the sync to find the deletion by itself.
  shell::EntryRecord deleted;
  calendar.tables.readSlot(kTable, slot, deleted.whole());
  recordEntryDeletion(calendar.file, deleted);
  const auto count = removeFromDateOrder(calendar.tables, kTable, calendar.entryCount, slot, calendar.move);
  if (!count) return false;
  calendar.entryCount = *count;
  return true;
}

std::optional<StoredEntry> updateStoredEntry(EditedCalendar& calendar, int slot, const shell::EntryRecord& after,
                                             bool inPlace) {
  noteUpdate(calendar, slot, after);
  if (inPlace) {
    calendar.tables.writeSlot(kTable, slot, after.whole());
    return StoredEntry{slot, calendar.entryCount};
  }
  // A plain removal: the entry goes on as the updated one, it is not deleted.
  const auto count = removeFromDateOrder(calendar.tables, kTable, calendar.entryCount, slot, calendar.move);
  if (!count) return std::nullopt;
  calendar.entryCount = *count;
  const auto stored = storeInDateOrder(calendar.tables, kTable, calendar.entryCount, after.whole(), calendar.move);
  if (stored) calendar.entryCount = stored->entryCount;
  return stored;
}

}  // namespace tembrola::entries
