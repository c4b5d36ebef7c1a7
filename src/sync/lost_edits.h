// A sync whose edit journal was lost (damaged, and set aside) cannot tell an Update that
// changed both an entry's date and its text from a deletion and a new entry. Rather than
// delete the event on that guess, such an item is let go from the state and the
// collection listed afresh: the event comes back here as it is there, the new entry goes
// there as its own, and both are named. An entry gone whose change is still recognisable
// (the same text on another day, or another text on its day) is left to the sync, which
// changes the event it came from.
#pragma once

#include <string>
#include <vector>

#include "shell/dates.h"
#include "sync/sync_state.h"

namespace tembrola::sync {

struct LostEditsOutcome {
  SyncState state;                  // the state to sync from
  std::vector<std::string> kept;    // the entries kept on both sides, "TEXT on YYYY-MM-DD"
};

// `local` are the calendar's entries (year markers left out).
LostEditsOutcome keepWhatLostEditsMayHaveChanged(const SyncState& state, const std::vector<SyncedEntry>& local,
                                                 const shell::CivilDate& today);

}  // namespace tembrola::sync
