#include "entries/delete_command.h"

#include "entries/edit_journal.h"
#include "entries/entry_list.h"
#include "entries/message_area.h"
#include "tables/table_engine.h"

namespace tembrola::entries {

bool deleteEntry(shell::App& app, int slot) {
  if (slot < 1 || slot > app.entries.entryCount) return false;
  shell::EntryRecord deleted;
  app.tables.readSlot(shell::kCalendarTable, slot, deleted.whole());
  std::string name = app.currentFileName;
  name.erase(name.find_last_not_of(' ') + 1);
  // A journal that cannot be written only leaves the sync to find the deletion by itself.
  recordEntryDeletion(app.io.file(name), deleted);
  return removeEntry(app, slot);
}

std::optional<shell::Step> deleteCommand(shell::App& app) {
  if (messagePrompt(app, "Delete (y/N)") != 'Y') return std::nullopt;
  showWorkingIndicator(app);
  deleteEntry(app, app.entries.barSlot());
  return shell::Step::kRedrawScreen;
}

}  // namespace tembrola::entries
