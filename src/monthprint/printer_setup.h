// Printer setup, reached with P at the directory prompt: the user picks one of five
// predefined printers or types up to 24 codes as decimal numbers. The choice goes into the
// settings record of the calendar directory (slot 11), which is rebuilt from blanks with
// only the highlight range byte carried over; nothing is written unless a choice is saved.
//
// REQUIRES: the directory table is loaded (as it is at the directory prompt) and
// app.settings.printerCodes holds the codes read when it was loaded.
#pragma once

#include <string>
#include <string_view>

#include "shell/app.h"
#include "shell/step.h"

namespace tembrola::monthprint {

// The printer menu. Returns kLoadDirectory after a choice was saved (the directory file is
// written and the table released), kListCalendars on Esc with nothing written. A failed
// save of the directory ends the program through the exit-error line.
shell::Step printerSetup(shell::App& app);

// A settings record of 30 characters: the option, the codes from position 2 (at most 24,
// blank-padded), blanks, and the highlight range byte in position 30.
std::string settingsRecord(char option, std::string_view codes, char highlightRange);

}  // namespace tembrola::monthprint
