// The entry form: one row of the entries screen on which an entry is typed (A-Add, P-Post
// Add) or changed (U-Update): date "MM/DD" at columns 18-22, status at 29, event text at
// 32-63, edited in place by the field editor. Enter checks the date and the status, reads
// the text back from the screen and stores the entry; Esc leaves without storing.
#pragma once

#include "shell/app.h"
#include "shell/step.h"

namespace tembrola::entries {

// The form in app.entries.entryMode (add, post add or update). REQUIRES for update: the
// work record holds the entry under the bar.
shell::Step entryForm(shell::App& app);

}  // namespace tembrola::entries
