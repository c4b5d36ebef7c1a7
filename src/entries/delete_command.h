// D-Delete on the entries screen: asks "Delete (y/N)" in the message area and, on "Y",
// removes the entry under the bar (deleteStoredEntry, which writes it down for a linked
// calendar's sync). There is no undo; the calendar's file changes only when the user
// leaves the calendar and confirms.
#pragma once

#include <optional>

#include "shell/app.h"
#include "shell/step.h"

namespace tembrola::entries {

// kRedrawScreen after a yes (the first shown slot and bar row stay as they were, also
// when the bar stood on an empty row and nothing was removed); nothing after any other
// answer, the arrow left where it is.
std::optional<shell::Step> deleteCommand(shell::App& app);

}  // namespace tembrola::entries
