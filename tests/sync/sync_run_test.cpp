// One sync run against a collection kept in memory, whose requests can be made to fail at
// any point: a run cut short leaves the state as far as the server confirmed, and the next
// run neither sends twice nor takes anything for deleted; a run whose state was never
// written (killed) is put right by the next one; a sync without changes asks once.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "exchange/ical_export.h"
#include "exchange/ical_import.h"
#include "support/calendar_builder.h"
#include "support/local_zone.h"
#include "support/temp_folder.h"
#include "sync/sync_run.h"
#include "sync/upload_journal.h"
#include "tables/table_engine.h"

namespace tembrola::sync {
namespace {

using caldav::Answer;
using caldav::Failure;
using caldav::FailureKind;

// A calendar collection in memory, with a change log behind its sync tokens.
struct MemoryCollection {
  struct Item {
    std::string etag;
    std::string ics;
  };
  std::map<std::string, Item> items;
  std::vector<std::pair<int, std::string>> log;  // (version, href) of each change
  int version = 0;
  int etags = 0;
  std::vector<std::string> requests;  // "REPORT", "MULTIGET", "PUT", "DELETE"
  std::vector<std::string> fetched;   // every href a MULTIGET asked for
  int failAt = -1;                    // the number of the request that fails
  FailureKind failure = FailureKind::kServerError;
  bool withoutReport = false;  // a server that has no sync-collection report
  // A server that names only the difference between two tokens: an item made and deleted
  // after the token is not named (Xandikos).
  bool differenceOnly = false;
  std::map<std::string, int> madeAt;  // href -> version its item was made at
  bool storeThenRefuse = false;       // a create is stored, then answered 412 (sent twice)
  std::function<void()> onPut;        // another client's change, made as a PUT is stored
  int loseAnswerAt = -1;              // the number of the request stored whose answer is lost
  bool forbidWrites = false;          // every PUT and DELETE answered 403 (a calendar shared read-only)
  bool full = false;                  // every PUT answered 507 "Over quota"; a DELETE frees room

  void change(const std::string& href) { log.emplace_back(++version, href); }
  std::string put(const std::string& href, const std::string& ics) {
    if (!items.count(href)) madeAt[href] = version + 1;
    items[href] = {"\"" + std::to_string(++etags) + "\"", ics};
    change(href);
    return items[href].etag;
  }
  std::optional<Failure> ask(const char* what) {
    requests.push_back(what);
    if (static_cast<int>(requests.size()) - 1 == failAt) return Failure{failure, 500, "the server failed"};
    return std::nullopt;
  }
  int count(const std::string& what) const { return static_cast<int>(std::count(requests.begin(), requests.end(), what)); }
};

MemoryCollection* collection = nullptr;

class MemorySession : public caldav::DavSession {
 public:
  Answer<caldav::CollectionInfo> describe() override { return caldav::CollectionInfo{true, true, "Memory", token()}; }
  Answer<std::vector<caldav::ItemVersion>> list() override {
    if (auto failure = collection->ask("PROPFIND")) return *failure;
    std::vector<caldav::ItemVersion> all;
    for (const auto& [href, item] : collection->items) all.push_back({href, item.etag});
    return all;
  }
  Answer<caldav::Changes> changesSince(const std::string& since) override {
    if (auto failure = collection->ask("REPORT")) return *failure;
    if (collection->withoutReport) return Failure{FailureKind::kForbidden, 403, "no such report"};
    const int from = since.empty() ? 0 : std::stoi(since);
    caldav::Changes changes{{}, {}, token()};
    std::set<std::string> seen;
    for (const auto& [version, href] : collection->log) {
      if (version <= from || !seen.insert(href).second) continue;
      if (const auto at = collection->items.find(href); at != collection->items.end())
        changes.changed.push_back({href, at->second.etag});
      else if (from > 0 && !(collection->differenceOnly && collection->madeAt[href] > from))
        changes.removed.push_back(href);
    }
    return changes;
  }
  Answer<std::vector<caldav::ItemData>> fetch(const std::vector<std::string>& hrefs) override {
    if (auto failure = collection->ask("MULTIGET")) return *failure;
    collection->fetched.insert(collection->fetched.end(), hrefs.begin(), hrefs.end());
    std::vector<caldav::ItemData> data;
    for (const std::string& href : hrefs)
      if (const auto at = collection->items.find(href); at != collection->items.end())
        data.push_back({href, at->second.etag, at->second.ics});
    return data;
  }
  Answer<caldav::ItemVersion> create(const std::string& name, const std::string& ics) override {
    if (auto failure = collection->ask("PUT")) return *failure;
    if (auto refused = refusedWrite(true)) return *refused;
    const std::string href = "/cal/" + name;
    if (collection->items.count(href)) return Failure{FailureKind::kPrecondition, 412, "exists"};
    const std::string etag = collection->put(href, ics);
    if (collection->onPut) collection->onPut();
    if (static_cast<int>(collection->requests.size()) - 1 == collection->loseAnswerAt)
      return Failure{FailureKind::kTimeout, 0, "no answer"};
    if (collection->storeThenRefuse) return Failure{FailureKind::kPrecondition, 412, "exists"};
    return caldav::ItemVersion{href, etag};
  }
  Answer<std::string> replace(const std::string& href, const std::string& etag, const std::string& ics) override {
    if (auto failure = collection->ask("PUT")) return *failure;
    if (auto refused = refusedWrite(true)) return *refused;
    const auto at = collection->items.find(href);
    if (at == collection->items.end() || at->second.etag != etag)
      return Failure{FailureKind::kPrecondition, 412, "the event changed on the server"};
    return collection->put(href, ics);
  }
  std::optional<Failure> remove(const std::string& href, const std::string& etag) override {
    if (auto failure = collection->ask("DELETE")) return failure;
    if (auto refused = refusedWrite(false)) return refused;
    collection->full = false;
    const auto at = collection->items.find(href);
    if (at != collection->items.end() && at->second.etag != etag)
      return Failure{FailureKind::kPrecondition, 412, "the event changed on the server"};
    collection->items.erase(href);
    collection->change(href);
    return std::nullopt;
  }
  int requestsSent() const override { return static_cast<int>(collection->requests.size()); }

