#include "sync/sync_run.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <set>

#include "exchange/calendar_import.h"
#include "exchange/import_window.h"
#include "platform/own_file.h"
#include "shell/dates.h"
#include "sync/sync_plan.h"
#include "sync/upload_journal.h"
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

// What the server listed: new and changed items, removed ones, and its sync token; and
// everything it named, to tell its later changes from this run's own.
struct Listing {
  std::vector<caldav::ItemVersion> changed;
  std::vector<std::string> removed;
  std::string token;
  std::map<std::string, std::string> named;  // href -> ETag
  std::set<std::string> namedRemoved;
};

// An event to create: its name and UID decided, and its object, before it is sent.
struct NewEvent {
  std::string name;
  std::string uid;
  std::string ics;
  SyncedEntry entry;
};

// The entries' identities, in order: two lists that hold the same entries compare equal.
std::vector<std::tuple<int, int, int, std::string>> identities(const std::vector<SyncedEntry>& entries) {
  std::vector<std::tuple<int, int, int, std::string>> out;
  for (const SyncedEntry& entry : entries) out.push_back(entry.identity());
  std::sort(out.begin(), out.end());
  return out;
}

// `entries` without one entry the same as each of `gone`.
std::vector<SyncedEntry> without(std::vector<SyncedEntry> entries, const std::vector<SyncedEntry>& gone) {
  for (const SyncedEntry& entry : gone) {
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const SyncedEntry& e) { return e.sameAs(entry); });
    if (found != entries.end()) entries.erase(found);
  }
  return entries;
}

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

    if (!request_.journal.empty()) pending_ = loadUploadJournal(request_.journal);
    std::optional<Listing> listing = list();
    if (!listing) return finishUnchanged();
    ServerView view;
    view.removed = listing->removed;
    bool complete = true;
    if (!read(*listing, view, complete)) return finishUnchanged();
    for (const std::string& href : dav_->outsideHrefs())
      result_.notes.push_back(href + " is not in the linked calendar; left alone");
    SyncState known = state_;
    recogniseOwn(known, view, complete);

    PlanInput input{known, localEntries(), std::move(view), request_.today.civil(), window_.first, request_.edits};
    Plan plan = planSync(input);
    if (isMassDeletion(plan) && !request_.force) {
      result_.problems.push_back(massDeletionMessage(plan));
      return finishUnchanged();
    }
    result_.counts.conflicts = plan.conflicts;
    result_.state = plan.state;
    result_.state.relist = false;
    // The days read so far: written again only when the window reaches further, not daily.
    const int first = dayNumber(window_.first), last = dayNumber(window_.last);
    result_.state.windowFirst = state_.windowFirst == 0 ? first : std::min(state_.windowFirst, first);
    result_.state.windowLast = std::max(state_.windowLast, last);
    if (complete) result_.state.token = listing->token;
    result_.state.synced = true;
    changeHere(plan);
    changeThere(plan);
    settle(*listing, complete);
    // In a fixed order, so that a sync that changes nothing writes the state as it was.
    std::stable_sort(result_.state.items.begin(), result_.state.items.end(),
                     [](const SyncedItem& a, const SyncedItem& b) { return a.href < b.href; });
    // An entry an item changed there replaced here is a change received, not a deletion.
    result_.counts.deletedHere = std::max(0, result_.counts.deletedHere - std::min(plan.replacedHere, result_.counts.received));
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
    if (!state_.token.empty() && !state_.relist) {
      auto changes = dav_->changesSince(state_.token);
      if (const Failure* failure = failureOf(changes)) {
        if (failure->kind != FailureKind::kTokenInvalid) return fail(*failure);
      } else {
        auto& found = std::get<caldav::Changes>(changes);
        Listing listing{{}, {}, found.syncToken, {}, {}};
        for (const auto& item : found.changed) listing.named[item.href] = item.etag;
        listing.namedRemoved.insert(found.removed.begin(), found.removed.end());
        // Every item the report names is read: a server may give a changed item an ETag
        // it gave before (a counter that starts again when an item is made anew).
        for (auto& item : found.changed) listing.changed.push_back(std::move(item));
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
    Listing listing{{}, {}, token, {}, {}};
    std::set<std::string> present;
    for (auto& item : all) {
      present.insert(item.href);
      listing.named[item.href] = item.etag;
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

  // Items the journal says this program sent, found on the server as it sent them, are
  // known items: their entries here are what they stand for, changed here since or not.
  void recogniseOwn(SyncState& known, ServerView& view, bool complete) {
    if (pending_.empty()) return;
    // Uploads of a run before not found in a listing cut short may yet be found.
    if (!complete)
      for (const PlannedUpload& upload : pending_)
        if (std::none_of(view.changed.begin(), view.changed.end(),
                         [&](const ServerItem& item) { return isUploadHref(upload, item.href); }))
          result_.unsettled.push_back(upload);
    std::erase_if(view.changed, [&](const ServerItem& item) {
      const auto upload = std::find_if(pending_.begin(), pending_.end(),
                                       [&](const PlannedUpload& u) { return isUploadHref(u, item.href); });
      if (upload == pending_.end()) return false;
      std::vector<SyncedEntry> given = item.entries;
      given.insert(given.end(), item.earlyEntries.begin(), item.earlyEntries.end());
      if (identities(given) != identities(upload->entries)) return false;  // changed there since
      SyncedItem own{item.href, item.etag, given, 0, item.outside};
      const auto at = std::find_if(known.items.begin(), known.items.end(),
                                   [&](const SyncedItem& k) { return k.href == item.href; });
      if (at != known.items.end())
        *at = std::move(own);
      else
        known.items.push_back(std::move(own));
      return true;
    });
  }

  // The token after this run's own writes: the server's changes since the listing must be
  // exactly those writes, else a change of someone else's may hide behind the new token (a
  // server that names only the difference between two tokens never names an item made and
  // deleted in between) and the next sync lists the collection afresh.
  void settle(const Listing& listing, bool complete) {
    if (written_.empty() && erased_.empty()) return;
    if (listing.token.empty()) return;  // no tokens: the collection is listed whole every time
    if (!complete) {
      result_.state.relist = true;
      return;
    }
    auto changes = dav_->changesSince(listing.token);
    if (failureOf(changes) != nullptr) {
      result_.state.relist = true;
      return;
    }
    const auto& found = std::get<caldav::Changes>(changes);
    bool foreign = false;
    std::size_t confirmed = 0;
    for (const caldav::ItemVersion& item : found.changed) {
      if (const auto own = written_.find(item.href); own != written_.end()) {
        ++confirmed;
        if (own->second.empty())
          adoptETag(item.href, item.etag);
        else if (own->second != item.etag)
          foreign = true;
      } else if (const auto named = listing.named.find(item.href);
                 named == listing.named.end() || named->second != item.etag) {
        foreign = true;
      }
    }
    for (const std::string& href : found.removed) {
      if (erased_.count(href))
        ++confirmed;
      else if (!listing.namedRemoved.count(href))
        foreign = true;
    }
    if (confirmed != written_.size() + erased_.size()) foreign = true;
    result_.state.token = found.syncToken;
    if (foreign) result_.state.relist = true;
  }

  void adoptETag(const std::string& href, const std::string& etag) {
    for (SyncedItem& item : result_.state.items)
      if (item.href == href && item.etag.empty()) item.etag = etag;
  }

  // Reads the items that changed, and those that wait for room when there is room now.
  bool read(const Listing& listing, ServerView& view, bool& complete) {
    std::vector<std::string> hrefs;
    for (const caldav::ItemVersion& item : listing.changed) hrefs.push_back(item.href);
    // Items that found no room before are read again only when room was made: entries taken
    // out here since, or items gone from the server that leave their entries' places.
    const int room = exchange::calendarRoom(tables_, table_) - entryCount_;
    const bool roomMade = room > 0 || freesRoom(listing.removed);
    // Events outside the days read so far may be inside the window when it reaches further.
    const bool reachesFurther = windowReachesFurther();
    if (roomMade || reachesFurther) {
      std::set<std::string> asked(hrefs.begin(), hrefs.end());
      asked.insert(listing.removed.begin(), listing.removed.end());
      for (const SyncedItem& item : state_.items)
        if (((roomMade && item.waiting > 0) || (reachesFurther && mayReachFurther(item))) &&
            asked.insert(item.href).second)
          hrefs.push_back(item.href);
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
    std::set<std::string> listed;
    for (const caldav::ItemVersion& item : listing.changed) listed.insert(item.href);
    for (const caldav::ItemData& data : items) {
      view.changed.push_back(serverItemOf(data));
      view.changed.back().listedChanged = listed.count(data.href) > 0;
    }
    return true;
  }

  // An item with events outside the window, or a series, which may repeat beyond it.
  static bool mayReachFurther(const SyncedItem& item) {
    return item.outside > 0 || std::any_of(item.entries.begin(), item.entries.end(),
                                           [](const SyncedEntry& entry) { return !entry.occurrence.empty(); });
  }

  bool windowReachesFurther() const {
    if (state_.windowFirst == 0) return false;  // not known: the next sync knows it
    return dayNumber(window_.first) < state_.windowFirst || dayNumber(window_.last) > state_.windowLast;
  }

  bool freesRoom(const std::vector<std::string>& removed) const {
    const std::set<std::string> gone(removed.begin(), removed.end());
    return std::any_of(state_.items.begin(), state_.items.end(),
                       [&](const SyncedItem& item) { return !item.entries.empty() && gone.count(item.href); });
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
    std::vector<NewEvent> created;
    for (const SyncedEntry& entry : plan.uploads) {
      const std::string uid = newUid();
      created.push_back({uid.substr(0, uid.find('@')) + ".ics", uid,
                         request_.module.writeEventObject(entryRecordOf(entry, request_.today), uid, request_.now),
                         entry});
    }
    if (state_.readOnly) return settleReadOnly(plan, created);
    if (!writeJournal(plan.edits, created)) return;
    const int total = static_cast<int>(plan.removals.size() + plan.uploads.size());
    int done = 0;
    const auto told = [&] {
      if (request_.progress) request_.progress(++done, total);
    };
    // Deletions first: on a full server they make the room the rest may need.
    for (const ItemRemoval& removal : plan.removals) {
      if (const auto failure = dav_->remove(removal.href, removal.etag)) {
        if (failure->kind != FailureKind::kForbidden) return stop(*failure);
        removalRefused(removal.href, "(" + std::to_string(failure->httpStatus) + ")");
        told();
        continue;
      }
      std::erase_if(result_.state.items, [&](const SyncedItem& item) { return item.href == removal.href; });
      erased_.insert(removal.href);
      ++result_.counts.deletedThere;
      told();
    }
    if (!edit(plan.edits)) return;
    for (const NewEvent& event : created) {
      auto answer = dav_->create(event.name, event.ics);
      if (const Failure* failure = failureOf(answer); failure != nullptr && failure->kind == FailureKind::kForbidden) {
        createRefused(event.entry, "(" + std::to_string(failure->httpStatus) + ")");
        told();
        continue;
      }
      if (const Failure* failure = failureOf(answer); failure != nullptr && failure->kind == FailureKind::kPrecondition)
        if (auto stored = storedAlready(event)) answer = *stored;
      if (const Failure* failure = failureOf(answer)) {
        if (failure->httpStatus == 0) result_.unsettled.push_back({event.name, {event.entry}});
        return stop(*failure);
      }
      const auto& version = std::get<caldav::ItemVersion>(answer);
      result_.state.items.push_back({version.href, version.etag, {event.entry}, 0, 0});
      written_[version.href] = version.etag;
      ++result_.counts.sent;
      told();
    }
  }

  // Every upload written down before the first is sent; false (nothing sent) when it cannot be.
  bool writeJournal(const std::vector<ItemEdit>& edits, const std::vector<NewEvent>& created) {
    if (request_.journal.empty() || (edits.empty() && created.empty())) return true;
    std::vector<PlannedUpload> uploads = pending_;
    for (const ItemEdit& edit : edits) uploads.push_back({edit.href, entriesAfter(edit)});
    for (const NewEvent& event : created) uploads.push_back({event.name, {event.entry}});
    if (const int error = saveUploadJournal(request_.journal, uploads); error != 0) {
      result_.problems.push_back("cannot write " + request_.journal.filename().string() + ": " +
                                 platform::ownFileErrorText(error) + "; nothing was sent to the server");
      return false;
    }
    return true;
  }

  // A create refused because the name is taken: done already when the event there is this
  // one (a request sent again after its answer was lost).
  std::optional<caldav::ItemVersion> storedAlready(const NewEvent& event) {
    auto fetched = dav_->fetch({collectionPath() + event.name});
    if (failureOf(fetched) != nullptr) return std::nullopt;
    for (const caldav::ItemData& data : std::get<std::vector<caldav::ItemData>>(fetched))
      if (data.ics.find("UID:" + event.uid + "\r") != std::string::npos ||
          data.ics.find("UID:" + event.uid + "\n") != std::string::npos)
        return caldav::ItemVersion{data.href, data.etag};
    return std::nullopt;
  }

  // The path of the collection's URL, ending in "/".
  std::string collectionPath() const {
    const std::string& url = request_.settings.url;
    const std::size_t scheme = url.find("://");
    const std::size_t path = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    std::string out = path == std::string::npos ? "/" : url.substr(path);
    if (const std::size_t query = out.find_first_of("?#"); query != std::string::npos) out.erase(query);
    if (out.empty() || out.back() != '/') out += '/';
    return out;
  }

  // What the item stands for once the edit is made: what it had, without what went here,
  // with the entry it changed into.
  std::vector<SyncedEntry> entriesAfter(const ItemEdit& edit) const {
    for (const SyncedItem& item : result_.state.items) {
      if (item.href != edit.href) continue;
      std::vector<SyncedEntry> entries = without(item.entries, edit.gone);
      if (edit.standsFor)
        entries.push_back(*edit.standsFor);
      else if (edit.changedTo)
        entries.push_back(*edit.changedTo);
      return entries;
    }
    return edit.entriesAfter;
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
    std::map<std::string, const caldav::ItemData*> objects;
    for (const caldav::ItemData& data : std::get<std::vector<caldav::ItemData>>(fetched)) objects[data.href] = &data;
    for (const ItemEdit& edit : edits) {
      const auto object = objects.find(edit.href);
      if (object == objects.end()) {
        goneThere(edit.href);
        continue;
      }
      if (state_.readOnly) {
        editRefused(edit, *object->second, kReadOnly);
        continue;
      }
      exchange::ObjectRevision revision{edit.leftOut, std::nullopt};
      if (edit.changedFrom && edit.changedTo) revision.change = changeOf(*edit.changedFrom, *edit.changedTo);
      if (edit.days) revision.days = exchange::DaySpan{edit.days->first, edit.days->second};
      auto revised = revisedObject(object->second->ics, revision);
      if (const auto* error = std::get_if<exchange::ReadError>(&revised)) {
        // Never tried again: what changed here goes as an event of its own.
        result_.notes.push_back(edit.href + ": " + error->message + "; the entry changed here goes as a new event");
        for (SyncedItem& item : result_.state.items)
          if (item.href == edit.href) item.entries = without(item.entries, edit.gone);
        continue;
      }
      auto replaced = dav_->replace(edit.href, edit.etag, std::get<std::string>(revised));
      if (const Failure* failure = failureOf(replaced); failure != nullptr && failure->kind == FailureKind::kNotFound) {
        goneThere(edit.href);
        continue;
      }
      if (const Failure* failure = failureOf(replaced); failure != nullptr && failure->kind == FailureKind::kForbidden) {
        editRefused(edit, *object->second, "(" + std::to_string(failure->httpStatus) + ")");
        continue;
      }
      if (const Failure* failure = failureOf(replaced)) {
        if (failure->httpStatus == 0) result_.unsettled.push_back({edit.href, entriesAfter(edit)});
        stop(*failure);
        return false;
      }
      const std::vector<SyncedEntry> after = entriesAfter(edit);
      for (SyncedItem& item : result_.state.items) {
        if (item.href != edit.href) continue;
        item.etag = std::get<std::string>(replaced);
        item.entries = after;
      }
      written_[edit.href] = std::get<std::string>(replaced);
      if (edit.changedTo || edit.days) ++result_.counts.sent;
      result_.counts.deletedThere += static_cast<int>(edit.leftOut.size());
    }
    return true;
  }

  // --- refused there: the server's copy wins, an entry made here stays here ---

  static constexpr const char* kReadOnly = "(the calendar is read-only there)";

  // A calendar the server said is read-only: nothing is sent, every change here is settled
  // as a refused one.
  void settleReadOnly(const Plan& plan, const std::vector<NewEvent>& created) {
    for (const ItemRemoval& removal : plan.removals) removalRefused(removal.href, kReadOnly);
    edit(plan.edits);
    for (const NewEvent& event : created) createRefused(event.entry, kReadOnly);
  }

  void createRefused(const SyncedEntry& entry, const std::string& why) {
    result_.state.keptHere.push_back(entry);
    result_.refused.push_back(entryText(entry) + ": the server does not allow adding it " + why +
                              "; it stays here only and is not sent again");
  }

  void removalRefused(const std::string& href, const std::string& why) {
    const std::string named = namedEntries(href);
    auto fetched = dav_->fetch({href});
    const auto* items = std::get_if<std::vector<caldav::ItemData>>(&fetched);
    if (items == nullptr || items->empty()) {
      // Not read: the next sync lists the calendar afresh and reads it then.
      for (SyncedItem& item : result_.state.items)
        if (item.href == href) item.etag.clear();
      result_.state.relist = true;
      result_.refused.push_back(named + ": the server does not allow deleting its event " + why +
                                "; the next sync brings it back here");
      return;
    }
    takeServerCopy(href, {}, items->front());
    result_.refused.push_back(named + ": the server does not allow deleting its event " + why +
                              "; the server's copy is back here");
  }

  void editRefused(const ItemEdit& edit, const caldav::ItemData& data, const std::string& why) {
    // Named as the user knows it now: the entry as changed here.
    const std::string named = edit.changedTo ? entryText(edit.standsFor ? *edit.standsFor : *edit.changedTo)
                                             : namedEntries(edit.href);
    takeServerCopy(edit.href, entriesAfter(edit), data);
    result_.refused.push_back(named + ": the server does not allow changing its event " + why +
                              "; the server's version is back here");
  }

  // The item as the server has it replaces what stands for it here (`here`: its entries in
  // the calendar now).
  void takeServerCopy(const std::string& href, std::vector<SyncedEntry> here, const caldav::ItemData& data) {
    const ServerItem server = serverItemOf(data);
    SyncedItem* item = nullptr;
    for (SyncedItem& known : result_.state.items)
      if (known.href == href) item = &known;
    if (item == nullptr) return;
    item->etag = data.etag.empty() ? item->etag : data.etag;
    item->outside = server.outside;
    item->waiting = 0;
    item->entries.clear();
    for (const SyncedEntry& entry : server.earlyEntries) {
      const auto found = std::find_if(here.begin(), here.end(), [&](const SyncedEntry& e) { return e.sameAs(entry); });
      if (found == here.end()) continue;
      item->entries.push_back(*found);
      here.erase(found);
    }
    std::vector<SyncedEntry> comeBack;
    for (const SyncedEntry& entry : server.entries) {
      const auto found = std::find_if(here.begin(), here.end(), [&](const SyncedEntry& e) { return e.sameAs(entry); });
      if (found == here.end()) {
        comeBack.push_back(entry);
        continue;
      }
      item->entries.push_back(*found);
      here.erase(found);
    }
    for (const SyncedEntry& entry : here)
      if (removeHere(entry)) ++result_.counts.deletedHere;
    for (const SyncedEntry& entry : comeBack) {
      const exchange::ImportSummary added = exchange::addImportedEntries(tables_, table_, entryCount_,
                                                                         {importedEntryOf(entry)}, request_.today);
      entryCount_ = added.entryCount;
      if (added.added == 1) {
        ++result_.counts.received;
        item->entries.push_back(entry);
      } else if (added.didNotFit == 1) {
        ++item->waiting;
      }
    }
  }

  // The entries here an item stands for, for a message.
  std::string namedEntries(const std::string& href) const {
    for (const SyncedItem& item : result_.state.items)
      if (item.href == href && !item.entries.empty()) return entryText(item.entries.front());
    return href;
  }

  static std::string entryText(const SyncedEntry& entry) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", entry.year, entry.month, entry.day);
    return std::string(date) + " \"" + entry.text + "\"";
  }

  // An event to change is no longer there: the next sync lists the collection afresh and
  // sees it gone (what changed here then goes as a new event).
  void goneThere(const std::string& href) {
    result_.state.relist = true;
    result_.notes.push_back(href + " is gone from the server; the next sync lists the calendar afresh");
  }

  std::variant<std::string, exchange::ReadError> revisedObject(const std::string& ics,
                                                               const exchange::ObjectRevision& revision) {
    try {
      return request_.module.reviseEventObject(ics, revision, request_.now);
    } catch (const std::exception& error) {
      return exchange::ReadError{std::string("cannot be changed (") + error.what() + ")"};
    }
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
  std::vector<PlannedUpload> pending_;         // the journal a run before left
  std::map<std::string, std::string> written_;  // href -> ETag of what this run stored
  std::set<std::string> erased_;               // hrefs this run deleted
};
}  // namespace

SyncResult syncCalendar(const SyncRequest& request, const SyncState& state, tables::TableEngine& tables, int table,
                        int entryCount) {
  // No fault of one calendar's sync ends the command: the calendar stays as it was loaded.
  std::string why;
  try {
    return Run(request, state, tables, table, entryCount).run();
  } catch (const std::exception& error) {
    why = error.what();
  } catch (...) {
    why = "an unknown error";
  }
  SyncResult stopped;
  stopped.state = state;
  stopped.changedNothing = true;
  stopped.problems.push_back("the sync stopped on an internal error (" + why + "); nothing here was changed");
  return stopped;
}

}  // namespace tembrola::sync
