// The directory prompt "Enter Calendar Number or Option: " and the commands it runs:
// open a calendar by its display number, create, delete, retitle, exit, and the month view.
#pragma once

#include <optional>

#include "platform/key.h"
#include "shell/app.h"
#include "shell/main_flow.h"
#include "shell/step.h"

namespace tembrola::directory {

shell::Step directoryPrompt(shell::App& app);

// Reads one key, echoes it and ends the line. Returns the key; `number` is its digit value
// (0 for any key that is not a digit).
platform::Key readNumberKey(shell::App& app, int& number);
// Writes the message text in blinking yellow, waits for a key, then back to the prompt.
shell::Step showMessage(shell::App& app, std::string_view text);

shell::Step openCalendar(shell::App& app, int displayNumber);
shell::Step createCalendar(shell::App& app);
shell::Step deleteCalendar(shell::App& app);
shell::Step changeTitle(shell::App& app);

// Binds the directory steps: show, load, list, prompt and exit.
void registerDirectorySteps(shell::StepTable& steps);

}  // namespace tembrola::directory
