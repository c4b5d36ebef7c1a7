// The print dialog, opened with F3 on the entries screen: the first month, its year and
// the number of months, typed in the field editor (digits only), then the printing run.
//
//    1  ┌─────────────────────────────────┐
//    2  │  Calendar title                 │  f1-Help  f2-Calendar          <Esc>-Exit
//    3  └─────────────────────────────────┴─────────────────────────────────────────────
//    5  Enter the Starting Month & Year and Number of months to be printed.
//    7     Month: 06
//    8      Year: 1991
//    9  # Months: 01
//
// REQUIRES: a calendar open in table 1 and the work page active.
#pragma once

#include "shell/app.h"
#include "shell/step.h"

namespace tembrola::monthprint {

// Runs the dialog and the printing it asks for. A year outside 1980 to 2100 or a month
// outside 1 to 12 shows the dialog again with its presets; Enter otherwise prints and Esc
// does not. Either way returns kEntriesFromTop with the text window the whole screen.
// A printer failure halted at the error handler leaves by shell::HaltRequested.
shell::Step printDialog(shell::App& app);

}  // namespace tembrola::monthprint
