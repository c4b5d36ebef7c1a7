// The built program's delete and change: an entry named by calendar, day and text (case
// and trailing blanks ignored) deleted as D deletes it or changed as U changes it, under
// the calendar's lock; none or several named: status 1, the entries shown, nothing changed.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/shell_commands_fixture.h"
#include "directory/folder_locks.h"
#include "entries/edit_journal.h"

namespace tembrola::testing {
namespace {

// Thursday 5 March 2026: two entries; a weekly series; two entries of one text in two
// cases on 1 April; the marker of 2027 and an entry behind it.
std::vector<shell::EntryRecord> workEntries() {
  // The last entry's text holds a byte beyond ASCII; the cases below expect it printed as é and
  // matched by É.
  return makeEntries({{2026, 3, 5, 'T', "09:30 Dentist"},
                      {2026, 3, 5, 'T', "Call Bo"},
                      {2026, 3, 12, 'W', "Standup"},
                      {2026, 3, 19, 'W', "Standup"},
                      {2026, 3, 26, 'W', "Standup"},
                      {2026, 4, 1, 'T', "Dup"},
                      {2026, 4, 1, 'T', "DUP"},
                      {2027, 1, 1, '*', "----- 2027 -----"},
                      {2027, 2, 1, 'P', "Caf\x82"}});
}

// The calendar file as storedLines gives it for workEntries(): one "date status text" line per
// entry, in stored order.
const std::string kWork =
    "2026-03-05 T 09:30 Dentist\n"
    "2026-03-05 T Call Bo\n"
    "2026-03-12 W Standup\n"
    "2026-03-19 W Standup\n"
    "2026-03-26 W Standup\n"
    "2026-04-01 T Dup\n"
    "2026-04-01 T DUP\n"
    "2027-01-01 * ----- 2027 -----\n"
    "2027-02-01 P Caf\x82\n";

// kWork without the lines given.
std::string without(std::initializer_list<std::string> lines) {
  // Removes the first occurrence of each line with its newline. A line that is not there fails the
  // test and leaves the text unchanged. For example, without({"2026-03-05 T Call Bo"}) is kWork
  // without its second line.
  std::string rest = kWork;
  for (const std::string& line : lines) {
    const auto at = rest.find(line + "\n");
    EXPECT_NE(at, std::string::npos) << line;
    if (at != std::string::npos) rest.erase(at, line.size() + 1);
  }
  return rest;
}

struct EditCase {
  std::vector<std::string> arguments;
  int status;
  std::string out;
  std::string stored;     // the calendar afterwards
  // Left empty, standard error is not checked.
  std::string says = {};  // on standard error
};

class EntryEditCommands : public ShellCommands {
 protected:
  void SetUp() override {
    ShellCommands::SetUp();
    // If the base fixture skipped, there is no folder to prepare.
    if (IsSkipped()) return;
    prepareWork();
  }

  // Calendar 1 holds the entries and calendar 2 is empty; calendar 1's file is TEMBROL1.DTE.
  void prepareWork() { prepare({{'1', "Work"}, {'2', "Home"}}, {workEntries(), {}}); }

