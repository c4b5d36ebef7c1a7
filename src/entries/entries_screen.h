// The entries screen of the open calendar as steps of the main flow: shown from the top
// when a calendar is opened, redrawn after each command, and its command loop, which
// reads keys until a command hands on to another step. Esc leads to the leave box.
//
// REQUIRES for every step: the calendar is loaded as table 1, app.entries.entryCount is
// its count (and lastTopSlot with it), the title is set and the template is on page 0.
#pragma once

#include "entries/entries_template.h"  // drawEntriesTemplate, drawn at start-up
#include "shell/app.h"
#include "shell/main_flow.h"
#include "shell/step.h"

namespace tembrola::entries {

// Bar row 8, first shown slot 1, the template copied onto the work page, which becomes
// active and visible; then kRedrawScreen.
shell::Step entriesFromTop(shell::App& app);

// Title, cleared message area, entry count and clock; then kRedrawList. The first shown
// slot and bar row stay as they are.
shell::Step redrawScreen(shell::App& app);

// The fifteen list rows; then kCommandLoop.
shell::Step redrawList(shell::App& app);

// Draws the arrow, then reads keys (keeping the clock current) until one leads elsewhere:
// Esc kLeaveCalendar, F3 kPrintDialog, A, P and U kEntryForm (with the entry mode set;
// for U the entry under the bar in the work record), C kClean, D after a yes
// kRedrawScreen, a key that moves the list kRedrawList. F1 (help boxes), F2 (month
// view), moves of the bar within the list and unknown keys stay in the loop.
shell::Step commandLoop(shell::App& app);

// Binds the steps above and the leave box to kEntriesFromTop, kRedrawScreen,
// kRedrawList, kCommandLoop and kLeaveCalendar. kEntryForm and kClean, when nothing is
// bound to them yet, get a stand-in that goes back to the command loop.
void registerEntriesSteps(shell::StepTable& steps);

}  // namespace tembrola::entries
