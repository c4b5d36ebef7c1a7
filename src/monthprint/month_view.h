// The month calendar view: a small box over the right half of the work page showing one
// month in a week grid, opened with F2 from the directory prompt, the entries screen and the
// field editor. Days on which the open calendar holds entries stand on red (this year and
// next year only, never after the last year a date key holds), today's number blinks
// yellow in the current month, and Left, Right, Up, Down and Home page through the months;
// any other key closes it. The cells beneath come back exactly as they were; nothing else
// changes.
//
// Without an open calendar (app.calendarOpen false) no day is marked and no table is read.
// The cursor is hidden while the view is open; the caller positions it again afterwards.
#pragma once

#include "shell/app.h"

namespace tembrola::monthprint {

// Saves rows 11 to 22, columns 40 to 76 of the work page, runs the view there with today's
// number blinking yellow, and restores the saved cells when it closes.
void openMonthView(shell::App& app);

// The view itself with its box at rows boxRow + 1 to boxRow + 12 from column boxColumn:
// draws the current month, pages on navigation keys and returns on any other key. Today's
// number takes todayColour (a foreground, 16 added to blink) in the current month only.
// It draws on the active page and saves nothing.
void runMonthView(shell::App& app, int boxRow, int boxColumn, int todayColour);

}  // namespace tembrola::monthprint
