// Printing month calendars from the screens: one page per month, each composed completely
// in memory (with an overflow dialog for every day whose entries do not fit) before it goes
// to the printer destination: the printer's bytes, or the pages of a PDF document when the
// destination's name ends in ".pdf". The banner page is the backdrop while printing, with
// "PRINTING" blinking on row 24.
//
// Esc stops a run at any keyboard check (after each day, after each small calendar and
// after each grid line): the month being composed is not printed, a page being sent to the
// printer stays unfinished (a PDF keeps only the months finished before). "H" in an
// overflow dialog stops it too, with nothing of that month sent. Printer failures go to the
// error handler, whose "H" abandons the run by throwing shell::HaltRequested. In every case
// the print run is ended on the printer and the text window is the whole screen again
// afterwards.
//
// REQUIRES: the open calendar in table 1, the text window of rows 4 to 24 on the work page.
#pragma once

#include "monthprint/print_run.h"
#include "shell/app.h"

namespace tembrola::monthprint {

// Prints the requested months one after another, December followed by January of the
// next year, until the last one or a stop.
void printMonths(shell::App& app, const PrintRequest& request);

// Clears the text window, copies the banner page onto the work page and writes "PRINTING"
// in blinking yellow at row 24, column 1.
void showPrintingScreen(shell::App& app);

}  // namespace tembrola::monthprint
