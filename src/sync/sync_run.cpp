#include "sync/sync_run.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>

#include "exchange/calendar_import.h"
#include "exchange/import_window.h"
#include "shell/dates.h"
#include "sync/sync_plan.h"
#include "tables/table_engine.h"

namespace tembrola::sync {

namespace {
using caldav::Answer;
using caldav::Failure;
using caldav::FailureKind;

constexpr char kYearMarker = '*';
constexpr const char* kUidDomain = "@tembrola";
constexpr shell::CivilDate kEarliestDay{shell::kKeyBaseYear, 1, 1};

template <class T>
const Failure* failureOf(const Answer<T>& answer) {
  return std::get_if<Failure>(&answer);
}

// A UID no other event has: 128 random bits.
std::string newUid() {
  std::random_device device;
  char text[64];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%04x%08x", device(), device() & 0xffff, device() & 0xffff,
                device() & 0xffff, device() & 0xffff, device());
  return std::string(text) + kUidDomain;
}

// What the server listed: new and changed items, removed ones, and its sync token.
struct Listing {
  std::vector<caldav::ItemVersion> changed;
  std::vector<std::string> removed;
  std::string token;
};

class Run {
 public:
  Run(const SyncRequest& request, const SyncState& state, tables::TableEngine& tables, int table, int entryCount)
      : request_(request),
        state_(state),
        tables_(tables),
        table_(table),
        entryCount_(entryCount),
        window_(exchange::defaultImportWindow(request.today)) {
    result_.state = state;
  }

  SyncResult run() {
    auto opened = request_.module.openDavSession(request_.settings);
    if (const Failure* failure = failureOf(opened)) return stopBeforeChanges(failure->message);
    dav_ = std::move(std::get<std::unique_ptr<caldav::DavSession>>(opened));

    std::optional<Listing> listing = list();
    if (!listing) return finishUnchanged();
    ServerView view;
    view.removed = listing->removed;
    bool complete = true;
    if (!read(*listing, view, complete)) return finishUnchanged();

    PlanInput input{state_, localEntries(), std::move(view), request_.today.civil(), window_.first};
    Plan plan = planSync(input);
    if (isMassDeletion(plan) && !request_.force) {
      result_.problems.push_back(massDeletionMessage(plan));
      return finishUnchanged();
    }
    result_.counts.conflicts = plan.conflicts;
    result_.state = plan.state;
    if (complete) result_.state.token = listing->token;
    result_.state.synced = true;
    changeHere(plan);
    changeThere(plan);
    // In a fixed order, so that a sync that changes nothing writes the state as it was.
    std::stable_sort(result_.state.items.begin(), result_.state.items.end(),
                     [](const SyncedItem& a, const SyncedItem& b) { return a.href < b.href; });
    countLeftThere();
    result_.requests = dav_->requestsSent();
    return std::move(result_);
  }

 private:
  SyncResult stopBeforeChanges(const std::string& problem) {
    result_.problems.push_back(problem);
    return finishUnchanged();
  }

  SyncResult finishUnchanged() {
    result_.changedNothing = true;
    result_.state = state_;
    if (dav_) result_.requests = dav_->requestsSent();
    return std::move(result_);
  }

  // --- what changed there ---

  std::optional<Listing> list() {
    std::map<std::string, std::string> known;
    for (const SyncedItem& item : state_.items) known[item.href] = item.etag;
    if (!state_.token.empty()) {
      auto changes = dav_->changesSince(state_.token);
      if (const Failure* failure = failureOf(changes)) {
        if (failure->kind != FailureKind::kTokenInvalid) return fail(*failure);
      } else {
        auto& found = std::get<caldav::Changes>(changes);
        Listing listing{{}, {}, found.syncToken};
        for (auto& item : found.changed)
          if (const auto at = known.find(item.href); at == known.end() || at->second != item.etag)
            listing.changed.push_back(std::move(item));
        for (auto& href : found.removed)
          if (known.count(href)) listing.removed.push_back(std::move(href));
        return listing;
      }
    }
    // From the start: the whole collection, with a token where the server keeps them. A
    // server that gave none before has no sync report: its ETags are listed straight away.
    std::vector<caldav::ItemVersion> all;
    std::string token;
    auto changes = state_.synced && state_.token.empty()
                       ? Answer<caldav::Changes>(Failure{FailureKind::kServerError, 0, "no sync report"})
                       : dav_->changesSince("");
    if (const Failure* failure = failureOf(changes)) {
      if (!canListInstead(*failure)) return fail(*failure);
      auto listed = dav_->list();
      if (const Failure* second = failureOf(listed)) return fail(*second);
      all = std::move(std::get<std::vector<caldav::ItemVersion>>(listed));
    } else {
      auto& found = std::get<caldav::Changes>(changes);
      all = std::move(found.changed);
      token = found.syncToken;
    }
    Listing listing{{}, {}, token};
    std::set<std::string> present;
    for (auto& item : all) {
      present.insert(item.href);
      if (const auto at = known.find(item.href); at == known.end() || at->second != item.etag)
        listing.changed.push_back(std::move(item));
    }
    for (const SyncedItem& item : state_.items)
      if (!present.count(item.href)) listing.removed.push_back(item.href);
    return listing;
  }

