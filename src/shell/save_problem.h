// A save that failed must never throw edits away on its own: the user is told why (the
// system's message and number) and chooses to retry once they made room, to go back to
// what they were doing with the table still loaded and unsaved, or to give up, which ends
// through the exit-error line.
#pragma once

#include <string>

#include "shell/app.h"

namespace tembrola::shell {

enum class SaveOutcome { kSaved, kWentBack };

// Saves `table` under `fileName`. On failure writes the problem and the choices at the
// cursor in the current text window and waits for "R" (retry), "C" (back, offered only when
// `mayGoBack`) or "G" (give up: exitError with the result code); other keys ring the bell.
SaveOutcome saveOrAsk(App& app, int table, std::string& fileName, bool mayGoBack);

}  // namespace tembrola::shell
