// The leave box, opened by Esc on the entries screen: "LEAVE CALENDAR" and
// "Continue...(y/N)". Yes saves the calendar (its file is written only when the calendar
// changed) and goes back to the directory; any other key shows the entries screen again
// from its first entry.
#pragma once

#include "shell/app.h"
#include "shell/step.h"

namespace tembrola::entries {

// kShowDirectory after a saved calendar (table 1 released, app.calendarOpen false),
// kEntriesFromTop after any key but "Y". A save that fails ends the program through the
// "Exit Error:" line with the calendar's file name and the result code.
shell::Step leaveCalendar(shell::App& app);

}  // namespace tembrola::entries
