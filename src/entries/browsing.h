// The cursor keys of the entries screen: Down and Up move the bar one row (the list moves
// when the bar would leave it), Home, End, PgUp and PgDn jump. Each works on the bar row
// and first shown slot of app.entries; a redraw of the list is left to the caller's next
// step, kRedrawList, which ends with the arrow drawn at the new bar row.
#pragma once

#include <optional>

#include "shell/app.h"
#include "shell/step.h"

namespace tembrola::entries {

// Down and Up give kRedrawList when the list moves, or nothing when the arrow, "Top" or
// "End" has already been drawn on the screen as it stands.
std::optional<shell::Step> barDown(shell::App& app);
std::optional<shell::Step> barUp(shell::App& app);

// Home: slot 1 on row 8 with the bar on it.
shell::Step listHome(shell::App& app);
// End: the last entry on row 22 with the bar on it; with fewer than 15 entries slot 1 on
// row 8 and the bar on the last entry (row 8 when the calendar is empty).
shell::Step listEnd(shell::App& app);
// PgUp and PgDn: fifteen slots back or on, the bar on row 8; past the first or last
// entry they do as Home or End.
shell::Step pageUp(shell::App& app);
shell::Step pageDown(shell::App& app);

}  // namespace tembrola::entries
