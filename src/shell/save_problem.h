// A save that failed must never throw edits away on its own: the user is told why (the
// system's message and number) and chooses to retry once they made room, to go back to
// what they were doing with the table still loaded and unsaved, or to give up, which ends
// through the exit-error line.
#pragma once

#include <string>
#include <string_view>

#include "shell/app.h"

namespace tembrola::shell {

enum class SaveOutcome { kSaved, kWentBack };
enum class SaveChoice { kRetry, kGoBack, kGiveUp };

// What "C" goes back to where a failed save offers a way back.
inline constexpr std::string_view kBackToCalendar = "Calendar";

// Writes "Cannot save NAME: reason (error N)" and the choices at the cursor in the current
// text window, and waits for "R" (retry), "C" (back, offered only when `backTo` is not
// empty, which names where it leads) or "G" (give up); other keys ring the bell.
SaveChoice askAfterFailedSave(App& app, const std::string& fileName, int cause, std::string_view backTo);

// Saves `table` under `fileName`. On failure asks as above (back to the calendar only when
// `mayGoBack`); giving up ends through exitError with the result code.
SaveOutcome saveOrAsk(App& app, int table, std::string& fileName, bool mayGoBack);

}  // namespace tembrola::shell
