// The end of a print run into a command ("|lp", say): the program waits for the command to
// take what it was sent, but never blindly. It keeps reading keys, says on row 24 what it
// waits for, and Esc stops the wait together with the command.
#pragma once

#include "shell/app.h"

namespace tembrola::monthprint {

inline constexpr std::string_view kWaitingForPrinter = "Waiting for the printer command - Esc stops it";

// Returns once the run's command has ended, or after Esc stopped it. Returns at once when
// the run had no command or it is done already.
void waitForPrinterCommand(shell::App& app);

}  // namespace tembrola::monthprint