 private:
  static std::string token() { return std::to_string(collection->version); }
  static std::optional<Failure> refusedWrite(bool put) {
    if (collection->forbidWrites) return Failure{FailureKind::kForbidden, 403, "the server does not allow it (403)"};
    if (put && collection->full)
      return Failure{FailureKind::kServerError, 507, "the server has no room for it (507: \"Over quota\")"};
    return std::nullopt;
  }
};

Answer<std::unique_ptr<caldav::DavSession>> openMemorySession(const caldav::SessionSettings&) {
  return std::unique_ptr<caldav::DavSession>(std::make_unique<MemorySession>());
}

constexpr SyncModule kModule{{kSyncModuleInterface, sizeof(SyncModule)},
                             &openMemorySession,
                             &exchange::readICalendar,
                             &exchange::writeEventObject,
                             &exchange::reviseEventObject,
                             nullptr};  // finding calendars is not part of a run

std::string eventObject(const std::string& uid, const std::string& date, const std::string& summary) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
         "\r\nDTSTAMP:20261201T000000Z\r\nDTSTART;VALUE=DATE:" + date + "\r\nSUMMARY:" + summary +
         "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

class SyncRun : public ::testing::Test {
 protected:
  void SetUp() override { collection = &server; }
  void TearDown() override { collection = nullptr; }

  void calendarWith(const std::vector<testing::PlannedEntry>& entries, int slots = testing::kCalendarSlots) {
    testing::writeCalendarFile(folder.path(), "TEMBROL1.DTE", entries, slots);
  }

  // One sync of TEMBROL1.DTE from `state`; the calendar is written when `write` says so, as
  // a command does, else left as it was (a run killed before it wrote anything).
  // The journal goes once the state is written (`recorded`), as a command does it.
  SyncResult sync(const SyncState& state, bool write = true, bool recorded = true,
                  std::function<void(int, int)> progress = {}) {
    tables::TableEngine engine(folder.path());
    const std::string name = testing::paddedFileName("TEMBROL1.DTE");
    EXPECT_EQ(engine.load(shell::kCalendarTable, name), 0);
    const int count = engine.clearMarks(shell::kCalendarTable);
    SyncRequest request{kModule, {"http://127.0.0.1/cal/", "ana", "", {}}, false, today, 1765670400, journal()};
    request.progress = std::move(progress);
    SyncResult result = syncCalendar(request, state, engine, shell::kCalendarTable, count);
    if (write && !result.changedNothing) {
      EXPECT_EQ(engine.save(shell::kCalendarTable, name), 0);
      if (recorded && result.unsettled.empty()) {
        removeUploadJournal(journal());
      } else if (recorded) {
        EXPECT_EQ(saveUploadJournal(journal(), result.unsettled), 0);
      }
    } else {
      engine.release(shell::kCalendarTable);
    }
    return result;
  }

