// The selection arrow ══► left of the list at the bar row, and the "Top" and "End"
// indicators that take its place when the bar cannot move further. The indicators only
// show: the bar stays where it is and the next arrow drawing replaces them.
#pragma once

#include "shell/app.h"

namespace tembrola::entries {

// The arrow at the bar row, and three blanks on the row it came from (bar row + arrow
// direction).
void drawArrow(shell::App& app);
// Three blanks at the bar row.
void eraseArrow(shell::App& app);
// "Top" or "End" at a row, in the arrow's place.
void showTopIndicator(shell::App& app, int row);
void showEndIndicator(shell::App& app, int row);

}  // namespace tembrola::entries