  // Each case on the calendar as prepared.
  void runCases(const std::vector<EditCase>& cases) {
    for (const EditCase& c : cases) {
      SCOPED_TRACE(::testing::PrintToString(c.arguments));
      // Re-prepared for each case, so every case starts from kWork and not from the previous
      // case's edits.
      prepareWork();
      const CommandResult result = run(c.arguments);
      EXPECT_EQ(result.status, c.status) << result.err;
      EXPECT_EQ(result.out, c.out);
      // The whole file is compared, so a refused case expecting kWork shows that nothing was
      // written.
      EXPECT_EQ(storedLines("TEMBROL1.DTE"), c.stored);
      if (!c.says.empty()) {
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
      }
    }
  }
};

TEST_F(EntryEditCommands, DeleteTakesOutTheEntryNamedAndPrintsIt) {
  // The printed form is date, weekday, status, calendar name and text.
  const std::string dup1 = "2026-04-01 Wed T  Work  Dup\n", dup2 = "2026-04-01 Wed T  Work  DUP\n";
  // Calendars are named by name in any case or by number; text is matched in any case with
  // trailing blanks ignored, but it must be whole. "Dentist" alone misses "09:30 Dentist", giving
  // status 1 with the day's other entries on standard error. Status 2 marks wrong usage.
  const std::vector<EditCase> cases{
      {{"delete", "Work", "2026-03-05", "09:30", "dentist"}, 0, "2026-03-05 Thu T  Work  09:30 Dentist\n",
       without({"2026-03-05 T 09:30 Dentist"})},
      {{"delete", "1", "2026-03-05", "CALL BO   "}, 0, "2026-03-05 Thu T  Work  Call Bo\n",
       without({"2026-03-05 T Call Bo"})},
      // One entry of a weekly series: that one alone, as D.
      {{"delete", "work", "2026-03-19", "Standup"}, 0, "2026-03-19 Thu W  Work  Standup\n",
       without({"2026-03-19 W Standup"})},
      {{"delete", "Work", "2027-02-01", "caf\u00c9"}, 0, "2027-02-01 Mon P  Work  Caf\u00e9\n",
       without({"2027-02-01 P Caf\x82"})},
      {{"delete", "Work", "2026-04-01", "dup", "--all"}, 0, dup1 + dup2,
       without({"2026-04-01 T Dup", "2026-04-01 T DUP"})},
      // None named: the day's entries; several: none deleted.
      {{"delete", "Work", "2026-03-05", "Dentist"}, 1, "", kWork, "2026-03-05 Thu T  Work  Call Bo\n"},
      {{"delete", "Work", "2026-03-06", "Dentist"}, 1, "", kWork, "no other entry that day"},
      {{"delete", "Work", "2026-04-01", "dup"}, 1, "", kWork, "2 entries \"dup\" that day; nothing deleted"},
      // Wrong usage: one line and the hint.
      {{"delete", "Work", "2026-03-05"}, 2, "", kWork, "delete needs a calendar, a date and the entry's text"},
      {{"delete", "Work", "2026-02-30", "x"}, 2, "", kWork, "not \"2026-02-30\""},
      {{"delete", "Wrok", "2026-03-05", "Call Bo"}, 2, "", kWork, "the calendars are 1 Work, 2 Home"},
  };
  runCases(cases);
}

TEST_F(EntryEditCommands, DeleteAndChangeTakeDateWordsAndTheFormsMonthDay) {
  // Today Thursday 5 March 2026.
  const CommandResult today = runOn("2026-03-05", {"delete", "Work", "today", "call bo"});
  EXPECT_EQ(today.status, 0) << today.err;
  EXPECT_EQ(today.out, "2026-03-05 Thu T  Work  Call Bo\n");
  // Today is 5 March, so +14 is 19 March; the next "wed" is 11 March, which has no entry.
  const CommandResult thursday = runOn("2026-03-05", {"delete", "Work", "+14", "standup"});
  EXPECT_EQ(thursday.out, "2026-03-19 Thu W  Work  Standup\n") << thursday.err;
  const CommandResult weekday = runOn("2026-03-05", {"change", "Work", "wed", "standup", "--text", "Retro"});
  EXPECT_EQ(weekday.status, 1);  // Wednesday 11 March has no entry
  const CommandResult monthDay = runOn("2026-03-05", {"change", "Work", "03/12", "standup", "--text", "Retro"});
  EXPECT_EQ(monthDay.out, "2026-03-12 Thu W  Work  Retro\n") << monthDay.err;
  // The net effect of the three successes: Call Bo and the 19 March Standup are gone, and 12
  // March's Standup is now Retro.
  EXPECT_EQ(storedLines("TEMBROL1.DTE"),
            "2026-03-05 T 09:30 Dentist\n2026-03-12 W Retro\n2026-03-26 W Standup\n2026-04-01 T Dup\n"
            "2026-04-01 T DUP\n2027-01-01 * ----- 2027 -----\n2027-02-01 P Caf\x82\n");
}

TEST_F(EntryEditCommands, ChangeReplacesTheEntryAsUpdateDoes) {
  // A lowercase status is taken as its capital. "--" ends the options so that text beginning with
  // dashes can be named. The year marker can be changed when its status also changes, but not by a
  // new text alone. A new date places the entry after that day's existing entries.
  const std::vector<EditCase> cases{
      // Text and status stay in the entry's slot.
      {{"change", "Work", "2026-03-05", "call bo", "--text", "Call Bo at 3"}, 0, "2026-03-05 Thu T  Work  Call Bo at 3\n",
       "2026-03-05 T 09:30 Dentist\n2026-03-05 T Call Bo at 3\n" + without({"2026-03-05 T 09:30 Dentist",
                                                                               "2026-03-05 T Call Bo"})},
      {{"change", "Work", "2026-03-05", "09:30 Dentist", "--status", "p"}, 0,
       "2026-03-05 Thu P  Work  09:30 Dentist\n",
       "2026-03-05 P 09:30 Dentist\n" + without({"2026-03-05 T 09:30 Dentist"})},
      // A new date moves it behind the entries of that day; W makes no series.
      {{"change", "Work", "2026-03-05", "09:30 Dentist", "--date", "2026-03-26", "--status", "W"}, 0,
       "2026-03-26 Thu W  Work  09:30 Dentist\n",
       "2026-03-05 T Call Bo\n2026-03-12 W Standup\n2026-03-19 W Standup\n2026-03-26 W Standup\n"
       "2026-03-26 W 09:30 Dentist\n2026-04-01 T Dup\n2026-04-01 T DUP\n2027-01-01 * ----- 2027 -----\n"
       "2027-02-01 P Caf\x82\n"},
      {{"change", "Work", "2027-01-01", "--status", "T", "--text", "New year", "--", "----- 2027 -----"}, 0,
       "2027-01-01 Fri T  Work  New year\n",
       without({"2027-01-01 * ----- 2027 -----", "2027-02-01 P Caf\x82"}) + "2027-01-01 T New year\n2027-02-01 P Caf\x82\n"},
      // Refused: nothing changes.
      {{"change", "Work", "2027-01-01", "--text", "x", "--", "----- 2027 -----"}, 1, "", kWork, "year marker"},
      {{"change", "Work", "2026-04-01", "dup", "--text", "x"}, 1, "", kWork, "2 entries \"dup\" that day; nothing changed"},
      {{"change", "Work", "2026-03-05", "Nobody", "--text", "x"}, 1, "", kWork, "2026-03-05 Thu T  Work  09:30 Dentist\n"},
      {{"change", "Work", "2026-03-05", "Call Bo", "--text", "Thirty-three characters long, yes"}, 1, "", kWork,
       "33 characters long"},
      {{"change", "Work", "2026-03-05", "Call Bo"}, 2, "", kWork, "--date, --status or --text"},
      {{"change", "Work", "2026-03-05", "Call Bo", "--status", "X"}, 2, "", kWork, "T, P, D, W, M"},
      {{"change", "Work", "2026-03-05", "Call Bo", "--date", "13/01"}, 2, "", kWork, "not \"13/01\""},
      {{"change", "Work", "2026-03-05", "Call Bo", "--date", "2077-01-01"}, 2, "", kWork, "2076"},
  };
  runCases(cases);
}

TEST_F(EntryEditCommands, ChangeOfAnMonthDayKeepsTheYearAsUpdateDoesElseTakesTheNextSuchDay) {
  // Today 15 June 2026: 03/05 is the entry's own day (its year stays); 03/06 lies behind.
  const CommandResult same = runOn("2026-06-15", {"change", "Work", "2026-03-05", "Call Bo", "--date", "03/05",
                                                   "--text", "Call Ana"});
  EXPECT_EQ(same.out, "2026-03-05 Thu T  Work  Call Ana\n") << same.err;
  const CommandResult next = runOn("2026-06-15", {"change", "Work", "2026-03-05", "Call Ana", "--date", "03/06"});
  EXPECT_EQ(next.out, "2027-03-06 Sat T  Work  Call Ana\n") << next.err;
}

TEST_F(EntryEditCommands, BothTakeTheCalendarsLockAndChangeWritesTheEditJournalOfALinkedCalendar) {
  std::string heldBy, problem;
  // Holds calendar 1's lock as the program would, so both commands must refuse.
  auto lock = directory::takeCalendarLock(folder.path(), '1', directory::kProgramHolder, heldBy, problem);
  ASSERT_TRUE(lock) << problem << heldBy;
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"delete", "1", "2026-03-05", "Call Bo"},
        {"change", "1", "2026-03-05", "Call Bo", "--text", "x"}}) {
    const CommandResult refused = run(arguments);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("open in Tembrola"), std::string::npos) << refused.err;
  }
  // Released before the later changes, which need the lock themselves.
  lock.reset();
  EXPECT_EQ(storedLines("TEMBROL1.DTE"), kWork);

  // Not linked: no journal.
  const auto journal = folder.path() / "TEMBROL1.EDT";
  // Turns Call Bo into Call Ana while the calendar is not linked, so that edit is never journaled.
  ASSERT_EQ(run({"change", "1", "2026-03-05", "Call Bo", "--text", "Call Ana"}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(journal));

  // Linked: the edit written down as U writes it, both changes as one.
  std::ofstream(folder.path() / "TEMBROL1.SYN") << "linked\n";
  ASSERT_EQ(run({"change", "1", "2026-03-05", "Call Ana", "--date", "2026-03-06"}).status, 0);
  ASSERT_EQ(run({"change", "1", "2026-03-06", "Call Ana", "--text", "Call Cy"}).status, 0);
  // Two changes to the same entry merge into one edit: before is the state before the first change
  // (5 March, Call Ana) and after is the state after the second (6 March, Call Cy).
  const auto edits = entries::loadEditJournal(journal);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].before.whole(), makeEntry({2026, 3, 5, 'T', "Call Ana"}).whole());
  EXPECT_EQ(edits[0].after.whole(), makeEntry({2026, 3, 6, 'T', "Call Cy"}).whole());
}

}  // namespace
}  // namespace tembrola::testing
