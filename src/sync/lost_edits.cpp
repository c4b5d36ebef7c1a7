#include "sync/lost_edits.h"

#include <algorithm>
#include <cstdio>

namespace tembrola::sync {

namespace {
// What the sync itself takes for a change of `gone`: the same text on another day, or the
// same day (a P entry only for a P entry) with another text.
bool looksChangedInto(const SyncedEntry& gone, const SyncedEntry& candidate) {
  if (candidate.text == gone.text) return true;
  const bool permanent = gone.status == kPermanent;
  return (candidate.status == kPermanent) == permanent && candidate.month == gone.month &&
         candidate.day == gone.day && (permanent || candidate.year == gone.year);
}

std::string named(const SyncedEntry& entry) {
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", entry.year, entry.month, entry.day);
  return "\"" + entry.text + "\" on " + date;
}
}  // namespace

LostEditsOutcome keepWhatLostEditsMayHaveChanged(const SyncState& state, const std::vector<SyncedEntry>& local,
                                                 const shell::CivilDate& today) {
  const auto linked = [&](const SyncedEntry& entry) {
    return std::any_of(state.items.begin(), state.items.end(), [&](const SyncedItem& item) {
      return std::any_of(item.entries.begin(), item.entries.end(), [&](const SyncedEntry& e) { return e.sameAs(entry); });
    });
  };
  std::vector<SyncedEntry> unlinked;
  for (const SyncedEntry& entry : local)
    if (!linked(entry)) unlinked.push_back(entry);
  const auto held = [&](const SyncedEntry& entry) {
    return std::any_of(local.begin(), local.end(), [&](const SyncedEntry& e) { return e.sameAs(entry); });
  };

  LostEditsOutcome outcome{state, {}};
  std::erase_if(outcome.state.items, [&](const SyncedItem& item) {
    bool unsure = false;
    for (const SyncedEntry& entry : item.entries) {
      // The past that left is history: the sync does nothing there for it.
      if (held(entry) || (entry.status != kPermanent && entry.isBefore(today))) continue;
      if (std::none_of(unlinked.begin(), unlinked.end(),
                       [&](const SyncedEntry& candidate) { return looksChangedInto(entry, candidate); })) {
        unsure = true;
        outcome.kept.push_back(named(entry));
      }
    }
    return unsure;
  });
  if (outcome.state.items.size() != state.items.size()) outcome.state.relist = true;
  return outcome;
}

}  // namespace tembrola::sync