  std::filesystem::path journal() const { return uploadJournalPath(folder.path(), '1'); }

  std::vector<std::string> calendarTexts() {
    tables::TableEngine engine(folder.path());
    const std::string name = testing::paddedFileName("TEMBROL1.DTE");
    EXPECT_EQ(engine.load(shell::kCalendarTable, name), 0);
    const int count = engine.clearMarks(shell::kCalendarTable);
    auto texts = testing::slotTexts(engine, shell::kCalendarTable, 1, count);
    engine.release(shell::kCalendarTable);
    return texts;
  }

  std::vector<std::string> serverSummaries() {
    std::vector<std::string> summaries;
    for (const auto& [href, item] : server.items) {
      const auto at = item.ics.find("SUMMARY:");
      summaries.push_back(item.ics.substr(at + 8, item.ics.find('\r', at) - at - 8));
    }
    std::sort(summaries.begin(), summaries.end());
    return summaries;
  }

  const testing::LocalZone utc{"UTC"};
  testing::TempFolder folder;
  MemoryCollection server;
  shell::Today today = shell::makeToday("12-13-2026");
};

TEST_F(SyncRun, AFailureHalfWayKeepsWhatTheServerConfirmedAndTheNextRunDoesTheRestOnce) {
  calendarWith({{2026, 12, 20, 'T', "A"}, {2026, 12, 21, 'T', "B"}, {2026, 12, 22, 'T', "C"},
                {2026, 12, 23, 'T', "D"}, {2026, 12, 24, 'T', "E"}});
  server.failAt = 3;  // REPORT, PUT, PUT, then the third PUT fails
  const SyncResult first = sync({});
  EXPECT_FALSE(first.problems.empty());
  EXPECT_EQ(first.counts.sent, 2);
  EXPECT_EQ(first.state.items.size(), 2u);
  EXPECT_EQ(server.items.size(), 2u);

  server.failAt = -1;
  const SyncResult second = sync(first.state);
  EXPECT_TRUE(second.problems.empty());
  EXPECT_EQ(second.counts.sent, 3);
  EXPECT_EQ(serverSummaries(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
  EXPECT_EQ(calendarTexts(), (std::vector<std::string>{"A", "B", "C", "D", "E"}));
}

TEST_F(SyncRun, ProgressCountsEachEventSentUpToTheTotalAndStopsAtAFailure) {
  std::vector<testing::PlannedEntry> entries;
  for (int day = 1; day <= 6; ++day) entries.push_back({2026, 12, 14 + day, 'T', "Event " + std::to_string(day)});
  calendarWith(entries);
  server.failAt = 5;  // REPORT, four PUTs, then a PUT fails
  std::vector<std::pair<int, int>> told;
  sync({}, true, true, [&](int done, int total) { told.emplace_back(done, total); });
  EXPECT_EQ(told, (std::vector<std::pair<int, int>>{{1, 6}, {2, 6}, {3, 6}, {4, 6}}));
}

TEST_F(SyncRun, ARunKilledBeforeItWroteAnythingIsPutRightWithoutDoubles) {
  calendarWith({{2026, 12, 20, 'T', "Mine"}});
  server.put("/cal/theirs.ics", eventObject("theirs", "20261222", "Theirs"));
  // Killed after the server's steps, before the calendar and the state were written.
  sync({}, false);
  EXPECT_EQ(server.items.size(), 2u);
  EXPECT_EQ(calendarTexts(), (std::vector<std::string>{"Mine"}));
  const SyncResult again = sync({});
  EXPECT_EQ(again.counts.sent, 0);
  EXPECT_EQ(again.counts.received, 1);
  EXPECT_EQ(serverSummaries(), (std::vector<std::string>{"Mine", "Theirs"}));
  EXPECT_EQ(calendarTexts(), (std::vector<std::string>{"Mine", "Theirs"}));
  EXPECT_EQ(again.state.items.size(), 2u);
}

TEST_F(SyncRun, ARunKilledAfterTheCalendarBeforeTheStateIsPutRightWithoutDoubles) {
  calendarWith({{2026, 12, 20, 'T', "Mine"}});
  server.put("/cal/theirs.ics", eventObject("theirs", "20261222", "Theirs"));
  const SyncResult first = sync({}, true, false);  // calendar written; its state is lost
  const SyncResult again = sync({});
  EXPECT_EQ(again.counts.sent, 0);
  EXPECT_EQ(again.counts.received, 0);
  EXPECT_EQ(again.counts.deletedHere + again.counts.deletedThere, 0);
  EXPECT_EQ(calendarTexts(), (std::vector<std::string>{"Mine", "Theirs"}));
  EXPECT_EQ(again.state.items.size(), first.state.items.size());
}

TEST_F(SyncRun, AServerThatFailsAtTheStartChangesNothing) {
  calendarWith({{2026, 12, 20, 'T', "Mine"}});
  server.put("/cal/theirs.ics", eventObject("theirs", "20261222", "Theirs"));
  SyncState state;
  state.token = "1";  // a later sync: the server's answer to the report is final
  server.failAt = 0;
  for (FailureKind kind : {FailureKind::kUnreachable, FailureKind::kTimeout, FailureKind::kUnauthorized,
                           FailureKind::kServerError, FailureKind::kMalformed}) {
    server.requests.clear();
    server.failure = kind;
    const SyncResult result = sync(state);
    EXPECT_TRUE(result.changedNothing);
    EXPECT_FALSE(result.problems.empty());
    EXPECT_EQ(result.state, state);
    EXPECT_EQ(server.items.size(), 1u);
    EXPECT_EQ(calendarTexts(), std::vector<std::string>{"Mine"});
  }
}

TEST_F(SyncRun, NoChangeAsksOnceAndAChangeHereTakesThreeRequests) {
  calendarWith({{2026, 12, 20, 'T', "Dentist"}});
  server.put("/cal/gym.ics", eventObject("gym", "20261221", "Gym"));
  SyncState state = sync({}).state;
  state = sync(state).state;  // sees its own upload once
  server.requests.clear();
  const SyncResult quiet = sync(state);
  EXPECT_EQ(server.requests, std::vector<std::string>{"REPORT"});
  EXPECT_EQ(quiet.state, state);

  testing::writeCalendarFile(folder.path(), "TEMBROL1.DTE",
                             std::vector<testing::PlannedEntry>{{2026, 12, 20, 'T', "Dentist"}, {2026, 12, 21, 'T', "Gym at 7"}});
  server.requests.clear();
  const SyncResult changed = sync(state);
  // The last REPORT takes the token after the change, seeing only this run's own write.
  EXPECT_EQ(server.requests, (std::vector<std::string>{"REPORT", "MULTIGET", "PUT", "REPORT"}));
  EXPECT_FALSE(changed.state.relist);
  server.requests.clear();
  EXPECT_EQ(sync(changed.state).state, changed.state);
  EXPECT_EQ(server.requests, std::vector<std::string>{"REPORT"});
  EXPECT_EQ(changed.counts.sent, 1);
  EXPECT_EQ(serverSummaries(), (std::vector<std::string>{"Dentist", "Gym at 7"}));
  EXPECT_EQ(server.items.count("/cal/gym.ics"), 1u);
}

TEST_F(SyncRun, AServerWithoutSyncTokensIsAskedForItsETagsOnce) {
  server.withoutReport = true;
  calendarWith({{2026, 12, 20, 'T', "Dentist"}});
  server.put("/cal/gym.ics", eventObject("gym", "20261221", "Gym"));
  SyncState state = sync({}).state;
  EXPECT_EQ(state.token, "");
  EXPECT_EQ(serverSummaries(), (std::vector<std::string>{"Dentist", "Gym"}));
  server.requests.clear();
  const SyncResult quiet = sync(state);
  EXPECT_EQ(server.requests, std::vector<std::string>{"PROPFIND"});
  EXPECT_EQ(quiet.counts.sent + quiet.counts.received, 0);
  EXPECT_EQ(calendarTexts(), (std::vector<std::string>{"Dentist", "Gym"}));
}

TEST_F(SyncRun, EventsWithoutRoomWaitOnTheServerAndComeInWhenThereIsRoom) {
  calendarWith({{2026, 12, 14, 'T', "Mine"}}, 4);
  for (int day = 15; day <= 20; ++day)
    server.put("/cal/" + std::to_string(day) + ".ics", eventObject(std::to_string(day), "202612" + std::to_string(day),
                                                                  "Day " + std::to_string(day)));
  const SyncResult first = sync({});
  EXPECT_EQ(first.counts.received, 3);
  EXPECT_EQ(first.counts.leftThere, 3);
  EXPECT_EQ(calendarTexts(), (std::vector<std::string>{"Mine", "Day 15", "Day 16", "Day 17"}));

  server.items.erase("/cal/15.ics");
  server.change("/cal/15.ics");
  server.items.erase("/cal/16.ics");
  server.change("/cal/16.ics");
  const SyncResult second = sync(first.state);
  EXPECT_EQ(second.counts.deletedHere, 2);
  EXPECT_EQ(second.counts.received, 2);
  EXPECT_EQ(second.counts.leftThere, 1);
  EXPECT_EQ(calendarTexts(), (std::vector<std::string>{"Mine", "Day 17", "Day 18", "Day 19"}));
  EXPECT_EQ(server.items.size(), 5u);  // nothing deleted there for want of room here
}

TEST_F(SyncRun, AnEventChangedThereBetweenListingAndChangingIsNotOverwritten) {
  calendarWith({{2026, 12, 21, 'T', "Gym"}});
  server.put("/cal/gym.ics", eventObject("gym", "20261221", "Gym"));
  const SyncState state = sync({}).state;
  testing::writeCalendarFile(folder.path(), "TEMBROL1.DTE", std::vector<testing::PlannedEntry>{{2026, 12, 21, 'T', "Gym at 7"}});
  server.items["/cal/gym.ics"].etag = "\"changed by the phone\"";  // after the REPORT: no log entry
  const SyncResult result = sync(state);
  EXPECT_FALSE(result.problems.empty());
  EXPECT_NE(server.items["/cal/gym.ics"].ics.find("SUMMARY:Gym\r"), std::string::npos);
  EXPECT_EQ(result.state.items.at(0).etag, state.items.at(0).etag);  // as before: the next sync sees to it
}

TEST_F(SyncRun, AnEventSentHereAndDeletedThereIsSeenGoneByAServerThatNamesDifferencesOnly) {
  server.differenceOnly = true;
  calendarWith({{2026, 12, 20, 'T', "Mine"}});
  const SyncState first = sync({}).state;
  ASSERT_EQ(server.items.size(), 1u);
  const std::string href = server.items.begin()->first;
  server.items.erase(href);  // the phone deletes it
  server.change(href);
  calendarWith({{2026, 12, 20, 'T', "Mine at 5"}});  // and it changes here
  const SyncResult second = sync(first);
  EXPECT_TRUE(second.problems.empty());
  EXPECT_EQ(serverSummaries(), std::vector<std::string>{"Mine at 5"});
  EXPECT_EQ(calendarTexts(), std::vector<std::string>{"Mine at 5"});
  const SyncResult third = sync(second.state);
  EXPECT_TRUE(third.problems.empty());
  EXPECT_TRUE(third.notes.empty());
  EXPECT_EQ(third.counts.sent + third.counts.received + third.counts.deletedHere + third.counts.deletedThere, 0);
}

TEST_F(SyncRun, AChangeThereWhileThisRunUploadsMakesTheNextSyncListAfresh) {
  server.differenceOnly = true;
  calendarWith({{2026, 12, 20, 'T', "Dentist"}});
  server.put("/cal/gym.ics", eventObject("gym", "20261221", "Gym"));
  const SyncState state = sync({}).state;
  calendarWith({{2026, 12, 20, 'T', "Dentist"}, {2026, 12, 21, 'T', "Gym"}, {2026, 12, 22, 'T', "New"}});
  server.onPut = [&] {  // the phone deletes the Gym while this run sends the new entry
    server.items.erase("/cal/gym.ics");
    server.change("/cal/gym.ics");
  };
  const SyncResult during = sync(state);
  server.onPut = nullptr;
  EXPECT_TRUE(during.state.relist);
  const SyncResult after = sync(during.state);
  EXPECT_EQ(after.counts.deletedHere, 1);
  EXPECT_FALSE(after.state.relist);
  EXPECT_EQ(calendarTexts(), (std::vector<std::string>{"Dentist", "New"}));
  EXPECT_EQ(serverSummaries(), (std::vector<std::string>{"Dentist", "New"}));
}

// An upload stored but never recorded (the answer lost, or the run killed after it), then
// the entry changed here before the next sync: the event is the program's own all the same.
TEST_F(SyncRun, AnUploadStoredButNeverRecordedIsKnownByItsJournalWhateverHappenedHereSince) {
  const struct {
    const char* what;
    std::vector<testing::PlannedEntry> here;  // after the lost run
    std::vector<std::string> there;
  } cases[] = {
      {"unchanged", {{2026, 12, 20, 'T', "Mine"}}, {"Mine"}},
      {"renamed", {{2026, 12, 20, 'T', "Mine at 5"}}, {"Mine at 5"}},
      {"moved", {{2026, 12, 27, 'T', "Mine"}}, {"Mine"}},
      {"deleted", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    server = MemoryCollection{};
    removeUploadJournal(journal());
    calendarWith({{2026, 12, 20, 'T', "Mine"}});
    sync({}, false);  // the PUT was stored; nothing here was written
    ASSERT_EQ(server.items.size(), 1u);
    ASSERT_TRUE(std::filesystem::exists(journal()));
    calendarWith(c.here);
    const SyncResult next = sync({});
    EXPECT_TRUE(next.problems.empty()) << next.problems.front();
    EXPECT_EQ(serverSummaries(), c.there);
    std::vector<std::string> texts;
    for (const auto& entry : c.here) texts.push_back(entry.text);
    EXPECT_EQ(calendarTexts(), texts);
    EXPECT_EQ(next.counts.received, 0);
    EXPECT_FALSE(std::filesystem::exists(journal()));
    const SyncResult quiet = sync(next.state);
    EXPECT_EQ(quiet.counts.sent + quiet.counts.received + quiet.counts.deletedHere + quiet.counts.deletedThere, 0);
  }
}

TEST_F(SyncRun, AnUploadWhoseAnswerWasLostIsKnownAfterTheEntryChanged) {
  calendarWith({{2026, 12, 20, 'T', "Mine"}, {2026, 12, 21, 'T', "Yours"}});
  server.loseAnswerAt = 1;  // REPORT, then the first PUT is stored and its answer lost
  const SyncResult lost = sync({});
  EXPECT_FALSE(lost.problems.empty());
  ASSERT_EQ(server.items.size(), 1u);
  EXPECT_EQ(lost.unsettled.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(journal()));
  server.loseAnswerAt = -1;
  calendarWith({{2026, 12, 20, 'T', "Mine at 5"}, {2026, 12, 21, 'T', "Yours"}});
  const SyncResult next = sync(lost.state);
  EXPECT_TRUE(next.problems.empty());
  EXPECT_EQ(next.counts.received, 0);
  EXPECT_EQ(serverSummaries(), (std::vector<std::string>{"Mine at 5", "Yours"}));
  EXPECT_EQ(calendarTexts(), (std::vector<std::string>{"Mine at 5", "Yours"}));
  EXPECT_FALSE(std::filesystem::exists(journal()));
}

TEST_F(SyncRun, ACreateSentTwiceIsDoneWhenTheEventThereIsItsOwn) {
  calendarWith({{2026, 12, 20, 'T', "Mine"}});
  server.storeThenRefuse = true;
  const SyncResult first = sync({});
  EXPECT_TRUE(first.problems.empty());
  EXPECT_EQ(first.counts.sent, 1);
  ASSERT_EQ(first.state.items.size(), 1u);
  EXPECT_EQ(first.state.items[0].etag, server.items.begin()->second.etag);
  server.storeThenRefuse = false;
  const SyncResult quiet = sync(first.state);
  EXPECT_EQ(quiet.counts.sent + quiet.counts.received, 0);
  EXPECT_EQ(server.items.size(), 1u);
}

TEST_F(SyncRun, AChangeThereReadsOnlyWhatChangedWhileACalendarWithoutRoomStaysFull) {
  calendarWith({{2026, 12, 14, 'T', "Mine"}}, 4);
  for (int day = 15; day <= 20; ++day)
    server.put("/cal/" + std::to_string(day) + ".ics", eventObject(std::to_string(day), "202612" + std::to_string(day),
                                                                  "Day " + std::to_string(day)));
  const SyncState state = sync({}).state;
  ASSERT_EQ(calendarTexts(), (std::vector<std::string>{"Mine", "Day 15", "Day 16", "Day 17"}));
  server.put("/cal/16.ics", eventObject("16", "20261216", "Day 16 moved"));
  server.fetched.clear();
  const SyncResult changed = sync(state);
  EXPECT_EQ(server.fetched, std::vector<std::string>{"/cal/16.ics"});
  // An event changed there is a change received, not a deletion here.
  EXPECT_EQ(changed.counts.received, 1);
  EXPECT_EQ(changed.counts.deletedHere, 0);
  EXPECT_EQ(changed.counts.leftThere, 3);
  EXPECT_EQ(calendarTexts(), (std::vector<std::string>{"Mine", "Day 15", "Day 16 moved", "Day 17"}));
}

// Occurrences deleted here make room for later ones that waited; what comes in belongs to
// the series, and the next sync sends nothing back.
TEST_F(SyncRun, ASeriesThatRefillsAFullCalendarIsNotSentBackAsSingleEvents) {
  calendarWith({{2026, 12, 13, 'T', "Mine"}}, 4);
  server.put("/cal/standup.ics",
             "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\nUID:standup\r\n"
             "DTSTAMP:20261201T000000Z\r\nDTSTART:20261214T090000Z\r\nDTEND:20261214T091500Z\r\n"
             "RRULE:FREQ=DAILY;COUNT=6\r\nSUMMARY:Standup\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  const SyncState first = sync({}).state;
  ASSERT_EQ(calendarTexts(), (std::vector<std::string>{"Mine", "09:00 Standup", "09:00 Standup", "09:00 Standup"}));
  calendarWith({{2026, 12, 13, 'T', "Mine"}, {2026, 12, 16, 'T', "09:00 Standup"}}, 4);  // two occurrences go
  const SyncResult second = sync(first);
  EXPECT_EQ(second.counts.deletedThere, 2);
  EXPECT_EQ(second.counts.received, 1);  // a series is read up to the calendar's room
  EXPECT_EQ(second.counts.sent, 0);
  ASSERT_EQ(calendarTexts(), (std::vector<std::string>{"Mine", "09:00 Standup", "09:00 Standup"}));
  const SyncResult third = sync(second.state);
  EXPECT_EQ(third.counts.sent, 0);
  EXPECT_EQ(third.counts.received + third.counts.deletedHere + third.counts.deletedThere, 0);
  EXPECT_EQ(server.items.size(), 2u);  // the series and Mine
}

// A calendar shared read-only: each change here is settled once, the server's copy winning
// and a new entry staying here only; the next sync has nothing to do.
TEST_F(SyncRun, AWriteTheServerForbidsIsSettledOnceAndNotTriedAgain) {
  calendarWith({{2026, 12, 20, 'T', "Dentist"}, {2026, 12, 21, 'T', "Gym"}});
  server.put("/cal/dentist.ics", eventObject("dentist", "20261220", "Dentist"));
  server.put("/cal/gym.ics", eventObject("gym", "20261221", "Gym"));
  SyncState state = sync({}).state;
  ASSERT_EQ(state.items.size(), 2u);
  server.forbidWrites = true;
  // The Dentist renamed, the Gym deleted, a new entry made.
  calendarWith({{2026, 12, 20, 'T', "Dentist at 9"}, {2026, 12, 22, 'T', "Party"}});
  const SyncResult refused = sync(state);
  EXPECT_TRUE(refused.problems.empty()) << refused.problems.front();
  EXPECT_EQ(refused.refused.size(), 3u);
  EXPECT_EQ(serverSummaries(), (std::vector<std::string>{"Dentist", "Gym"}));
  EXPECT_EQ(calendarTexts(), (std::vector<std::string>{"Dentist", "Gym", "Party"}));
  server.requests.clear();
  const SyncResult next = sync(refused.state);
  EXPECT_TRUE(next.problems.empty());
  EXPECT_TRUE(next.refused.empty());
  EXPECT_EQ(next.counts.sent + next.counts.received + next.counts.deletedHere + next.counts.deletedThere, 0);
  EXPECT_EQ(server.requests, std::vector<std::string>{"REPORT"});
  EXPECT_EQ(calendarTexts(), (std::vector<std::string>{"Dentist", "Gym", "Party"}));
}

// A calendar the server named read-only when it was linked is never written to.
TEST_F(SyncRun, ACalendarReadOnlyThereIsNeverWritten) {
  calendarWith({{2026, 12, 20, 'T', "Dentist"}});
  server.put("/cal/dentist.ics", eventObject("dentist", "20261220", "Dentist"));
  SyncState state;
  state.readOnly = true;
  state = sync(state).state;
  calendarWith({{2026, 12, 22, 'T', "Party"}});  // the Dentist deleted, a Party made
  server.requests.clear();
  const SyncResult result = sync(state);
  EXPECT_EQ(std::count(server.requests.begin(), server.requests.end(), "PUT"), 0);
  EXPECT_EQ(std::count(server.requests.begin(), server.requests.end(), "DELETE"), 0);
  EXPECT_EQ(result.refused.size(), 2u);
  EXPECT_EQ(calendarTexts(), (std::vector<std::string>{"Dentist", "Party"}));
  const SyncResult next = sync(result.state);
  EXPECT_TRUE(next.refused.empty());
  EXPECT_EQ(next.counts.sent + next.counts.received + next.counts.deletedHere + next.counts.deletedThere, 0);
}

// A full server: the deletions go first and make room; what did not fit waits, said so.
TEST_F(SyncRun, OnAFullServerDeletionsGoFirstAndTheRestWaits) {
  calendarWith({{2026, 12, 20, 'T', "Dentist"}, {2026, 12, 21, 'T', "Gym"}});
  server.put("/cal/dentist.ics", eventObject("dentist", "20261220", "Dentist"));
  server.put("/cal/gym.ics", eventObject("gym", "20261221", "Gym"));
  const SyncState state = sync({}).state;
  server.full = true;
  calendarWith({{2026, 12, 20, 'T', "Dentist at 9"}});  // the Gym deleted: that frees room
  const SyncResult first = sync(state);
  EXPECT_TRUE(first.problems.empty());
  EXPECT_EQ(serverSummaries(), (std::vector<std::string>{"Dentist at 9"}));
  server.full = true;
  calendarWith({{2026, 12, 20, 'T', "Dentist at 9"}, {2026, 12, 22, 'T', "Party"}});
  const SyncResult full = sync(first.state);
  ASSERT_EQ(full.problems.size(), 1u);
  EXPECT_NE(full.problems[0].find("\"Over quota\""), std::string::npos) << full.problems[0];
  EXPECT_EQ(serverSummaries(), (std::vector<std::string>{"Dentist at 9"}));
  server.full = false;
  const SyncResult later = sync(full.state);
  EXPECT_TRUE(later.problems.empty());
  EXPECT_EQ(later.counts.sent, 1);
  EXPECT_EQ(serverSummaries(), (std::vector<std::string>{"Dentist at 9", "Party"}));
}

// A server that gives a re-created event an ETag it gave before: the sync report names it,
// and it is read again.
TEST_F(SyncRun, AnItemTheReportNamesIsReadAgainThoughItsETagLooksTheSame) {
  calendarWith({});
  server.put("/cal/gym.ics", eventObject("gym", "20261221", "Gym"));
  const SyncState state = sync({}).state;
  ASSERT_EQ(calendarTexts(), std::vector<std::string>{"Gym"});
  const std::string etag = server.items["/cal/gym.ics"].etag;
  server.put("/cal/gym.ics", eventObject("gym", "20261221", "Gym at 7"));
  server.items["/cal/gym.ics"].etag = etag;
  const SyncResult result = sync(state);
  EXPECT_EQ(calendarTexts(), std::vector<std::string>{"Gym at 7"});
  EXPECT_EQ(result.counts.received, 1);
}

// An endless series grows into the window as time passes; an event before the window comes
// in when the clock moves back.
TEST_F(SyncRun, TheWindowMovesWithTodayAndWhatEntersItComesIn) {
  calendarWith({});
  server.put("/cal/rent.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nBEGIN:VEVENT\r\n"
                              "UID:rent\r\nDTSTAMP:20261201T000000Z\r\nDTSTART;VALUE=DATE:20261220\r\n"
                              "RRULE:FREQ=MONTHLY\r\nSUMMARY:Rent\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  server.put("/cal/fair.ics", eventObject("fair", "20260901", "Fair"));
  const auto count = [&](const std::string& text) {
    const auto texts = calendarTexts();
    return std::count(texts.begin(), texts.end(), text);
  };
  SyncState state = sync({}).state;
  EXPECT_EQ(count("Rent"), 13);  // December 2026 to December 2027
  EXPECT_EQ(count("Fair"), 0);

  today = shell::makeToday("01-05-2027");  // this year's window reaches to the end of 2028
  state = sync(state).state;
  EXPECT_EQ(count("Rent"), 25);
  server.requests.clear();
  const SyncResult again = sync(state);
  EXPECT_EQ(server.requests, std::vector<std::string>{"REPORT"});
  EXPECT_EQ(again.state, state);

  today = shell::makeToday("09-20-2026");  // the clock moved back: the fair is in the window
  state = sync(state).state;
  EXPECT_EQ(count("Fair"), 1);
  EXPECT_EQ(count("Rent"), 25);
}

}  // namespace
}  // namespace tembrola::sync
