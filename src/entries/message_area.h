// The message area of the entries screen: columns 1 to 12 of the bar row and of row 8,
// left of the list. Questions such as "Delete (y/N)" and "File FULL" are asked there, and
// the working indicator shows there while the calendar is being changed.
#pragma once

#include <cstdint>
#include <string_view>

#include "shell/app.h"

namespace tembrola::entries {

// Twelve blanks at the bar row and at row 8.
void clearMessageArea(shell::App& app);

// Shows the message at the bar row, blinking, waits for a key (the clock is not kept
// current meanwhile), clears the message area and returns the key folded: a character
// with bits 5 and 7 cleared (lower case becomes upper case), an extended key as the
// character of its scan code. Callers take 'Y' as yes.
std::uint8_t messagePrompt(shell::App& app, std::string_view message);

// "2076 LIMIT" through the message prompt: a date after the last year a calendar can hold
// was not stored.
void showYearLimit(shell::App& app);

// "  Working   " blinking at row 8; the next redraw of the screen removes it.
void showWorkingIndicator(shell::App& app);

}  // namespace tembrola::entries
