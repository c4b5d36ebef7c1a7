// The entries screen without title, count, clock or entries: drawn once at start-up on the
// template page, which is never shown. Showing the screen from the top copies it onto the
// work page, which clears the list and the message area in one step.
#pragma once

#include "shell/app.h"

namespace tembrola::entries {

// Draws the template on page 0. The visible and the active page stay as they were.
void drawEntriesTemplate(shell::App& app);

}  // namespace tembrola::entries