  // A server without the sync report answers it with an error, not with silence.
  static bool canListInstead(const Failure& failure) {
    return failure.kind == FailureKind::kForbidden || failure.kind == FailureKind::kNotFound ||
           failure.kind == FailureKind::kServerError || failure.kind == FailureKind::kTokenInvalid ||
           failure.kind == FailureKind::kMalformed;
  }

  std::nullopt_t fail(const Failure& failure) {
    result_.problems.push_back(failure.message);
    if (failure.kind == FailureKind::kUnauthorized) result_.unauthorized = true;
    return std::nullopt;
  }

  // Reads the items that changed, and those that wait for room when there is room now.
  bool read(const Listing& listing, ServerView& view, bool& complete) {
    std::vector<std::string> hrefs;
    for (const caldav::ItemVersion& item : listing.changed) hrefs.push_back(item.href);
    // Items that found no room before are read again while there is room, or may be once
    // the server's removals and changes are made here.
    const int room = exchange::calendarRoom(tables_, table_) - entryCount_;
    if (room > 0 || !listing.removed.empty() || !listing.changed.empty()) {
      std::set<std::string> asked(hrefs.begin(), hrefs.end());
      std::set<std::string> removed(listing.removed.begin(), listing.removed.end());
      for (const SyncedItem& item : state_.items)
        if (item.waiting > 0 && !asked.count(item.href) && !removed.count(item.href)) hrefs.push_back(item.href);
    }
    if (hrefs.empty()) return true;
    auto fetched = dav_->fetch(hrefs);
    if (const Failure* failure = failureOf(fetched)) {
      fail(*failure);
      return false;
    }
    auto& items = std::get<std::vector<caldav::ItemData>>(fetched);
    // An item gone between the listing and the reading is seen again by the next sync.
    if (items.size() < hrefs.size()) complete = false;
    for (const caldav::ItemData& data : items) view.changed.push_back(serverItemOf(data));
    return true;
  }

  ServerItem serverItemOf(const caldav::ItemData& data) {
    ServerItem item{data.href, data.etag, {}, {}, 0};
    exchange::ReadOptions options{window_, roomOfCalendar()};
    options.budget = &expansion_;
    auto reading = request_.module.readICalendar(data.ics, options);
    if (const auto* error = std::get_if<exchange::ReadError>(&reading)) {
      result_.notes.push_back(data.href + ": " + error->message + "; left on the server");
      item.outside = 1;
      return item;
    }
    const auto& events = std::get<exchange::EventReading>(reading);
    for (const std::string& why : events.skipped) result_.notes.push_back(data.href + ": " + why + "; left on the server");
    for (const exchange::ImportedEntry& entry : events.entries) item.entries.push_back(syncedEntryOf(entry));
    item.outside = events.beforeWindow + events.outOfRange + events.beyondRoom + static_cast<int>(events.skipped.size());
    if (events.beforeWindow > 0) {
      // Older events are never brought in, but an entry here may be one of them.
      exchange::ImportWindow early = window_;
      early.first = kEarliestDay;
      exchange::ReadOptions earlyOptions{early, roomOfCalendar()};
      earlyOptions.budget = &expansion_;
      auto again = request_.module.readICalendar(data.ics, earlyOptions);
      if (const auto* older = std::get_if<exchange::EventReading>(&again))
        for (const exchange::ImportedEntry& entry : older->entries)
          if (SyncedEntry synced = syncedEntryOf(entry); synced.isBefore(window_.first))
            item.earlyEntries.push_back(std::move(synced));
    }
    return item;
  }

  std::size_t roomOfCalendar() const { return static_cast<std::size_t>(exchange::calendarRoom(tables_, table_)); }

  std::vector<SyncedEntry> localEntries() {
    std::vector<SyncedEntry> entries;
    shell::EntryRecord record;
    for (int slot = 1; slot <= entryCount_; ++slot) {
      tables_.readSlot(table_, slot, record.whole());
      if (record.status() != kYearMarker) entries.push_back(syncedEntryOf(record));
    }
    return entries;
  }

  std::string massDeletionMessage(const Plan& plan) const {
    const int there = static_cast<int>(plan.removals.size());
    const std::string what = there >= plan.deletedHere
                                 ? std::to_string(there) + " of the " + std::to_string(plan.linkedItems) +
                                       " linked events on the server"
                                 : "the entries of " + std::to_string(plan.deletedHere) + " of the " +
                                       std::to_string(plan.linkedItems) + " linked events here";
    return "this sync would delete " + what + "; nothing was changed (sync --force does it)";
  }

  // --- here ---

