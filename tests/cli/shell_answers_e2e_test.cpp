// The built program's short answers and the dates people type: a usage mistake is one line
// and a hint, an unknown command names the nearest one, an unknown calendar the calendars
// there are; create refuses a title that could not be named; every date a command takes
// may be a word; import names the titles it had to change.
#include <gtest/gtest.h>

#include "cli/shell_commands_fixture.h"

namespace tembrola::testing {
namespace {

// Every usage mistake's error output ends with this line, right after the one-line message, so a
// test can compare the whole stderr.
const std::string kHint = "Try 'tembrola --help'.\n";

// Calendars 1 Work and 2 Home, with Work holding entries on 14 and 16 June 2026 and Home none;
// tests run on 15 June see these as yesterday's and tomorrow's.
class ShellAnswers : public ShellCommands {
 protected:
  void SetUp() override {
    ShellCommands::SetUp();
    // The base SetUp skips when the program was not built, and a skipped test must not go on to
    // prepare a folder.
    if (IsSkipped()) return;
    prepare({{'1', "Work"}, {'2', "Home"}},
            {makeEntries({{2026, 6, 14, 'T', "Yesterday's"}, {2026, 6, 16, 'T', "Tomorrow's"}}), {}});
  }
};

TEST_F(ShellAnswers, AMistakeIsOneLineAndTheHintWithStatusTwo) {
  // The list names each calendar by number and title, in the order SetUp made them.
  const std::string calendars = "; the calendars are 1 Work, 2 Home\n";
  // "agnda" is close enough to a command to get a suggestion and "frobnicate" gets none; "7" is a
  // number no calendar has, so it is refused like an unknown title.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"agnda"}, "tembrola: unknown command agnda; did you mean agenda?\n"},
      {{"frobnicate"}, "tembrola: unknown command frobnicate\n"},
      {{"add", "Wrok", "2026-03-05", "x"}, "tembrola: no calendar \"Wrok\"" + calendars},
      {{"agenda", "Nope"}, "tembrola: no calendar \"Nope\"" + calendars},
      {{"search", "x", "Nope"}, "tembrola: no calendar \"Nope\"" + calendars},
      {{"export", "7"}, "tembrola: no calendar \"7\"" + calendars},
      {{"list", "x"}, "tembrola: list takes no arguments\n"},
      {{"agenda", "--from", "someday"},
       "tembrola: --from takes a date: YYYY-MM-DD, today, tomorrow, yesterday, +N or -N (days from today) or a "
       "weekday (fri, friday), from 1980 to 2076; not \"someday\"\n"},
  };
  // Each case must leave stdout empty and give stderr exactly the message plus the hint, so no
  // usage text may follow it.
  for (const auto& [arguments, said] : cases) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const CommandResult result = run(arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, said + kHint);
  }
}

// "" and "   " have no title at all; "work" and "HOME  " match existing titles once case and
// trailing blanks are set aside.
TEST_F(ShellAnswers, CreateRefusesATitleThatCouldNotBeNamed) {
  for (const std::string& title : {std::string(""), std::string("   "), std::string("work"), std::string("HOME  ")}) {
    SCOPED_TRACE("\"" + title + "\"");
    const CommandResult refused = run({"create", title});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    // The expected phrase follows from the title: with no non-blank character, as in "" or "   ",
    // it is "needs a title", otherwise "already".
    EXPECT_NE(refused.err.find(title.find_first_not_of(' ') == std::string::npos ? "needs a title" : "already"),
              std::string::npos)
        << refused.err;
  }
  // No refused title may have made a calendar numbered 3.
  EXPECT_EQ(run({"list"}).out.find("3  "), std::string::npos) << "nothing was made";
  const CommandResult made = run({"create", "Work trips"});
  EXPECT_EQ(made.status, 0) << made.err;
  // A new title takes the next free number, 3 here, and prints only that number.
  EXPECT_EQ(made.out, "3\n");
}

