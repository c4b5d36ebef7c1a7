// The built program's commands as a shell user and scripts use them: search, agenda from a
// date and as JSON, add from the shell with the entry form's rules, and print saying where
// the pages went.
#include <gtest/gtest.h>

#include <fstream>

#include "cli/shell_commands_fixture.h"
#include "directory/folder_locks.h"

namespace tembrola::testing {
namespace {

// --- search ---

std::vector<shell::EntryRecord> searchedWork() {
  // Work's entries, with titles holding the code page 437 bytes 0x82 and 0x90, which searches by
  // "cafe" or "CAFÉ" must both match.
  auto entries = makeEntries({{2025, 3, 2, 'T', "Dentist"},
                              {2025, 11, 20, 'T', "Caf\x82 with Ana"},
                              {2025, 12, 24, 'P', "CAF\x90 OPENING"}});
  // A year marker with status '*' sits between the 2025 and 2026 entries, so the search for "2026"
  // below can show that markers are skipped.
  entries.push_back(makeEntry({2026, 1, 1, '*', "----- 2026 -----"}));
  // The 18:30 entry is stored before the 09:15 one of the same day, so the expected output shows
  // that search sorts by time.
  for (const auto& entry : makeEntries({{2026, 1, 7, 'W', "18:30 Cafe night"}, {2026, 1, 7, 'T', "09:15 cafe breakfast"},
                                        {2026, 2, 2, 'T', "Soren's birthday"}}))
    entries.push_back(entry);
  return entries;
}

TEST_F(ShellCommands, SearchFindsTheTextWhateverItsCaseAndAccentsInAgendaOrder) {
  prepare({{'1', "Work"}, {'2', "Home"}},
          {searchedWork(), makeEntries({{2025, 12, 24, 'T', "Cafe with Bo"}, {2026, 5, 1, 'T', "Plumber"}})});
  const std::string ana = "2025-11-20 Thu T  Work  Caf\u00e9 with Ana\n";
  const std::string opening = "2025-12-24 Wed P  Work  CAF\u00c9 OPENING\n";
  const std::string bo = "2025-12-24 Wed T  Home  Cafe with Bo\n";
  const std::string breakfast = "2026-01-07 Wed T  Work  09:15 cafe breakfast\n";
  const std::string night = "2026-01-07 Wed W  Work  18:30 Cafe night\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string out;
  };
  // Order is by date, then timed entries in time order; on 24 December Work's entry comes before
  // Home's. A calendar may be named in any case, --from and --to both include their own day, and
  // an option may come before the text.
  const std::vector<Case> cases{
      {{"search", "cafe"}, ana + opening + bo + breakfast + night},
      {{"search", "CAF\u00c9"}, ana + opening + bo + breakfast + night},
      {{"search", "caf\u00e9", "work"}, ana + opening + breakfast + night},
      {{"search", "cafe", "--from", "2025-12-24", "--to", "2025-12-24"}, opening + bo},
      {{"search", "--to=2025-12-01", "cafe"}, ana},
      // "ø" has no code page 437 form: an import files it as "o", so that is looked for.
      {{"search", "S\u00f8ren"}, "2026-02-02 Mon T  Work  Soren's birthday\n"},
      {{"search", "soren's"}, "2026-02-02 Mon T  Work  Soren's birthday\n"},
      {{"search", "sorens"}, ""},
      {{"search", "2026"}, ""},  // year markers are not entries one looks for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[1]);
    const CommandResult result = run(c.arguments);
    EXPECT_EQ(result.out, c.out);
    // Search exits 1 when nothing matches and 0 when something does.
    EXPECT_EQ(result.status, c.out.empty() ? 1 : 0) << result.err;
  }
}

TEST_F(ShellCommands, SearchRefusesWrongUsageWithStatusTwo) {
  prepare({{'1', "Work"}}, {searchedWork()});
  // The cases are: no text, an impossible date (30 February), a month/day form that --to does not
  // take, an unknown format, an unknown option and an unknown calendar.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"search"}, {"search", "x", "--from", "2025-02-30"}, {"search", "x", "--to", "12/01"},
        {"search", "x", "--format", "xml"}, {"search", "x", "--bogus"}, {"search", "x", "Nowhere"}}) {
    SCOPED_TRACE(::testing::PrintToString(arguments));
    const CommandResult result = run(arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("Try 'tembrola --help'."), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("usage: tembrola"), std::string::npos) << "one line and a hint, not the usage";
  }
}

