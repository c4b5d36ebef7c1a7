#include "sync/sync_plan.h"

#include <algorithm>
#include <map>
#include <set>

#include "exchange/entry_time.h"

namespace tembrola::sync {

namespace {
using Identity = std::tuple<int, int, int, std::string>;

// The calendar's entries that no item has claimed yet, found by identity.
class Pool {
 public:
  explicit Pool(const std::vector<SyncedEntry>& entries) : entries_(entries), taken_(entries.size(), false) {
    for (std::size_t i = 0; i < entries.size(); ++i) byIdentity_.emplace(entries[i].identity(), i);
  }

  // Claims an entry the same as `entry`: the calendar's own (a P entry may stand in another
  // year), with the occurrence `entry` names. Nothing when none is left.
  std::optional<SyncedEntry> take(const SyncedEntry& entry) {
    auto [first, last] = byIdentity_.equal_range(entry.identity());
    for (auto at = first; at != last; ++at) {
      if (taken_[at->second]) continue;
      taken_[at->second] = true;
      SyncedEntry here = entries_[at->second];
      here.occurrence = entry.occurrence;
      return here;
    }
    return std::nullopt;
  }

  // Claims the entry that looks like a changed `gone`: the same text on another day first,
  // else the same day (a P entry only for a P entry) with another text.
  std::optional<SyncedEntry> takeChangeOf(const SyncedEntry& gone, bool sameDayOnly = false) {
    for (int pass = sameDayOnly ? 1 : 0; pass < 2; ++pass) {
      for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (taken_[i]) continue;
        const SyncedEntry& candidate = entries_[i];
        const bool sameText = candidate.text == gone.text;
        const bool sameDay = (candidate.status == kPermanent) == (gone.status == kPermanent) &&
                             candidate.month == gone.month && candidate.day == gone.day &&
                             (gone.status == kPermanent || candidate.year == gone.year);
        if (pass == 0 ? sameText : sameDay) {
          taken_[i] = true;
          return candidate;
        }
      }
    }
    return std::nullopt;
  }

  // Whether an entry the same as `entry` is left, without claiming it.
  bool holds(const SyncedEntry& entry) const {
    auto [first, last] = byIdentity_.equal_range(entry.identity());
    return std::any_of(first, last, [&](const auto& at) { return !taken_[at.second]; });
  }

  // Whether an entry left looks like a changed `gone`, without claiming it.
  bool holdsChangeOf(const SyncedEntry& gone) {
    const std::vector<bool> before = taken_;
    const bool found = takeChangeOf(gone).has_value();
    taken_ = before;
    return found;
  }

  // Claims an entry that is not `entry`, on its day: a new text there.
  std::optional<SyncedEntry> takeNewTextOf(const SyncedEntry& gone) { return takeChangeOf(gone, true); }

  std::vector<SyncedEntry> left() const {
    std::vector<SyncedEntry> out;
    for (std::size_t i = 0; i < entries_.size(); ++i)
      if (!taken_[i]) out.push_back(entries_[i]);
    return out;
  }

 private:
  const std::vector<SyncedEntry>& entries_;
  std::vector<bool> taken_;
  std::multimap<Identity, std::size_t> byIdentity_;
};

// Takes the entry the same as `entry` out of the list; false when it holds none.
bool takeFrom(std::vector<SyncedEntry>& list, const SyncedEntry& entry) {
  const auto found = std::find_if(list.begin(), list.end(), [&](const SyncedEntry& e) { return e.sameAs(entry); });
  if (found == list.end()) return false;
  list.erase(found);
  return true;
}

// The text after a leading "HH:MM ", and that time.
std::string summaryOf(const std::string& text) {
  return exchange::entryTimeOf(text) ? text.substr(exchange::kEntryTimeLength) : text;
}
std::string timeOf(const std::string& text) {
  return exchange::entryTimeOf(text) ? text.substr(0, exchange::kEntryTimeLength) : std::string();
}

// The entry with the event's new summary, its own time of day kept.
SyncedEntry renamed(SyncedEntry entry, const std::string& summary) {
  entry.text = timeOf(entry.text) + summary;
  if (entry.text.size() > shell::entry_layout::kEventTextWidth) entry.text.resize(shell::entry_layout::kEventTextWidth);
  while (!entry.text.empty() && entry.text.back() == ' ') entry.text.pop_back();
  return entry;
}

// An event over several days: entries of one summary, no occurrence of a series, no P.
bool isMultiDay(const SyncedItem& item) {
  if (item.entries.size() < 2) return false;
  const std::string summary = summaryOf(item.entries.front().text);
  return std::all_of(item.entries.begin(), item.entries.end(), [&](const SyncedEntry& entry) {
    return entry.occurrence.empty() && entry.status != kPermanent && summaryOf(entry.text) == summary;
  });
}

shell::CivilDate dayOf(const SyncedEntry& entry) { return {entry.year, entry.month, entry.day}; }

bool contains(const std::vector<SyncedEntry>& list, const SyncedEntry& entry) {
  return std::any_of(list.begin(), list.end(), [&](const SyncedEntry& e) { return e.sameAs(entry); });
}

class Planner {
 public:
  explicit Planner(const PlanInput& input) : input_(input), pool_(input.local) {
    for (const std::string& href : input.server.removed) removed_.insert(href);
    for (const ServerItem& item : input.server.changed) changed_[item.href] = &item;
  }