TEST_F(ShellAnswers, EveryCommandTakesDateWords) {
  // Today Monday 15 June 2026.
  const CommandResult added = runOn("2026-06-15", {"add", "Home", "tomorrow", "Dentist"});
  // From Monday 15 June, "tomorrow" is Tuesday 16 June.
  EXPECT_EQ(added.out, "2026-06-16 Tue T  Home  Dentist\n") << added.err;
  EXPECT_EQ(runOn("2026-06-15", {"add", "Home", "fri", "Cinema"}).out, "2026-06-19 Fri T  Home  Cinema\n");
  // A weekday word is matched whatever its case, and naming today's weekday gives today itself,
  // not a week on.
  EXPECT_EQ(runOn("2026-06-15", {"add", "Home", "MON", "Gym"}).out, "2026-06-15 Mon T  Home  Gym\n");
  // +30 from 15 June: 15 days end June, 15 more give Wednesday 15 July.
  EXPECT_EQ(runOn("2026-06-15", {"add", "Home", "+30", "Rent"}).out, "2026-07-15 Wed T  Home  Rent\n");

  // With --days 0 only the start day is shown, so only the entry of 14 June comes out.
  EXPECT_EQ(runOn("2026-06-15", {"agenda", "Work", "--from", "yesterday", "--days", "0"}).out,
            "2026-06-14 Sun T  Work  Yesterday's\n");
  EXPECT_EQ(runOn("2026-06-15", {"agenda", "Work", "--from", "tuesday", "--days", "0"}).out,
            "2026-06-16 Tue T  Work  Tomorrow's\n");
  // Both Work titles contain "s", and the range from -1 to today, 14 to 15 June, leaves only
  // yesterday's.
  EXPECT_EQ(runOn("2026-06-15", {"search", "s", "Work", "--from", "-1", "--to", "today"}).out,
            "2026-06-14 Sun T  Work  Yesterday's\n");
  const auto file = folder.path() / "july.prn";
  // +30 from 15 June falls in July 2026, so print starts with July.
  const CommandResult printed = runOn("2026-06-15", {"print", "Work", "--from", "+30", file.string()});
  EXPECT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(runOn("2026-06-15", {"print", "Work", "--from", "2026-07", (folder.path() / "b.prn").string()}).status, 0);
  std::ifstream a(file, std::ios::binary), b(folder.path() / "b.prn", std::ios::binary);
  // The same bytes as printing from "2026-07" show that a day word picks its month.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}))
      << "--from +30 prints July";

  // The range every message states is the calendar's own.
  const CommandResult late = run({"print", "Work", "--from", "2077-01"});
  EXPECT_EQ(late.status, 2);
  EXPECT_NE(late.err.find("1980 to 2076"), std::string::npos) << late.err;
  EXPECT_EQ(late.err.find("2100"), std::string::npos) << late.err;
  // 20000 days from 2026 is about 54.8 years, so early 2081, past 2076.
  const CommandResult far = runOn("2026-06-15", {"agenda", "--from", "+20000"});
  EXPECT_EQ(far.status, 2);
  EXPECT_NE(far.err.find("from 1980 to 2076"), std::string::npos) << far.err;
}

TEST_F(ShellAnswers, ImportNamesTheTitlesItHadToChange) {
  std::string events = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n";
  // Appends one VEVENT with an all-day start date to the calendar text, each line ended with CRLF.
  const auto event = [&](const std::string& uid, const std::string& day, const std::string& summary) {
    events += "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTART;VALUE=DATE:" + day + "\r\nSUMMARY:" + summary +
              "\r\nEND:VEVENT\r\n";
  };
  event("a", "20260701", "Quarterly planning with the whole team");  // 38 characters
  event("b", "20260702", "S\u00f8ren \u0151 birthday");            // two without a code page 437 form
  event("c", "20260703", "Plain");
  events += "END:VCALENDAR\r\n";
  const auto file = folder.path() / "in.ics";
  std::ofstream(file, std::ios::binary) << events;
  // Changed titles are still imported: all three events are added, and the notes go to stderr.
  const CommandResult imported = runOn("2026-06-15", {"import", "Home", file.string()});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_NE(imported.out.find("3 added"), std::string::npos) << imported.out;
  // The first 32 of the 38 characters end at "whol".
  EXPECT_NE(imported.err.find(": 1 title cut to 32 characters: 2026-07-01 \"Quarterly planning with the whol\""),
            std::string::npos)
      << imported.err;
  // Both characters are replaced in a single title, so one title is named.
  EXPECT_NE(imported.err.find(": 2 characters an entry cannot hold replaced in 1 title: 2026-07-02 \"Soren o birthday\""),
            std::string::npos)
      << imported.err;
  // Again: nothing is added, so nothing is named.
  const CommandResult again = runOn("2026-06-15", {"import", "Home", file.string()});
  EXPECT_EQ(again.err.find("cut"), std::string::npos) << again.err;
}

}  // namespace
}  // namespace tembrola::testing
