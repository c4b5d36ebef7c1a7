// Calendars prepared by the test, opened and changed in a real terminal.
#include <gtest/gtest.h>

#include "e2e_support.h"
#include "shell/dates.h"

namespace tembrola::testing {
namespace {

using EntriesInTerminal = ProgramInTerminal;

// Event texts with trailing spaces cut, for readable failure output. An all-space text gives npos
// + 1, which wraps to 0 and empties the string.
std::vector<std::string> texts(const std::vector<shell::EntryRecord>& records) {
  std::vector<std::string> out;
  for (const auto& r : records) {
    std::string text = r.eventText();
    text.erase(text.find_last_not_of(' ') + 1);
    out.push_back(text);
  }
  return out;
}

// With 20 daily entries, deleting the one under the bar must save exactly the prepared entries
// minus that one.
TEST_F(EntriesInTerminal, BrowseDeleteOneEntryAndLeaveSavesExactlyThatChange) {
  prepareCalendars({{'1', "Work"}}, {dailyEntries(20)});
  const auto before = entriesOf("TEMBROL1.DTE");
  start("1991-06-15");
  waitFor("1-Work");
  keys({"1"});
  waitFor("Entry 15");
  keys({"NPage"});
  waitFor("Entry 20");
  // Home puts the bar on Entry 1 and two Downs move it to Entry 3, which is index 2 in the list
  // erased below.
  keys({"Home", "Down", "Down"});  // the bar on "Entry 3"
  keys({"d"});
  waitFor("Delete (y/N)");
  keys({"y"});
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return session->capture().find("Entries: 19") != std::string::npos; }))
      << session->capture();
  leaveCalendarAndExit();

  auto expected = before;
  expected.erase(expected.begin() + 2);
  // The texts are compared first for a readable difference; the whole records then also check the
  // key, status and weekday.
  EXPECT_EQ(texts(entriesOf("TEMBROL1.DTE")), texts(expected));
  EXPECT_EQ(entriesOf("TEMBROL1.DTE"), expected);
}

// Moving about and leaving without a change must not rewrite the file: both its bytes and its last
// write time stay as they were.
TEST_F(EntriesInTerminal, LeavingWithoutChangesLeavesTheFileUntouched) {
  prepareCalendars({{'1', "Work"}}, {dailyEntries(3)});
  const auto file = folder.path() / "TEMBROL1.DTE";
  const std::string bytes = fileBytes(file);
  const auto stamp = std::filesystem::last_write_time(file);
  start("1991-06-15");
  waitFor("1-Work");
  keys({"1"});
  waitFor("Entry 3");
  keys({"Down", "End", "Escape"});
  waitFor("Continue...(y/N)");
  keys({"y"});
  waitFor("Enter Calendar Number or Option:");
  keys({"Escape"});
  waitForExit(0);
  EXPECT_EQ(fileBytes(file), bytes);
  EXPECT_EQ(std::filesystem::last_write_time(file), stamp);
}

// A weekly entry from 5 December 1991 is expanded into 13 dated entries plus a 1992 year marker,
// 14 records in all.
TEST_F(EntriesInTerminal, AWeeklyEntryTypedByKeysIsSavedAsThirteenEntriesAndAMarker) {
  prepareCalendars({{'1', "Work"}}, {{}});
  start("1991-06-15");
  waitFor("1-Work");
  keys({"1"});
  waitFor("Entries: 0");
  keys({"a"});
  type("12/05");
  type("w");
  type("Team meeting");
  keys({"Enter"});
  waitFor("Entries: 14");
  leaveCalendarAndExit();

  const auto saved = entriesOf("TEMBROL1.DTE");
  ASSERT_EQ(saved.size(), 14u);
  // 5 December 1991, every 7 days, the marker of 1992 before 2 January 1992.
  const int days[][3] = {{1991, 12, 5}, {1991, 12, 12}, {1991, 12, 19}, {1991, 12, 26}, {1992, 1, 1},
                         {1992, 1, 2},  {1992, 1, 9},   {1992, 1, 16},  {1992, 1, 23},  {1992, 1, 30},
                         {1992, 2, 6},  {1992, 2, 13},  {1992, 2, 20},  {1992, 2, 27}};
  for (std::size_t i = 0; i < saved.size(); ++i) {
    SCOPED_TRACE(i);
    // Keys count years from 1980, so 1991 is passed as 11.
    EXPECT_EQ(saved[i].key(), shell::makeDateKey(days[i][0] - 1980, days[i][1], days[i][2]));
    // Only the marker at index 4 has status '*'; the weekly entries have 'W'.
    EXPECT_EQ(saved[i].status(), i == 4 ? '*' : 'W');
    EXPECT_EQ(saved[i].weekday(), i == 4 ? 3 : 4);  // 1 January 1992 a Wednesday, the rest Thursdays
  }
  EXPECT_EQ(saved[4].eventText(), "----- 1992 -----" + std::string(16, ' '));
}

// Merging calendar 1 into 2 rewrites the target in date order, with the target's own entry first
// on a shared day ("Dentist" before "Lunch"), and leaves the source file as it was.
TEST_F(EntriesInTerminal, MergingTwoCalendarsRewritesTheTargetInDateOrder) {
  prepareCalendars({{'1', "Source"}, {'2', "Target"}},
                   {{{1991, 7, 1, 'T', "Lunch"}, {1991, 7, 5, 'T', "Only in source"}},
                    {{1991, 7, 1, 'T', "Dentist"}, {1991, 7, 9, 'T', "Gym"}}});
  const std::string source = fileBytes(folder.path() / "TEMBROL1.DTE");
  start("1991-06-15");
  waitFor("2-Target");
  keys({"m", "1", "2"});
  waitFor("Continue (y/N)");
  keys({"y"});
  // The prompt back on row 17 shows the merge has finished, so "x" is not sent during it.
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return session->rowText(17).starts_with("Enter Calendar Number"); }));
  keys({"x"});
  waitForExit(0);
  EXPECT_EQ(texts(entriesOf("TEMBROL2.DTE")),
            (std::vector<std::string>{"Dentist", "Lunch", "Only in source", "Gym"}));
  EXPECT_EQ(fileBytes(folder.path() / "TEMBROL1.DTE"), source);
}

}  // namespace
}  // namespace tembrola::testing
