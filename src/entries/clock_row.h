// The clock on row 24 of the entries screen and the wait for a key that keeps it current.
// The wait blocks until a key arrives or the clock's minute changes, whichever comes
// first, so an idle entries screen uses no processor time.
#pragma once

#include "platform/key.h"
#include "shell/app.h"

namespace tembrola::entries {

// A blank, the hours and minutes of the system time (HH:MM) and two blanks, at row 24
// from column 2; the cursor is hidden.
void drawClock(shell::App& app);

// Draws the clock, then waits for a key, drawing the clock again each time its minute
// passes.
platform::Key waitKeyWithClock(shell::App& app);

}  // namespace tembrola::entries