  Plan run() {
    plan_.state = input_.state;
    plan_.state.items.clear();
    plan_.state.keptHere.clear();
    plan_.linkedItems = static_cast<int>(input_.state.items.size());
    // Entries still here are claimed by their items before anything else looks.
    std::vector<Presence> presences;
    for (const SyncedItem& item : input_.state.items) presences.push_back(presenceOf(item));
    std::set<std::string> known;
    for (const SyncedItem& item : input_.state.items) known.insert(item.href);
    for (const ServerItem& item : input_.server.changed)
      if (!known.count(item.href)) newItem(item);
    // Entries the server refused to store stay here, not sent again; gone here, forgotten.
    for (const SyncedEntry& entry : input_.state.keptHere)
      if (auto here = pool_.take(entry)) plan_.state.keptHere.push_back(std::move(*here));
    // What the server changed claims its entries before changes here are looked for.
    for (std::size_t i = 0; i < input_.state.items.size(); ++i) {
      const SyncedItem& item = input_.state.items[i];
      const auto changed = changed_.find(item.href);
      if (removed_.count(item.href))
        removedThere(presences[i]);
      else if (changed != changed_.end() && changedSince(item, *changed->second))
        changedThere(item, presences[i], *changed->second);
    }
    for (std::size_t i = 0; i < input_.state.items.size(); ++i) {
      const SyncedItem& item = input_.state.items[i];
      const auto changed = changed_.find(item.href);
      if (removed_.count(item.href) || (changed != changed_.end() && changedSince(item, *changed->second))) continue;
      unchangedThere(item, presences[i], changed != changed_.end() ? changed->second : nullptr);
    }
    plan_.uploads = pool_.left();
    std::stable_sort(plan_.additions.begin(), plan_.additions.end(), [](const Addition& a, const Addition& b) {
      return std::tie(a.entry.year, a.entry.month, a.entry.day) < std::tie(b.entry.year, b.entry.month, b.entry.day);
    });
    return std::move(plan_);
  }

 private:
  static bool changedSince(const SyncedItem& old, const ServerItem& now) {
    return now.listedChanged || now.etag != old.etag;
  }

  struct Presence {
    std::vector<SyncedEntry> here;     // its entries the calendar still holds
    std::vector<SyncedEntry> missing;  // gone since, from today on
  };

  Presence presenceOf(const SyncedItem& item) {
    Presence presence;
    for (const SyncedEntry& entry : item.entries) {
      if (auto here = pool_.take(entry))
        presence.here.push_back(std::move(*here));
      else if (entry.status == kPermanent || !entry.isBefore(input_.today) || changedOnPurpose(entry))
        presence.missing.push_back(entry);  // the past that left is history (Clean): forgotten
    }
    return presence;
  }

  // A past entry inside the window that the edits written down deleted, or updated into an
  // entry the calendar holds: a deliberate change its event follows.
  bool changedOnPurpose(const SyncedEntry& entry) const {
    if (beforeWindow(entry)) return false;
    return std::any_of(input_.edits.begin(), input_.edits.end(), [&](const EntryEdit& edit) {
      return edit.before.sameAs(entry) && (edit.deleted || pool_.holds(edit.after));
    });
  }

  // An entry Delete took out on purpose: a deletion, never looked at as a change.
  bool deletedOnPurpose(const SyncedEntry& entry) const {
    return std::any_of(input_.edits.begin(), input_.edits.end(),
                       [&](const EntryEdit& edit) { return edit.deleted && edit.before.sameAs(entry); });
  }

