// The decisions of a sync, case by case: what the last sync left, the calendar now and what
// the server changed, and every step the plan takes, written out as words.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "sync/sync_plan.h"

namespace tembrola::sync {
namespace {

// The fixed "today" every plan is computed against, so that which entries count as past or future
// never depends on the real clock.
constexpr shell::CivilDate kToday{2026, 12, 13};
// Start of the sync window, 31 days before kToday. Entries dated before it, like the 2026-10-01
// fair or the 2025 trip, fall outside the window. kPastTalk on 2026-12-08 lies inside the window
// but before today.
constexpr shell::CivilDate kWindowFirst{2026, 11, 12};

// Builds a SyncedEntry in field order year, month, day, status, text, occurrence. Status defaults
// to 'T', and the cases write permanent entries with 'P'. An empty occurrence marks a plain event,
// while the weekly standups carry their occurrence id.
SyncedEntry e(int year, int month, int day, std::string text, char status = 'T', std::string occurrence = {}) {
  return {year, month, day, status, std::move(text), std::move(occurrence)};
}

// Renders an entry as its zero-padded date and its text, e.g. e(2026, 12, 20, "Dentist") gives
// "2026-12-20 Dentist". Status and occurrence are left out, so a 'T' and a 'P' entry on the same
// day with the same text render the same.
std::string dayText(const SyncedEntry& entry) {
  // "YYYY-MM-DD" needs 10 characters plus the terminator, so 16 leaves room even if a field runs
  // wider than its padding.
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", entry.year, entry.month, entry.day);
  return std::string(date) + " " + entry.text;
}

// Every step of the plan, one word and its object each, sorted.
std::vector<std::string> stepsOf(const Plan& plan) {
  // Each plan list becomes one kind of step string, so a whole plan can be compared with a single
  // vector equality and a failure prints every step.
  std::vector<std::string> steps;
  // Additions name the server item they come from, e.g. "add 2026-12-22 Party @/c/x2.ics".
  for (const Addition& addition : plan.additions) steps.push_back("add " + dayText(addition.entry) + " @" + addition.href);
  for (const SyncedEntry& entry : plan.removalsHere) steps.push_back("remove here " + dayText(entry));
  for (const SyncedEntry& entry : plan.uploads) steps.push_back("send " + dayText(entry));
  // Each item edit can yield several steps: one "leave out" per skipped occurrence id, a "change"
  // and a "days" step.
  for (const ItemEdit& edit : plan.edits) {
    for (const std::string& occurrence : edit.leftOut) steps.push_back("leave out " + occurrence + " @" + edit.href);
    // changedFrom is dereferenced whenever changedTo is set, so this step relies on planSync
    // filling both together.
    if (edit.changedTo)
      steps.push_back("change @" + edit.href + " " + dayText(*edit.changedFrom) + " -> " + dayText(*edit.changedTo));
    // The first date gets the text "to" and the second an empty text, so the step reads e.g. "days
    // @/c/trip.ics 2026-12-21 to 2026-12-22 ", with a trailing space. The expected strings in the
    // table carry that space too.
    if (edit.days)
      steps.push_back("days @" + edit.href + " " + dayText(e(edit.days->first.year, edit.days->first.month,
                                                              edit.days->first.day, "to")) +
                      " " + dayText(e(edit.days->second.year, edit.days->second.month, edit.days->second.day, "")));
  }
  for (const ItemRemoval& removal : plan.removals) steps.push_back("delete @" + removal.href);
  // A conflict count of zero adds no step, so only cases that expect conflicts list one.
  if (plan.conflicts > 0) steps.push_back("conflicts " + std::to_string(plan.conflicts));
  // Sorting makes the comparison ignore the order in which planSync fills its lists;
  // TakeTheseSteps sorts the expected steps the same way.
  std::sort(steps.begin(), steps.end());
  return steps;
}

// One row of the table: the state the last sync left, the entries here now, what the server
// reports, and the steps the plan must hold.
struct Case {
  const char* name;
  // Items in brace form: href, ETag, the entries the item stands for, then two counters.
  std::vector<SyncedItem> state;
  std::vector<SyncedEntry> local;
  // Brace form: first the hrefs the server removed, then the items it reports changed, each with
  // href, ETag, entries, a second entry list and a counter.
  ServerView server;
  std::vector<std::string> steps;  // sorted
  std::vector<EntryEdit> edits = {};  // Updates and Deletes written down here
};

// Single-day entries reused across cases. kParty is never in a case's prior state, so it serves as
// a new event from the server.
const SyncedEntry kDentist = e(2026, 12, 20, "Dentist");
const SyncedEntry kGym = e(2026, 12, 21, "Gym");
const SyncedEntry kParty = e(2026, 12, 22, "Party");
// Two occurrences of one weekly series; their occurrence ids are what a "leave out" step names.
const SyncedEntry kWeekly1 = e(2026, 12, 14, "09:00 Standup", 'T', "20261214T090000");
const SyncedEntry kWeekly2 = e(2026, 12, 21, "09:00 Standup", 'T', "20261221T090000");

// An all-day trip over three days, and a party from 22:00 to past midnight.
const std::vector<SyncedEntry> kTrip{e(2026, 12, 20, "Trip"), e(2026, 12, 21, "Trip"), e(2026, 12, 22, "Trip")};
// Only the first day carries the start time, so renaming the second day must keep "22:00" on the
// first, as ANewTextOnTheFirstDayOfATimedEventKeepsItsTime expects.
const std::vector<SyncedEntry> kLateParty{e(2026, 12, 20, "22:00 Party"), e(2026, 12, 21, "Party")};

// A talk five days ago, and a trip that began two days ago.
const SyncedEntry kPastTalk = e(2026, 12, 8, "Talk");
// Ends on kToday, so two of its days are past and one is today.
const std::vector<SyncedEntry> kPastTrip{e(2026, 12, 11, "Trip"), e(2026, 12, 12, "Trip"), e(2026, 12, 13, "Trip")};

// Expected steps may be listed in any order because both sides are sorted before comparing. The
// cases without edits rely on the default empty list of written-down edits.
const Case kCases[] = {
    {"ANewTextOnOneDayOfAMultiDayEventRenamesTheEventAndAllItsDays",
     {{"/c/trip.ics", "e1", kTrip, 0, 0}},
     {e(2026, 12, 20, "Trip"), e(2026, 12, 21, "Trip to Rome"), e(2026, 12, 22, "Trip")},
     {},
     {"change @/c/trip.ics 2026-12-21 Trip -> 2026-12-21 Trip to Rome", "remove here 2026-12-20 Trip",
      "remove here 2026-12-22 Trip", "add 2026-12-20 Trip to Rome @/c/trip.ics",
      "add 2026-12-22 Trip to Rome @/c/trip.ics"}},
    {"ANewTextOnTheFirstDayOfATimedEventKeepsItsTime",
     {{"/c/party.ics", "e1", kLateParty, 0, 0}},
     {e(2026, 12, 20, "22:00 Party"), e(2026, 12, 21, "Party at Jo's")},
     {},
     {"change @/c/party.ics 2026-12-21 Party -> 2026-12-21 Party at Jo's", "remove here 2026-12-20 22:00 Party",
      "add 2026-12-20 22:00 Party at Jo's @/c/party.ics"}},
    {"TheFirstDayOfAMultiDayEventDeletedMakesItBeginLater",
     {{"/c/trip.ics", "e1", kTrip, 0, 0}},
     {e(2026, 12, 21, "Trip"), e(2026, 12, 22, "Trip")},
     {},
     {"days @/c/trip.ics 2026-12-21 to 2026-12-22 "}},
    {"TheLastDaysOfAMultiDayEventDeletedMakeItEndSooner",
     {{"/c/trip.ics", "e1", kTrip, 0, 0}},
     {e(2026, 12, 20, "Trip")},
     {},
     {"days @/c/trip.ics 2026-12-20 to 2026-12-20 "}},
    {"AMiddleDayOfAMultiDayEventDeletedStaysThere",
     {{"/c/trip.ics", "e1", kTrip, 0, 0}},
     {e(2026, 12, 20, "Trip"), e(2026, 12, 22, "Trip")},
     {},
     {}},
    {"ADayOfATimedMultiDayEventDeletedStaysThere",
     {{"/c/party.ics", "e1", kLateParty, 0, 0}},
     {e(2026, 12, 20, "22:00 Party")},
     {},
     {}},
    {"AllDaysOfAMultiDayEventDeletedDeleteIt", {{"/c/trip.ics", "e1", kTrip, 0, 0}}, {}, {}, {"delete @/c/trip.ics"}},
    {"FirstSyncMatchesEqualEntriesAndSendsTheRest",
     {},
     {kDentist, kGym},
     {{}, {{"/c/x1.ics", "e1", {kDentist}, {}, 0}, {"/c/x2.ics", "e1", {kParty}, {}, 0}}},
     {"add 2026-12-22 Party @/c/x2.ics", "send 2026-12-21 Gym"}},
    {"APermanentEntryIsItsYearlyEventOnItsDayWhateverTheYear",
     {},
     {e(2026, 3, 5, "Anna", 'P')},
     {{}, {{"/c/anna.ics", "e1", {e(2027, 3, 5, "Anna", 'P')}, {}, 0}}},
     {}},
    {"AnEntryBeforeTheWindowIsMatchedToTheServersOldEventNotSentAgain",
     {},
     {e(2025, 1, 10, "Old trip")},
     {{}, {{"/c/old.ics", "e1", {}, {e(2025, 1, 10, "Old trip")}, 1}}},
     {}},
    {"TwoEqualEntriesHereAndOneEventThereSendTheSecond",
     {},
     {kDentist, kDentist},
     {{}, {{"/c/x1.ics", "e1", {kDentist}, {}, 0}}},
     {"send 2026-12-20 Dentist"}},
    {"NothingChangedDoesNothing", {{"/c/x1.ics", "e1", {kDentist}, 0, 0}}, {kDentist}, {}, {}},
    {"ANewTextHereChangesTheEvent",
     {{"/c/x1.ics", "e1", {kDentist}, 0, 0}},
     {e(2026, 12, 20, "Dentist Dr. Roe")},
     {},
     {"change @/c/x1.ics 2026-12-20 Dentist -> 2026-12-20 Dentist Dr. Roe"}},
    {"ANewDateHereMovesTheEvent",
     {{"/c/x1.ics", "e1", {kDentist}, 0, 0}},
     {e(2027, 1, 4, "Dentist")},
     {},
     {"change @/c/x1.ics 2026-12-20 Dentist -> 2027-01-04 Dentist"}},
    {"DeletedHereDeletesTheEvent", {{"/c/x1.ics", "e1", {kDentist}, 0, 0}}, {}, {}, {"delete @/c/x1.ics"}},
    {"ThePastThatLeftIsHistoryNotADeletion", {{"/c/x1.ics", "e1", {e(2026, 12, 1, "Old")}, 0, 0}}, {}, {}, {}},
    {"APermanentEntryDeletedHereDeletesItsYearlyEventEvenWhenItsDayIsPast",
     {{"/c/anna.ics", "e1", {e(2026, 3, 5, "Anna", 'P')}, 0, 0}},
     {},
     {},
     {"delete @/c/anna.ics"}},
    {"APermanentEntryMovedOnAYearStaysMatched",
     {{"/c/anna.ics", "e1", {e(2026, 3, 5, "Anna", 'P')}, 0, 0}},
     {e(2027, 3, 5, "Anna", 'P')},
     {},
     {}},
    {"AnOccurrenceDeletedHereIsLeftOutOfItsSeries",
     {{"/c/w.ics", "e1", {kWeekly1, kWeekly2}, 0, 0}},
     {e(2026, 12, 21, "09:00 Standup")},
     {},
     {"leave out 20261214T090000 @/c/w.ics"}},
    {"AnOccurrenceChangedHereIsLeftOutAndSentAsAnEventOfItsOwn",
     {{"/c/w.ics", "e1", {kWeekly1, kWeekly2}, 0, 0}},
     {e(2026, 12, 14, "10:00 Standup"), e(2026, 12, 21, "09:00 Standup")},
     {},
     {"leave out 20261214T090000 @/c/w.ics", "send 2026-12-14 10:00 Standup"}},
    {"ChangedThereReplacesTheEntriesHere",
     {{"/c/x1.ics", "e1", {kDentist}, 0, 0}},
     {kDentist},
     {{}, {{"/c/x1.ics", "e2", {e(2026, 12, 23, "Dentist")}, {}, 0}}},
     {"add 2026-12-23 Dentist @/c/x1.ics", "remove here 2026-12-20 Dentist"}},
    {"DeletedThereRemovesTheEntriesHere",
     {{"/c/x1.ics", "e1", {kDentist}, 0, 0}, {"/c/x2.ics", "e1", {kGym}, 0, 0}},
     {kDentist, kGym},
     {{"/c/x1.ics"}, {}},
     {"remove here 2026-12-20 Dentist"}},
    {"DeletedThereKeepsWhatLiesBeforeTheWindowHere",
     {{"/c/x1.ics", "e1", {e(2026, 10, 1, "Autumn fair")}, 0, 0}},
     {e(2026, 10, 1, "Autumn fair")},
     {{"/c/x1.ics"}, {}},
     {}},
    {"ChangedOnBothSidesKeepsBothOnBothSides",
     {{"/c/x1.ics", "e1", {kDentist}, 0, 0}},
     {e(2026, 12, 20, "Dentist 10:00")},
     {{}, {{"/c/x1.ics", "e2", {e(2026, 12, 20, "Dentist 11:00")}, {}, 0}}},
     {"add 2026-12-20 Dentist 11:00 @/c/x1.ics", "conflicts 1", "send 2026-12-20 Dentist 10:00"}},
    {"DeletedHereChangedThereTheChangeWins",
     {{"/c/x1.ics", "e1", {kDentist}, 0, 0}},
     {},
     {{}, {{"/c/x1.ics", "e2", {e(2026, 12, 20, "Dentist at noon")}, {}, 0}}},
     {"add 2026-12-20 Dentist at noon @/c/x1.ics"}},
    {"DeletedHereWhileAnotherPropertyChangedThereComesBack",
     {{"/c/x1.ics", "e1", {kDentist}, 0, 0}},
     {},
     {{}, {{"/c/x1.ics", "e2", {kDentist}, {}, 0}}},
     {"add 2026-12-20 Dentist @/c/x1.ics"}},
    {"ChangedHereDeletedThereTheChangeWins",
     {{"/c/x1.ics", "e1", {kDentist}, 0, 0}},
     {e(2026, 12, 20, "Dentist moved")},
     {{"/c/x1.ics"}, {}},
     {"send 2026-12-20 Dentist moved"}},
    {"TheSameChangeOnBothSidesIsNoConflict",
     {{"/c/x1.ics", "e1", {kDentist}, 0, 0}},
     {e(2026, 12, 20, "Dentist moved")},
     {{}, {{"/c/x1.ics", "e2", {e(2026, 12, 20, "Dentist moved")}, {}, 0}}},
     {}},
    {"AnItemReadAgainForRoomBringsOnlyWhatWasLeftOut",
     {{"/c/w.ics", "e1", {kWeekly1}, 1, 0}},
     {e(2026, 12, 14, "09:00 Standup")},
     {{}, {{"/c/w.ics", "e1", {kWeekly1, kWeekly2}, {}, 0}}},
     {"add 2026-12-21 09:00 Standup @/c/w.ics"}},
    {"AnUpdateOfDateAndTextWrittenDownChangesTheEvent",
     {{"/c/x1.ics", "e1", {kDentist}, 0, 0}, {"/c/x2.ics", "e1", {kGym}, 0, 0}},
     {e(2027, 1, 4, "Dentist Dr. Roe"), kGym},
     {},
     {"change @/c/x1.ics 2026-12-20 Dentist -> 2027-01-04 Dentist Dr. Roe"},
     {{kDentist, e(2027, 1, 4, "Dentist Dr. Roe")}}},
    {"DateAndTextChangedWithoutAnUpdateWrittenDownIsADeletionAndANewEvent",
     {{"/c/x1.ics", "e1", {kDentist}, 0, 0}},
     {e(2027, 1, 4, "Dentist Dr. Roe")},
     {},
     {"delete @/c/x1.ics", "send 2027-01-04 Dentist Dr. Roe"}},
    {"AnUpdateWhoseNewEntryIsGoneAgainIsADeletion",
     {{"/c/x1.ics", "e1", {kDentist}, 0, 0}},
     {},
     {},
     {"delete @/c/x1.ics"},
     {{kDentist, e(2027, 1, 4, "Dentist Dr. Roe")}}},
    {"AnUpdateNeverTakesAnEntryAnotherItemStandsFor",
     {{"/c/x1.ics", "e1", {kDentist}, 0, 0}, {"/c/x2.ics", "e1", {kGym}, 0, 0}},
     {kGym},
     {},
     {"delete @/c/x1.ics"},
     {{kDentist, kGym}}},
    // Past days inside the window: a deliberate U or D reaches the event, Clean does not.
    {"APastUpdateWrittenDownChangesTheEvent",
     {{"/c/x1.ics", "e1", {kPastTalk}, 0, 0}},
     {e(2026, 12, 8, "Talk on sync")},
     {},
     {"change @/c/x1.ics 2026-12-08 Talk -> 2026-12-08 Talk on sync"},
     {{kPastTalk, e(2026, 12, 8, "Talk on sync")}}},
    {"APastUpdateToAnotherDayWrittenDownMovesTheEvent",
     {{"/c/x1.ics", "e1", {kPastTalk}, 0, 0}},
     {e(2026, 12, 9, "Talk moved")},
     {},
     {"change @/c/x1.ics 2026-12-08 Talk -> 2026-12-09 Talk moved"},
     {{kPastTalk, e(2026, 12, 9, "Talk moved")}}},
    {"APastDeleteWrittenDownDeletesTheEvent",
     {{"/c/x1.ics", "e1", {kPastTalk}, 0, 0}},
     {},
     {},
     {"delete @/c/x1.ics"},
     {{kPastTalk, {}, true}}},
    {"APastEntryCleanTookKeepsItsEventThoughAnOlderUpdateWasWrittenDown",
     {{"/c/x1.ics", "e1", {kPastTalk}, 0, 0}},
     {},
     {},
     {},
     {{kPastTalk, e(2026, 12, 8, "Talk on sync")}}},
    {"APastEntryCleanTookWithoutAnEditKeepsItsEvent",
     {{"/c/x1.ics", "e1", {kPastTalk}, 0, 0}, {"/c/x2.ics", "e1", {kDentist}, 0, 0}},
     {kDentist},
     {},
     {},
     {{kDentist, e(2026, 12, 20, "Dentist 9:00")}}},
    {"ADeleteBeforeTheWindowLeavesTheEventAlone",
     {{"/c/x1.ics", "e1", {e(2026, 10, 1, "Autumn fair")}, 0, 0}},
     {},
     {},
     {},
     {{e(2026, 10, 1, "Autumn fair"), {}, true}}},
    {"ADeleteWrittenDownIsNeverTakenForAChange",
     {{"/c/x1.ics", "e1", {kDentist}, 0, 0}},
     {e(2026, 12, 20, "Haircut")},
     {},
     {"delete @/c/x1.ics", "send 2026-12-20 Haircut"},
     {{kDentist, {}, true}}},
    {"APastDayOfAMultiDayEventRenamedWrittenDownRenamesTheEvent",
     {{"/c/trip.ics", "e1", kPastTrip, 0, 0}},
     {e(2026, 12, 11, "Trip to Rome"), e(2026, 12, 12, "Trip"), e(2026, 12, 13, "Trip")},
     {},
     {"add 2026-12-12 Trip to Rome @/c/trip.ics", "add 2026-12-13 Trip to Rome @/c/trip.ics",
      "change @/c/trip.ics 2026-12-11 Trip -> 2026-12-11 Trip to Rome", "remove here 2026-12-12 Trip",
      "remove here 2026-12-13 Trip"},
     {{kPastTrip[0], e(2026, 12, 11, "Trip to Rome")}}},
    {"APastFirstDayOfAMultiDayEventDeletedWrittenDownMakesItBeginLater",
     {{"/c/trip.ics", "e1", kPastTrip, 0, 0}},
     {e(2026, 12, 12, "Trip"), e(2026, 12, 13, "Trip")},
     {},
     {"days @/c/trip.ics 2026-12-12 to 2026-12-13 "},
     {{kPastTrip[0], {}, true}}},
    {"PastDaysOfAMultiDayEventCleanTookLeaveItAlone",
     {{"/c/trip.ics", "e1", kPastTrip, 0, 0}},
     {e(2026, 12, 13, "Trip")},
     {},
     {}},
    {"APermanentAndATemporaryEntryOfOneDayAndTextAreTwo",
     {},
     {e(2026, 12, 24, "Eve"), e(2026, 12, 24, "Eve", 'P')},
     {},
     {"send 2026-12-24 Eve", "send 2026-12-24 Eve"}},
};

// Fixture with no state of its own; it exists only to run each Case as a separate parameterized
// test.
class PlanCases : public ::testing::TestWithParam<Case> {};

TEST_P(PlanCases, TakeTheseSteps) {
  // Every case runs with synced set, even those whose prior state is empty, such as the first-sync
  // cases.
  const Case& c = GetParam();
  SyncState state;
  state.synced = true;
  state.items = c.state;
  // Arguments in order: prior state, local entries, server view, today, window start, written-down
  // edits.
  const Plan plan = planSync({state, c.local, c.server, kToday, kWindowFirst, c.edits});
  std::vector<std::string> expected = c.steps;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(stepsOf(plan), expected);
}

// The case name becomes the test name. GoogleTest requires these names to be unique and made of
// letters, digits and underscores, which the CamelCase names meet.
INSTANTIATE_TEST_SUITE_P(Sync, PlanCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(SyncPlan, TheStateLinksWhatWasMatchedAndKeepsChangedItemsAsTheyWereUntilConfirmed) {
  SyncState state;
  // x1 will be edited here and x3 deleted here, since the local list lacks Gym; x2 arrives new
  // from the server.
  state.items = {{"/c/x1.ics", "e1", {kDentist}, 0, 0}, {"/c/x3.ics", "e1", {kGym}, 0, 0}};
  // The server's new x2 carries kParty, matching a local entry, with a counter of 2 that the
  // linked item is expected to keep as outside.
  const ServerView server{{}, {{"/c/x2.ics", "e7", {kParty}, {}, 2}}};
  const Plan plan = planSync({state, {e(2026, 12, 20, "Dentist Dr. Roe"), kParty}, server, kToday, kWindowFirst});
  // All three items stay in the new state: x1 and x3 keep their old form until the server
  // confirms, and x2 is added.
  ASSERT_EQ(plan.state.items.size(), 3u);
  std::map<std::string, SyncedItem> items;
  for (const SyncedItem& item : plan.state.items) items[item.href] = item;
  // x1 edited (old ETag, old entry kept until the server confirms), x2 new and matched, x3
  // deleted here (kept until the DELETE is confirmed).
  EXPECT_EQ(items["/c/x1.ics"].etag, "e1");
  // The edited text lives only in the edit's entriesAfter, not in the stored item, so a failed
  // upload still leaves the state describing the server.
  EXPECT_EQ(items["/c/x1.ics"].entries, std::vector<SyncedEntry>{kDentist});
  ASSERT_EQ(plan.edits.size(), 1u);
  EXPECT_EQ(plan.edits[0].entriesAfter, std::vector<SyncedEntry>{e(2026, 12, 20, "Dentist Dr. Roe")});
  EXPECT_EQ(items["/c/x2.ics"].entries, std::vector<SyncedEntry>{kParty});
  EXPECT_EQ(items["/c/x2.ics"].outside, 2);
  EXPECT_EQ(items["/c/x3.ics"].entries, std::vector<SyncedEntry>{kGym});
  // Deleting x3 shows up as a removal step while the item itself remains in the state.
  ASSERT_EQ(plan.removals.size(), 1u);
  EXPECT_EQ(plan.removals[0].href, "/c/x3.ics");
}

TEST(SyncPlan, AnEntryTheServerRefusedStaysHereUnsentAndIsForgottenOnceGone) {
  SyncState state;
  // keptHere holds entries the server refused. While one is still present here it is neither sent
  // again nor dropped from the list.
  state.keptHere = {kParty};
  const Plan kept = planSync({state, {kParty, kGym}, {}, kToday, kWindowFirst});
  // Gym is new here and not refused, so it is the only upload.
  EXPECT_EQ(stepsOf(kept), std::vector<std::string>{"send 2026-12-21 Gym"});
  EXPECT_EQ(kept.state.keptHere, std::vector<SyncedEntry>{kParty});
  // A new event on the server that gives it links it; gone here, it is forgotten.
  const ServerView server{{}, {{"/c/p.ics", "e1", {kParty}, {}, 0}}};
  const Plan linked = planSync({state, {kParty}, server, kToday, kWindowFirst});
  EXPECT_TRUE(stepsOf(linked).empty());
  EXPECT_TRUE(linked.state.keptHere.empty());
  // With the refused entry gone from the local list, keptHere is cleared as well.
  EXPECT_TRUE(planSync({state, {}, {}, kToday, kWindowFirst}).state.keptHere.empty());
}

TEST(SyncPlan, AnItemTheServerNamedAsChangedIsChangedThoughItsETagIsTheSame) {
  SyncState state;
  state.windowFirst = dayNumber(kWindowFirst);
  state.windowLast = 20271231;
  state.items = {{"/c/x1.ics", "e1", {kDentist}, 0, 0}};
  // Same ETag as the stored item but a different text: on its own this is read as unchanged, so
  // the first plan is empty.
  ServerView server{{}, {{"/c/x1.ics", "e1", {e(2026, 12, 20, "Dentist at 9")}, {}, 0}}};
  EXPECT_TRUE(stepsOf(planSync({state, {kDentist}, server, kToday, kWindowFirst})).empty());
  // Flagged as changed by the server, the item's new entries replace the local ones: add the
  // server's version and remove the old one here.
  server.changed[0].listedChanged = true;
  EXPECT_EQ(stepsOf(planSync({state, {kDentist}, server, kToday, kWindowFirst})),
            (std::vector<std::string>{"add 2026-12-20 Dentist at 9 @/c/x1.ics", "remove here 2026-12-20 Dentist"}));
}

TEST(SyncPlan, ADayOfAMultiDayEventKeptThereIsCountedThereAndNotLinkedHere) {
  SyncState state;
  state.items = {{"/c/trip.ics", "e1", kTrip, 0, 0}};
  // The middle day was deleted here. No step is expected, because a middle day cannot be cut from
  // a span.
  const Plan plan = planSync({state, {kTrip[0], kTrip[2]}, {}, kToday, kWindowFirst});
  ASSERT_EQ(plan.state.items.size(), 1u);
  // The item records only the two days still present here, and outside counts the one day the
  // server keeps that has no local entry.
  EXPECT_EQ(plan.state.items[0].entries, (std::vector<SyncedEntry>{kTrip[0], kTrip[2]}));
  EXPECT_EQ(plan.state.items[0].outside, 1);
  // The next sync sees nothing to do.
  const Plan next = planSync({plan.state, {kTrip[0], kTrip[2]}, {}, kToday, kWindowFirst});
  EXPECT_TRUE(next.edits.empty() && next.removals.empty() && next.uploads.empty());
  EXPECT_EQ(next.state.items[0].outside, 1);
}

TEST(SyncPlan, APermanentEntryMovedOnByCleanIsRecordedInItsNewYear) {
  SyncState state;
  state.items = {{"/c/anna.ics", "e1", {e(2026, 3, 5, "Anna", 'P')}, 0, 0}};
  // The local permanent entry now sits a year later than the stored one. The test expects no step,
  // only the stored entry moved to 2027.
  const Plan plan = planSync({state, {e(2027, 3, 5, "Anna", 'P')}, {}, kToday, kWindowFirst});
  ASSERT_EQ(plan.state.items.size(), 1u);
  EXPECT_EQ(plan.state.items[0].entries, std::vector<SyncedEntry>{e(2027, 3, 5, "Anna", 'P')});
}

struct MassCase {
  // Number of items linked by the last sync, each standing for one entry.
  int linked;
  int deletedHereCount;   // entries deleted here, each one linked event
  int deletedThereCount;  // events deleted on the server
  // Whether isMassDeletion is expected to report the plan as a mass deletion.
  bool mass;
};

class MassDeletion : public ::testing::TestWithParam<MassCase> {};

TEST_P(MassDeletion, NeedsMoreThanHalfAndAtLeastTen) {
  const MassCase& c = GetParam();
  SyncState state;
  std::vector<SyncedEntry> local;
  ServerView server;
  for (int i = 0; i < c.linked; ++i) {
    // month = 1 + i / 28 and day = 1 + i % 28 keep every day at 28 or below, so each date is
    // valid. For example i = 29 gives 2027-02-02, and up to 30 items span January and February.
    const SyncedEntry entry = e(2027, 1 + i / 28, 1 + i % 28, "Event " + std::to_string(i));
    const std::string href = "/c/" + std::to_string(i) + ".ics";
    state.items.push_back({href, "e1", {entry}, 0, 0});
    // The first deletedHereCount items have no local entry, so the plan must delete them on the
    // server.
    if (i < c.deletedHereCount) continue;  // gone here
    local.push_back(entry);
    // The next deletedThereCount items stay here but are listed as removed by the server. Any
    // remaining items are untouched on both sides.
    if (i < c.deletedHereCount + c.deletedThereCount) server.removed.push_back(href);
  }
  const Plan plan = planSync({state, local, server, kToday, kWindowFirst});
  // Deletions here turn into removals. The test expects the plan's deletedHere field to equal the
  // server-side count.
  EXPECT_EQ(static_cast<int>(plan.removals.size()), c.deletedHereCount);
  EXPECT_EQ(plan.deletedHere, c.deletedThereCount);
  EXPECT_EQ(isMassDeletion(plan), c.mass);
}

// 11 of 20 is a mass deletion but exactly half (10 of 20) is not; 9 of 12 is more than half but
// fewer than ten, so not; 10 of 10 is. The same thresholds are checked for deletions on the
// server, up to all 30 of 30.
INSTANTIATE_TEST_SUITE_P(Sync, MassDeletion,
                         ::testing::Values(MassCase{20, 11, 0, true}, MassCase{20, 10, 0, false},
                                           MassCase{12, 9, 0, false}, MassCase{10, 10, 0, true},
                                           MassCase{20, 0, 11, true}, MassCase{20, 0, 10, false},
                                           MassCase{30, 0, 30, true}));

}  // namespace
}  // namespace tembrola::sync
