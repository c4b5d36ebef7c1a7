// Merging one calendar (the source) into another (the target), M at the directory prompt.
// A source entry is added unless the target already holds one with the same date key and
// the same event text; the target is then rewritten in date order, its own entries first
// among equal dates, and saved once, sorted (a merge cut short leaves the old target). The
// source is only read: its file is never written.
#pragma once

#include "shell/app.h"
#include "shell/step.h"

namespace tembrola::directory {

shell::Step mergeCalendars(shell::App& app);

}  // namespace tembrola::directory