  // The entry here that stands for `entry`: one the item had, else one no item has.
  std::optional<SyncedEntry> claim(std::vector<SyncedEntry>& had, const SyncedEntry& entry) {
    const auto found = std::find_if(had.begin(), had.end(), [&](const SyncedEntry& e) { return e.sameAs(entry); });
    if (found != had.end()) {
      SyncedEntry here = *found;
      here.occurrence = entry.occurrence;
      had.erase(found);
      return here;
    }
    return pool_.take(entry);
  }

  bool beforeWindow(const SyncedEntry& entry) const { return entry.isBefore(input_.windowFirst); }

  void newItem(const ServerItem& item) {
    SyncedItem linked{item.href, item.etag, {}, 0, item.outside};
    for (const SyncedEntry& entry : item.earlyEntries)
      if (auto here = pool_.take(entry)) linked.entries.push_back(std::move(*here));
    for (const SyncedEntry& entry : item.entries) {
      if (auto here = pool_.take(entry))
        linked.entries.push_back(std::move(*here));
      else
        plan_.additions.push_back({item.href, entry});
    }
    plan_.state.items.push_back(std::move(linked));
  }

  // Gone from the server: its entries leave the calendar, except those before the window.
  // An entry changed here stays in the pool and goes back as a new event: the change wins.
  void removedThere(const Presence& presence) {
    bool any = false;
    for (const SyncedEntry& entry : presence.here) {
      if (beforeWindow(entry)) continue;
      plan_.removalsHere.push_back(entry);
      any = true;
    }
    if (any) ++plan_.deletedHere;
  }

  void changedThere(const SyncedItem& old, Presence presence, const ServerItem& now) {
    SyncedItem linked{old.href, now.etag, {}, 0, now.outside};
    for (const SyncedEntry& entry : now.earlyEntries)
      if (auto here = claim(presence.here, entry)) linked.entries.push_back(std::move(*here));
    for (const SyncedEntry& entry : now.entries) {
      if (auto here = claim(presence.here, entry)) {
        linked.entries.push_back(std::move(*here));  // unchanged, or the same change made on both sides
      } else {
        // New there, or deleted here while changed there: the change wins.
        takeFrom(presence.missing, entry);
        plan_.additions.push_back({old.href, entry});
      }
    }
    const std::size_t added = additionsFor(old.href);
    bool removedAny = false;
    int removed = 0;
    for (const SyncedEntry& entry : presence.here) {
      if (beforeWindow(entry)) continue;  // kept here, no longer linked
      plan_.removalsHere.push_back(entry);
      removedAny = true;
      ++removed;
    }
    plan_.replacedHere += std::min(removed, static_cast<int>(added));
    if (removedAny && linked.entries.empty() && now.entries.empty()) ++plan_.deletedHere;
    // Changed here as well: the version here stays here and goes there as an event of its own.
    for (const SyncedEntry& gone : presence.missing)
      if (!deletedOnPurpose(gone) && pool_.holdsChangeOf(gone)) ++plan_.conflicts;
    plan_.state.items.push_back(std::move(linked));
  }

  void unchangedThere(const SyncedItem& old, const Presence& presence, const ServerItem* readAgain) {
    SyncedItem kept{old.href, old.etag, presence.here, 0, old.outside};
    if (readAgain != nullptr) {
      // Read again for want of room before, or for a window that now reaches days the last
      // one did not: what was left out comes in.
      for (const SyncedEntry& entry : readAgain->entries)
        if (!contains(old.entries, entry) && (old.waiting > 0 || outsideLastWindow(entry)))
          plan_.additions.push_back({old.href, entry});
      kept.outside = readAgain->outside;
    } else {
      kept.waiting = old.waiting;
    }
    if (presence.missing.empty()) {
      plan_.state.items.push_back(std::move(kept));
      return;
    }
    if (isMultiDay(old) && !presence.here.empty()) return multiDayChanged(old, presence, std::move(kept));
    // Kept as it was until the server confirms the change.
    SyncedItem before = kept;
    before.entries.insert(before.entries.end(), presence.missing.begin(), presence.missing.end());
    plan_.state.items.push_back(std::move(before));

    ItemEdit edit{old.href, old.etag, {}, std::nullopt, std::nullopt, presence.here, presence.missing};
    bool series = false;
    for (const SyncedEntry& gone : presence.missing) {
      if (!gone.occurrence.empty()) {
        series = true;
        edit.leftOut.push_back(gone.occurrence);  // a changed occurrence: left out, the new entry sent on its own
        continue;
      }
      if (!edit.changedTo && !deletedOnPurpose(gone)) {
        if (auto now = takeEditOf(gone)) {
          edit.changedFrom = gone;
          edit.changedTo = now;
          edit.entriesAfter.push_back(*now);
        } else if (auto now = pool_.takeChangeOf(gone)) {
          edit.changedFrom = gone;
          edit.changedTo = now;
          edit.entriesAfter.push_back(*now);
        }
      }
    }
    if (series || edit.changedTo) {
      plan_.edits.push_back(std::move(edit));
    } else if (presence.here.empty()) {
      plan_.removals.push_back({old.href, old.etag});
    } else {
      // One day of an event over several days went: the event stays as it is.
      plan_.state.items.back().entries = presence.here;
    }
  }

