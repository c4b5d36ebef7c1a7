// The three help boxes that open over the work page, wait for one key and vanish again,
// leaving every cell beneath them as it was: "Screen Edit Commands" (the editing keys),
// "Status Indicators" (the five entry statuses) and "Date Format".
//
// F1 on the entries screen and in the field editor shows all three in turn; the entry form
// shows the status box alone after a wrong status and the date box alone after a wrong
// date. A box does not put the cursor back: the caller positions it again. It leaves a
// colour set: black on cyan after the edit commands box (always followed by the status
// box), bright white on blue after the other two.
#pragma once

#include "shell/app.h"

namespace tembrola::editing {

enum class HelpBox { kScreenEditCommands, kStatusIndicators, kDateFormat };

// Draws the box on the work page, waits for a key (ordinary or extended; it is consumed)
// and restores the covered cells.
void showHelpBox(shell::App& app, HelpBox box);

// The F1 sequence: the three boxes one after another, each closed by its own key.
void showAllHelpBoxes(shell::App& app);

}  // namespace tembrola::editing
