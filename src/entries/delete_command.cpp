#include "entries/delete_command.h"

#include "entries/entry_list.h"
#include "entries/message_area.h"

namespace tembrola::entries {

std::optional<shell::Step> deleteCommand(shell::App& app) {
  if (messagePrompt(app, "Delete (y/N)") != 'Y') return std::nullopt;
  showWorkingIndicator(app);
  removeEntry(app, app.entries.barSlot());
  return shell::Step::kRedrawScreen;
}

}  // namespace tembrola::entries
