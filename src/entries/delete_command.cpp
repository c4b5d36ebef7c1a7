#include "entries/delete_command.h"

#include "entries/entry_edits.h"
#include "entries/message_area.h"

namespace tembrola::entries {

std::optional<shell::Step> deleteCommand(shell::App& app) {
  if (messagePrompt(app, "Delete (y/N)") != 'Y') return std::nullopt;
  showWorkingIndicator(app);
  EditedCalendar calendar = editedCalendar(app);
  deleteStoredEntry(calendar, app.entries.barSlot());
  app.entries.setEntryCount(calendar.entryCount);
  return shell::Step::kRedrawScreen;
}

}  // namespace tembrola::entries
