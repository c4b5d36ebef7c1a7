// A lost edit journal: an item whose entry is gone here with nothing that looks like its
// change is let go and listed afresh (kept on both sides); one whose change is still
// recognisable, or whose entry is history, stays for the sync to change or leave alone.
#include "sync/lost_edits.h"

#include <gtest/gtest.h>

namespace tembrola::sync {
namespace {

const shell::CivilDate kToday{2026, 12, 14};

SyncedEntry entry(int day, std::string text, char status = 'T', int month = 12, int year = 2026) {
  return {year, month, day, status, std::move(text), ""};
}

struct LostCase {
  std::string name;
  std::vector<SyncedEntry> linked;  // the one item's entries, as the state has them
  std::vector<SyncedEntry> local;   // the calendar now
  bool kept;                        // let go and listed afresh
};

TEST(LostEdits, OnlyAnItemWhoseChangeCannotBeToldIsLetGo) {
  const std::vector<LostCase> cases{
      {"still here", {entry(20, "Dentist")}, {entry(20, "Dentist")}, false},
      {"date and text changed", {entry(20, "Dentist")}, {entry(27, "Dentist Dr Roe")}, true},
      {"deleted, or changed beyond telling", {entry(20, "Dentist")}, {}, true},
      {"moved, same text", {entry(20, "Dentist")}, {entry(27, "Dentist")}, false},
      {"new text, same day", {entry(20, "Dentist")}, {entry(20, "Dentist Dr Roe")}, false},
      {"the past that left is history", {entry(2, "Dentist")}, {}, false},
      {"a P entry is never history", {entry(2, "Anna", 'P', 3, 1990)}, {}, true},
      {"a P entry moved on by Clean", {entry(2, "Anna", 'P', 3, 1990)}, {entry(2, "Anna", 'P', 3, 2027)}, false},
  };
  for (const LostCase& c : cases) {
    SyncState state;
    state.token = "t1";
    state.items = {{"/c/a.ics", "e1", c.linked, 0, 0}, {"/c/other.ics", "e2", {entry(25, "Other")}, 0, 0}};
    std::vector<SyncedEntry> local = c.local;
    local.push_back(entry(25, "Other"));
    const LostEditsOutcome outcome = keepWhatLostEditsMayHaveChanged(state, local, kToday);
    EXPECT_EQ(outcome.state.relist, c.kept) << c.name;
    EXPECT_EQ(outcome.state.items.size(), c.kept ? 1u : 2u) << c.name;
    EXPECT_EQ(outcome.state.items.back().href, "/c/other.ics") << c.name;
    EXPECT_EQ(outcome.state.token, "t1") << c.name;
    if (c.kept) {
      ASSERT_EQ(outcome.kept.size(), 1u) << c.name;
      EXPECT_EQ(outcome.kept[0], "\"" + c.linked[0].text + "\" on " +
                                     (c.linked[0].status == 'P' ? "1990-03-02" : "2026-12-20"))
          << c.name;
    } else {
      EXPECT_TRUE(outcome.kept.empty()) << c.name;
      EXPECT_EQ(outcome.state, state) << c.name;
    }
  }
}

}  // namespace
}  // namespace tembrola::sync