  // Some days of an event over several days are gone here: renamed, shortened or kept there.
  void multiDayChanged(const SyncedItem& old, const Presence& presence, SyncedItem kept) {
    SyncedItem before = kept;
    before.entries.insert(before.entries.end(), presence.missing.begin(), presence.missing.end());
    for (const SyncedEntry& gone : presence.missing) {
      if (deletedOnPurpose(gone)) continue;
      const auto now = pool_.takeNewTextOf(gone);
      if (!now) continue;
      // A new text on one day: the event and all its days here take it.
      const std::string summary = summaryOf(now->text);
      ItemEdit edit{old.href, old.etag, {}, gone, renamed(gone, summary), {}, presence.missing, now, std::nullopt};
      for (const SyncedEntry& entry : presence.here) {
        const SyncedEntry other = renamed(entry, summary);
        if (other.text == entry.text) continue;
        plan_.removalsHere.push_back(entry);
        plan_.additions.push_back({old.href, other});
        edit.gone.push_back(entry);
      }
      plan_.edits.push_back(std::move(edit));
      plan_.state.items.push_back(std::move(before));
      return;
    }
    // Days deleted here: the event begins later or ends sooner; days in between stay there.
    const auto [firstHere, lastHere] = std::minmax_element(
        presence.here.begin(), presence.here.end(),
        [](const SyncedEntry& a, const SyncedEntry& b) { return a.isBefore(dayOf(b)); });
    const bool allDay = std::none_of(old.entries.begin(), old.entries.end(),
                                     [](const SyncedEntry& entry) { return exchange::entryTimeOf(entry.text); });
    int keptThere = 0;
    bool atAnEnd = false;
    for (const SyncedEntry& gone : presence.missing) {
      if (allDay && (gone.isBefore(dayOf(*firstHere)) || lastHere->isBefore(dayOf(gone))))
        atAnEnd = true;
      else
        ++keptThere;
    }
    before.outside += keptThere;
    kept.outside += keptThere;
    if (!atAnEnd) {
      plan_.state.items.push_back(std::move(kept));
      return;
    }
    ItemEdit edit{old.href, old.etag, {}, std::nullopt, std::nullopt, presence.here, presence.missing, std::nullopt,
                  std::make_pair(dayOf(*firstHere), dayOf(*lastHere))};
    plan_.edits.push_back(std::move(edit));
    plan_.state.items.push_back(std::move(before));
  }

  std::size_t additionsFor(const std::string& href) const {
    return static_cast<std::size_t>(std::count_if(plan_.additions.begin(), plan_.additions.end(),
                                                  [&](const Addition& a) { return a.href == href; }));
  }

  bool outsideLastWindow(const SyncedEntry& entry) const {
    const SyncState& state = input_.state;
    if (state.windowFirst == 0) return true;
    const int day = dayNumber(entry);
    return day < state.windowFirst || day > state.windowLast;
  }

  // The entry an Update made of `gone`, when the calendar holds it and no item has it.
  std::optional<SyncedEntry> takeEditOf(const SyncedEntry& gone) {
    for (const EntryEdit& edit : input_.edits)
      if (edit.before.sameAs(gone))
        if (auto now = pool_.take(edit.after)) return now;
    return std::nullopt;
  }

  const PlanInput& input_;
  Pool pool_;
  Plan plan_;
  std::set<std::string> removed_;
  std::map<std::string, const ServerItem*> changed_;
};
}  // namespace

Plan planSync(const PlanInput& input) { return Planner(input).run(); }

bool isMassDeletion(const Plan& plan) {
  const int linked = plan.linkedItems;
  const auto tooMany = [linked](int deleted) { return deleted >= kMassDeletion && deleted * 2 > linked; };
  return tooMany(static_cast<int>(plan.removals.size())) || tooMany(plan.deletedHere);
}

}  // namespace tembrola::sync