  void changeHere(const Plan& plan) {
    for (const SyncedEntry& entry : plan.removalsHere)
      if (removeHere(entry)) ++result_.counts.deletedHere;
    std::map<std::string, SyncedItem*> items;
    for (SyncedItem& item : result_.state.items) items[item.href] = &item;
    for (const Addition& addition : plan.additions) {
      SyncedItem* item = items[addition.href];
      const exchange::ImportSummary added = exchange::addImportedEntries(
          tables_, table_, entryCount_, {importedEntryOf(addition.entry)}, request_.today);
      entryCount_ = added.entryCount;
      if (added.added == 1) {
        ++result_.counts.received;
        if (item != nullptr) item->entries.push_back(addition.entry);
      } else if (added.didNotFit == 1 && item != nullptr) {
        ++item->waiting;
      }
    }
  }

  // Takes out the entry (the first the same as it); false when the calendar holds none.
  bool removeHere(const SyncedEntry& entry) {
    shell::EntryRecord record;
    for (int slot = 1; slot <= entryCount_; ++slot) {
      tables_.readSlot(table_, slot, record.whole());
      if (record.status() == kYearMarker || !syncedEntryOf(record).sameAs(entry)) continue;
      // The last step copies the end marker down.
      for (int to = slot; to <= entryCount_; ++to) {
        tables_.readSlot(table_, to + 1, record.whole());
        tables_.writeSlot(table_, to, record.whole());
      }
      --entryCount_;
      return true;
    }
    return false;
  }

  // --- there ---

  void changeThere(const Plan& plan) {
    if (!edit(plan.edits)) return;
    for (const ItemRemoval& removal : plan.removals) {
      if (const auto failure = dav_->remove(removal.href, removal.etag)) return stop(*failure);
      std::erase_if(result_.state.items, [&](const SyncedItem& item) { return item.href == removal.href; });
      ++result_.counts.deletedThere;
    }
    for (const SyncedEntry& entry : plan.uploads) {
      const std::string uid = newUid();
      const std::string ics =
          request_.module.writeEventObject(entryRecordOf(entry, request_.today), uid, request_.now);
      auto created = dav_->create(uid.substr(0, uid.find('@')) + ".ics", ics);
      if (const Failure* failure = failureOf(created)) return stop(*failure);
      const auto& version = std::get<caldav::ItemVersion>(created);
      result_.state.items.push_back({version.href, version.etag, {entry}, 0, 0});
      ++result_.counts.sent;
    }
  }

  bool edit(const std::vector<ItemEdit>& edits) {
    if (edits.empty()) return true;
    std::vector<std::string> hrefs;
    for (const ItemEdit& edit : edits) hrefs.push_back(edit.href);
    auto fetched = dav_->fetch(hrefs);
    if (const Failure* failure = failureOf(fetched)) {
      stop(*failure);
      return false;
    }
    std::map<std::string, std::string> objects;
    for (const caldav::ItemData& data : std::get<std::vector<caldav::ItemData>>(fetched)) objects[data.href] = data.ics;
    for (const ItemEdit& edit : edits) {
      const auto object = objects.find(edit.href);
      if (object == objects.end()) {
        result_.problems.push_back(edit.href + " is gone from the server; the next sync sees to it");
        continue;
      }
      exchange::ObjectRevision revision{edit.leftOut, std::nullopt};
      if (edit.changedFrom && edit.changedTo) revision.change = changeOf(*edit.changedFrom, *edit.changedTo);
      auto revised = request_.module.reviseEventObject(object->second, revision, request_.now);
      if (const auto* error = std::get_if<exchange::ReadError>(&revised)) {
        result_.problems.push_back(edit.href + ": " + error->message + "; the event was not changed");
        continue;
      }
      auto replaced = dav_->replace(edit.href, edit.etag, std::get<std::string>(revised));
      if (const Failure* failure = failureOf(replaced)) {
        stop(*failure);
        return false;
      }
      for (SyncedItem& item : result_.state.items) {
        if (item.href != edit.href) continue;
        item.etag = std::get<std::string>(replaced);
        item.entries = edit.entriesAfter;
      }
      if (edit.changedTo) ++result_.counts.sent;
      result_.counts.deletedThere += static_cast<int>(edit.leftOut.size());
    }
    return true;
  }

  // A permanent entry stands for every year: its change is one of month and day only.
  static exchange::EntryChange changeOf(SyncedEntry from, const SyncedEntry& to) {
    if (from.status == kPermanent && to.status == kPermanent) from.year = to.year;
    return {importedEntryOf(from), importedEntryOf(to)};
  }

  void stop(const Failure& failure) {
    result_.problems.push_back(failure.message + "; the steps before it were done, the next sync does the rest");
  }

  void countLeftThere() {
    for (const SyncedItem& item : result_.state.items) result_.counts.leftThere += item.outside + item.waiting;
  }

  const SyncRequest& request_;
  const SyncState& state_;
  tables::TableEngine& tables_;
  int table_;
  int entryCount_;
  exchange::ImportWindow window_;
  exchange::ExpansionBudget expansion_;  // the repeating events of every item together
  std::unique_ptr<caldav::DavSession> dav_;
  SyncResult result_;
};
}  // namespace

SyncResult syncCalendar(const SyncRequest& request, const SyncState& state, tables::TableEngine& tables, int table,
                        int entryCount) {
  return Run(request, state, tables, table, entryCount).run();
}

}  // namespace tembrola::sync
