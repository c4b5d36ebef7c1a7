// Clean (C on the entries screen): the entries above the bar whose date lies before today
// are taken out, oldest first, until the first one dated today or later; permanent ("P")
// and monthly ("M") entries come back one year later instead ("02/29" becomes "02/28").
// One whose next year no date key can hold stays where it is, and Clean says so.
#pragma once

#include "shell/app.h"
#include "shell/step.h"

namespace tembrola::entries {

shell::Step clean(shell::App& app);

}  // namespace tembrola::entries