// --- agenda ---

TEST_F(ShellCommands, AgendaFromADayPutsTimedEntriesOfADayInTimeOrderFirst) {
  // Both calendars have entries on 5 March, with neighbours on the 4th and 6th that --days 0 must
  // leave out.
  prepare({{'1', "Work"}, {'2', "Home"}},
          {makeEntries({{2026, 3, 4, 'T', "Before"}, {2026, 3, 5, 'T', "Call mum"}, {2026, 3, 5, 'T', "23:30 Late train"},
                        {2026, 3, 5, 'T', "18:30 Dinner"}, {2026, 3, 6, 'T', "After"}}),
           makeEntries({{2026, 3, 5, 'P', "09:00 Dentist"}, {2026, 3, 5, 'T', "Groceries"}})});
  const CommandResult result = run({"agenda", "--from", "2026-03-05", "--days", "0"});
  EXPECT_EQ(result.status, 0) << result.err;
  // Timed entries come first in time order whatever their calendar, 09:00 from Home before Work's;
  // untimed ones follow, Work's before Home's.
  EXPECT_EQ(result.out,
            "2026-03-05 Thu P  Home  09:00 Dentist\n"
            "2026-03-05 Thu T  Work  18:30 Dinner\n"
            "2026-03-05 Thu T  Work  23:30 Late train\n"
            "2026-03-05 Thu T  Work  Call mum\n"
            "2026-03-05 Thu T  Home  Groceries\n");
  // The calendar filter keeps only Home's two entries, and "home" matches Home whatever its case.
  EXPECT_EQ(run({"agenda", "--from=2026-03-05", "--days", "1", "home"}).out,
            "2026-03-05 Thu P  Home  09:00 Dentist\n2026-03-05 Thu T  Home  Groceries\n");
  // A day-first date is a usage mistake, and the message names the format that is taken.
  const CommandResult wrong = run({"agenda", "--from", "05/03/2026"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_NE(wrong.err.find("YYYY-MM-DD"), std::string::npos) << wrong.err;
}

TEST_F(ShellCommands, AgendaAsJsonIsOneArrayPythonReads) {
  if (std::system("python3 -c '' 2>/dev/null") != 0) GTEST_SKIP() << "python3 missing";
  // The Home title holds the code page 437 byte 0x94 and double quotes, and the Work text a
  // backslash and quotes, so the JSON must escape and convert them; "24:00" is not taken as a
  // time.
  prepare({{'1', "Work"}, {'2', "H\x94me \"B\""}},
          {makeEntries({{2026, 3, 5, 'W', "18:30 Choir \\ \"loud\""}, {2026, 3, 6, 'T', "24:00 not a time"}}),
           makeEntries({{2026, 3, 5, 'P', "Caf\x82"}})});
  const CommandResult result = run({"agenda", "--from", "2026-03-05", "--days", "1", "--format", "json"});
  ASSERT_EQ(result.status, 0) << result.err;
  const auto json = folder.path() / "agenda.json";
  std::ofstream(json) << result.out;
  // Python's own reading of the output, each object's fields in a fixed order.
  const auto listing = folder.path() / "listing.txt";
  // Writes repr of each field joined by "|", so strings, numbers and null come out in distinct
  // forms.
  const std::string script =
      "import json,sys\n"
      "items=json.load(open(sys.argv[1],encoding='utf-8'))\n"
      "assert isinstance(items,list)\n"
      "with open(sys.argv[2],'w',encoding='utf-8') as out:\n"
      "  for i in items:\n"
      "    out.write('|'.join(repr(i[k]) for k in ('date','weekday','time','status','calendar','title','text'))+'\\n')\n";
  const auto scriptFile = folder.path() / "read.py";
  std::ofstream(scriptFile) << script;
  ASSERT_EQ(std::system(("python3 '" + scriptFile.string() + "' '" + json.string() + "' '" + listing.string() + "'").c_str()), 0)
      << result.out;
  std::ifstream in(listing);
  const std::string read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The calendar field is the calendar's number as an integer, time is null when the text starts
  // with no valid time, and repr shows the single backslash doubled.
  EXPECT_EQ(read,
            "'2026-03-05'|'Thu'|'18:30'|'W'|1|'Work'|'18:30 Choir \\\\ \"loud\"'\n"
            "'2026-03-05'|'Thu'|None|'P'|2|'H\u00f6me \"B\"'|'Caf\u00e9'\n"
            "'2026-03-06'|'Fri'|None|'T'|1|'Work'|'24:00 not a time'\n");

  const CommandResult empty = run({"agenda", "--from", "2030-01-01", "--format=json"});
  EXPECT_EQ(empty.status, 0);
  // An empty agenda still exits 0 and prints an empty array, where a search that finds nothing
  // exits 1.
  EXPECT_EQ(empty.out, "[]\n");
}

// --- add ---

TEST_F(ShellCommands, AddStoresTheEntryAsTheFormDoesAndPrintsIt) {
  prepare({{'1', "Work"}}, {makeEntries({{2026, 3, 5, 'T', "Existing"}})});
  // The calendar is named in lower case, and the words after the date are joined with single
  // spaces into one text.
  const CommandResult result = run({"add", "work", "2026-03-05", "18:30", "Dinner", "with", "Bo"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "2026-03-05 Thu T  Work  18:30 Dinner with Bo\n");
  // With no --status the entry is stored as T, after the existing entry of the same day.
  EXPECT_EQ(storedLines("TEMBROL1.DTE"), "2026-03-05 T Existing\n2026-03-05 T 18:30 Dinner with Bo\n");

  // The calendar is given by number, a lower-case status is stored in upper case, and the accented
  // text is printed back in UTF-8.
  const CommandResult accented = run({"add", "1", "1999-12-31", "--status", "p", "Caf\u00e9 cr\u00e8me"});
  EXPECT_EQ(accented.status, 0) << accented.err;
  EXPECT_EQ(accented.out, "1999-12-31 Fri P  Work  Caf\u00e9 cr\u00e8me\n");
}

TEST_F(ShellCommands, AddOfAMonthAndDayTakesTheFormsYear) {
  if (!std::filesystem::exists(kFakeClockLibrary)) GTEST_SKIP() << "libfaketime is not installed";
  prepare({{'1', "Work"}}, {makeEntries({})});
  // With today 15 June, 06/16 is still ahead and stays in 2026.
  EXPECT_EQ(runOn("2026-06-15", {"add", "1", "06/16", "Tomorrow"}).out, "2026-06-16 Tue T  Work  Tomorrow\n");
  // A month and day that is today, not after it, goes to the next year.
  EXPECT_EQ(runOn("2026-06-15", {"add", "1", "06/15", "Today"}).out, "2027-06-15 Tue T  Work  Today\n");
  // The next 29 February after 15 June 2026 would be in 2027, which has none, so this is a usage
  // mistake.
  EXPECT_EQ(runOn("2026-06-15", {"add", "1", "02/29", "No leap day"}).status, 2);
  // From 15 June 2027 the next February is in 2028, a leap year.
  EXPECT_EQ(runOn("2027-06-15", {"add", "1", "02/29", "Leap day"}).out, "2028-02-29 Tue T  Work  Leap day\n");
}

TEST_F(ShellCommands, AddMakesTheFormsSeriesWithTheirYearMarkers) {
  prepare({{'1', "Work"}}, {makeEntries({})});
  const CommandResult weekly = run({"add", "1", "2026-12-10", "--status", "W", "Choir"});
  EXPECT_EQ(weekly.status, 0) << weekly.err;
  // Thirteen weekly entries are printed, four in 2026 and nine in 2027; the year marker is stored
  // but not printed.
  EXPECT_EQ(std::count(weekly.out.begin(), weekly.out.end(), '\n'), 13) << weekly.out;
  std::string expected;
  for (const char* date : {"2026-12-10", "2026-12-17", "2026-12-24", "2026-12-31"}) expected += std::string(date) + " W Choir\n";
  // A marker for 2027 is stored on 1 January, ahead of the first 2027 entry.
  expected += "2027-01-01 * ----- 2027 -----\n";
  for (const char* date : {"2027-01-07", "2027-01-14", "2027-01-21", "2027-01-28", "2027-02-04", "2027-02-11",
                           "2027-02-18", "2027-02-25", "2027-03-04"})
    expected += std::string(date) + " W Choir\n";
  EXPECT_EQ(storedLines("TEMBROL1.DTE"), expected);

  // A fresh empty calendar, so the stored lines checked above do not carry into the cases below.
  prepare({{'1', "Work"}}, {makeEntries({})});
  const CommandResult daily = run({"add", "1", "2026-03-06", "--status", "D", "--days", "3", "Trip"});
  // From Friday 6 March, three daily entries skip the weekend: Friday, Monday, Tuesday.
  EXPECT_EQ(daily.out, "2026-03-06 Fri D  Work  Trip\n2026-03-09 Mon D  Work  Trip\n2026-03-10 Tue D  Work  Trip\n");
  const CommandResult weekends = run({"add", "1", "2026-05-01", "--status=d", "--days=2", "--weekends", "Fair"});
  // With --weekends, Saturday 2 May counts; the "--key=value" forms and a lower-case d are taken
  // too.
  EXPECT_EQ(weekends.out, "2026-05-01 Fri D  Work  Fair\n2026-05-02 Sat D  Work  Fair\n");

  // A series stops at the last year a calendar holds, with the form's message.
  const CommandResult last = run({"add", "1", "2076-12-10", "--status", "W", "Choir"});
  // The weekly series from 10 December 2076 stops after 31 December, so only four entries are made
  // and status is 1.
  EXPECT_EQ(last.status, 1);
  EXPECT_EQ(last.out, "2076-12-10 Thu W  Work  Choir\n2076-12-17 Thu W  Work  Choir\n"
                      "2076-12-24 Thu W  Work  Choir\n2076-12-31 Thu W  Work  Choir\n");
  EXPECT_NE(last.err.find("2076 LIMIT"), std::string::npos) << last.err;
}

TEST_F(ShellCommands, AddRefusesWhatTheFormRefusesAndChangesNothing) {
  prepare({{'1', "Work"}}, {makeEntries({{2026, 3, 5, 'T', "Existing"}})});
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string says;
  };
  // Status 1 is for a text an entry cannot hold; status 2 is for usage mistakes such as an invalid
  // or out-of-range date, month 13, an unknown status, D without --days, --days without D, a
  // missing argument or an unknown calendar.
  const std::vector<Case> cases{
      {{"add", "1", "2026-03-05", "Thirty-three characters long, yes"}, 1, "33 characters long; an entry holds 32"},
      {{"add", "1", "2026-03-05", "S\u00f8ren"}, 1, "which an entry cannot hold"},
      {{"add", "1", "2026-02-29", "x"}, 2, "YYYY-MM-DD"},
      {{"add", "1", "2077-01-01", "x"}, 2, "YYYY-MM-DD"},
      {{"add", "1", "13/01", "x"}, 2, "MM/DD"},
      {{"add", "1", "2026-03-05", "--status", "X", "x"}, 2, "T, P, D, W, M"},
      {{"add", "1", "2026-03-05", "--status", "D", "x"}, 2, "--days"},
      {{"add", "1", "2026-03-05", "--days", "3", "x"}, 2, "--status D"},
      {{"add", "1", "2026-03-05"}, 2, "a calendar, a date and a text"},
      {{"add", "Nowhere", "2026-03-05", "x"}, 2, "no calendar"},
  };
  // The calendar's contents before the cases, compared after all of them to show that no refusal
  // wrote anything.
  const std::string before = storedLines("TEMBROL1.DTE");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.arguments));
    const CommandResult result = run(c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
  }
  EXPECT_EQ(storedLines("TEMBROL1.DTE"), before);

  // The calendar held as the full-screen program holds it on its entries screen.
  std::string heldBy, problem;
  // Takes the lock as the full-screen program does, so that add meets a calendar open elsewhere.
  auto lock = directory::takeCalendarLock(folder.path(), '1', directory::kProgramHolder, heldBy, problem);
  ASSERT_TRUE(lock) << problem << heldBy;
  // While the lock is held, add exits 1 and names the program holding it.
  const CommandResult refused = run({"add", "1", "2026-03-06", "Locked out"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("open in Tembrola"), std::string::npos) << refused.err;
  lock.reset();
  // The lock is released, and the refused add has left the file as it was.
  EXPECT_EQ(storedLines("TEMBROL1.DTE"), before);
}

TEST_F(ShellCommands, AddToAFullCalendarSaysFileFullWithStatusOne) {
  // Fills all but two of the calendar's slots with daily entries.
  prepare({{'1', "Work"}}, {makeEntries(dailyEntries(kCalendarSlots - 2, 2026, 1, 1))});
  const CommandResult result = run({"add", "1", "2027-06-01", "--status", "M", "Rent"});
  EXPECT_EQ(result.status, 1);
  // Two entries fit: June, then the July entry fills the calendar.
  EXPECT_EQ(result.out, "2027-06-01 Tue M  Work  Rent\n2027-07-01 Thu M  Work  Rent\n");
  EXPECT_NE(result.err.find("Work: File FULL (500 entries)"), std::string::npos) << result.err;
  // With no free slot, nothing is printed.
  const CommandResult none = run({"add", "1", "2027-06-02", "More"});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
  EXPECT_NE(none.err.find("File FULL"), std::string::npos) << none.err;
}

// --- print ---

TEST_F(ShellCommands, PrintSaysHowManyMonthsWentWhereForEveryMonthForm) {
  prepare({{'1', "Work"}}, {makeEntries({{2026, 6, 10, 'T', "Dentist"}})});
  std::string first;
  int printed = 0;
  // Four ways to give June 2026: year-month, month/year with and without a leading zero, and a
  // full date, which stands for its month.
  for (const char* from : {"2026-06", "06/2026", "6/2026", "2026-06-30"}) {
    SCOPED_TRACE(from);
    // Each form prints to its own file, m1.prn to m4.prn, so their bytes can be compared.
    const auto file = folder.path() / ("m" + std::to_string(++printed) + ".prn");
    const CommandResult result = run({"print", "1", "--from", from, "--months", "3", file.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "3 months printed to " + file.string() + "\n");
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first form's pages are the reference that the other three must match byte for byte.
    if (first.empty()) first = bytes;
    EXPECT_TRUE(bytes == first) << "the pages differ from those of --from 2026-06";
  }
  // Month 13, 31 June, a two-digit year and a month before 1980 are all usage mistakes.
  for (const char* from : {"2026-13", "2026-06-31", "26-06", "1979-12"})
    EXPECT_EQ(run({"print", "1", "--from", from}).status, 2) << from;

  // A file in the home folder is shown as "~/..."; one beside it is not.
  const auto home = folder.path() / "home";
  std::filesystem::create_directory(home);
  // "homework.prn" begins with the same letters as the home folder's path but is not inside it, so
  // it is shown in full; without --months one month is printed, named in the singular.
  const std::string beside = (folder.path() / "homework.prn").string();
  EXPECT_EQ(run({"print", "1", "--from", "2026-06", beside}, {"HOME=" + home.string()}).out,
            "1 month printed to " + beside + "\n");
  EXPECT_EQ(run({"print", "1", "--from", "2026-06", (home / "cal.prn").string()}, {"HOME=" + home.string()}).out,
            "1 month printed to ~/cal.prn\n");
  // A printer setting that starts with "|" sends the pages to that command, and the message says
  // "sent to" instead of "printed to".
  const CommandResult piped = run({"print", "1", "--from", "2026-06"}, {"TEMBROLA_PRINTER=|cat >/dev/null"});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, "1 month sent to |cat >/dev/null\n");
}

}  // namespace
}  // namespace tembrola::testing
