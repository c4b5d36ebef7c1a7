// The full-screen program and the commands in one data folder at the same time: a
// calendar the program has loaded (entries screen, merge, printing) is left alone by sync
// and import, which say so; every other calendar, and every reader, goes on as usual; and
// what a command saved while the program showed the directory is there when the calendar
// is opened.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "e2e/e2e_support.h"
#include "platform/lock_file.h"
#include "support/calendar_builder.h"
#include "support/command_run.h"
#include "support/dav_server.h"
#include "support/temp_folder.h"

namespace tembrola::testing {
namespace {

using namespace std::chrono;

// Dates the entry by the UTC day of the system clock plus `offset` days, so offset 1 is always
// tomorrow; the calendars then stay inside the seven days `agenda --days 7` reads (Standup at 1,
// Groceries at 3) whenever the test runs.
PlannedEntry entryOn(int offset, char status, std::string text) {
  const year_month_day day{floor<days>(system_clock::now()) + days{offset}};
  return {static_cast<int>(day.year()), static_cast<int>(static_cast<unsigned>(day.month())),
          static_cast<int>(static_cast<unsigned>(day.day())), status, std::move(text)};
}

// The same day as eight digits YYYYMMDD for an iCalendar DATE value; the 16-byte buffer holds them
// and the terminating NUL.
std::string icalDay(int offset) {
  const year_month_day day{floor<days>(system_clock::now()) + days{offset}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                static_cast<unsigned>(day.day()));
  return text;
}

// A whole iCalendar file with one all-day event two days ahead, whose summary doubles as its UID,
// so each summary a test passes is a distinct event.
std::string eventFile(const std::string& summary) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:" + summary +
         "\r\nDTSTART;VALUE=DATE:" + icalDay(2) + "\r\nSUMMARY:" + summary + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// Trims the trailing spaces `eventText` may carry so entries compare with plain strings; an
// all-space text yields npos, and npos + 1 wraps to 0, so it becomes empty instead of throwing.
std::vector<std::string> texts(const std::vector<shell::EntryRecord>& records) {
  std::vector<std::string> out;
  for (const auto& r : records) {
    std::string text = r.eventText();
    text.erase(text.find_last_not_of(' ') + 1);
    out.push_back(text);
  }
  return out;
}

bool contains(const std::vector<std::string>& all, const std::string& one) {
  return std::find(all.begin(), all.end(), one) != all.end();
}

// Makes the protected terminal helpers public so the free function and the lambdas in
// `programStates` can drive the program through a reference to the fixture.
class ProgramBesideCommands : public ProgramInTerminal {
 public:
  using ProgramInTerminal::keys;
  using ProgramInTerminal::leaveCalendarAndExit;
  using ProgramInTerminal::type;
  using ProgramInTerminal::waitFor;
  using ProgramInTerminal::waitForExit;

 protected:
  // Every command gets `-d` for the test folder, HOME in it, and the DAV password through the
  // environment; `password` stays empty until a test that starts a server sets it.
  CommandResult run(std::vector<std::string> arguments, const std::string& input = "") {
    arguments.insert(arguments.begin(), {"-d", folder.path().string()});
    return runCommand(programPath(), arguments, input,
                      {"TZ=UTC", "HOME=" + folder.path().string(), "TEMBROLA_PASSWORD=" + password});
  }
  std::string writeFile(const std::string& name, const std::string& bytes) {
    const auto path = folder.path() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::string password;
};

// Where the program is while the commands run, and how it gets there and away again.
struct ProgramState {
  const char* name;
  // Starts from a freshly started program and must end where `name` says, with the screen text
  // awaited so the commands run only once the program is there.
  std::function<void(ProgramBesideCommands&)> reach;
  // Must take the program from that state to an exit with status 0, since the check after it reads
  // what the program saved.
  std::function<void(ProgramBesideCommands&)> leave;
  // The one fact the test checks against: only where this is true do sync and import report the
  // calendar as held.
  bool holdsWork;  // calendar 1, "Work", is loaded by the program there
};

// `x` at the directory ends the program; waiting for status 0 makes sure its files are written
// before anything reads them.
void exitFromDirectory(ProgramBesideCommands& test) {
  test.keys({"x"});
  test.waitForExit(0);
}

// Built once and shared; each state starts its own program, so the order of the states does not
// matter.
const std::vector<ProgramState>& programStates() {
  static const std::vector<ProgramState> states{
      {"at the directory", [](ProgramBesideCommands& t) { t.waitFor("1-Work"); }, exitFromDirectory, false},
      {"on the entries screen",
       [](ProgramBesideCommands& t) {
         t.waitFor("1-Work");
         t.keys({"1"});
         t.waitFor("Standup");
       },
       [](ProgramBesideCommands& t) { t.leaveCalendarAndExit(); }, true},
      {"in a merge into it",
       [](ProgramBesideCommands& t) {
         t.waitFor("2-Home");
         // The state is held at the merge's confirmation question, after the calendars are chosen
         // and before anything is merged.
         t.keys({"m", "2", "1"});
         t.waitFor("Continue (y/N)");
       },
       [](ProgramBesideCommands& t) {
         // Answering `n` turns the merge down, so the directory prompt comes back with Work
         // unchanged.
         t.keys({"n"});
         t.waitFor("Enter Calendar Number or Option:");
         exitFromDirectory(t);
       },
       true},
      {"printing it",
       [](ProgramBesideCommands& t) {
         t.waitFor("1-Work");
         t.keys({"1"});
         t.waitFor("Standup");
         // The printer variable set by the test is a pipe into a command that never ends, so after
         // Enter the program keeps waiting for it with Work loaded.
         t.keys({"F3"});
         t.waitFor("# Months:");
         t.keys({"Enter"});
         t.waitFor("Waiting for the printer command - Esc stops it");
       },
       [](ProgramBesideCommands& t) {
         // Escape stops the waiting printer command and returns to the entries screen.
         t.keys({"Escape"});
         t.waitFor("Entries:");
         t.leaveCalendarAndExit();
       },
       true},
  };
  return states;
}

TEST_F(ProgramBesideCommands, EachCommandLeavesAloneOnlyTheCalendarTheProgramHasLoaded) {
  // A Radicale server to link Work to, so sync has real work for Work whenever the program does
  // not hold it.
  DavServer server(DavServerKind::kRadicale);
  ASSERT_TRUE(server.running()) << server.problem();
  password = server.password();
  prepareCalendars({{'1', "Work"}, {'2', "Home"}},
                   {{entryOn(1, 'T', "Standup")}, {entryOn(3, 'T', "Groceries")}});
  const CommandResult linked = run({"link", "Work", server.calendarUrl(), "--user", server.user()});
  ASSERT_EQ(linked.status, 0) << linked.err;

  // A failed wait leaves the program on an unknown screen, so the loop stops there instead of
  // running the other states against it.
  for (const ProgramState& state : programStates()) {
    SCOPED_TRACE(state.name);
    start("", {{"HOME", folder.path().string()}, {"TEMBROLA_PRINTER", "|tail -f /dev/null"}});
    state.reach(*this);
    if (HasFatalFailure()) return;

    const CommandResult synced = run({"sync"});
    EXPECT_EQ(synced.status, 0) << synced.err;
    // Sync exits 0 either way: a held Work is reported on standard error, and its "Work: " summary
    // line appears only when it really synced.
    const bool syncSaidHeld = synced.err.find("Work is open in Tembrola; it syncs once it is closed") != std::string::npos;
    EXPECT_EQ(syncSaidHeld, state.holdsWork) << synced.err;
    EXPECT_EQ(synced.out.find("Work: ") != std::string::npos, !state.holdsWork) << synced.out;

    // The summary carries the state's name, so the final check sees only the entry imported during
    // this state.
    const std::string summary = std::string("Imported ") + state.name;
    const CommandResult imported = run({"import", "Work", writeFile("in.ics", eventFile(summary))});
    EXPECT_EQ(imported.status, state.holdsWork ? 1 : 0) << imported.err;
    if (state.holdsWork) {
      EXPECT_NE(imported.err.find("Work is open in Tembrola (process "), std::string::npos) << imported.err;
    }

    // Readers go on while the program holds Work: both calendars must still show in the agenda.
    const CommandResult agenda = run({"agenda", "--days", "7"});
    EXPECT_EQ(agenda.status, 0) << agenda.err;
    EXPECT_NE(agenda.out.find("Standup"), std::string::npos) << agenda.out;
    EXPECT_NE(agenda.out.find("Groceries"), std::string::npos) << agenda.out;

    state.leave(*this);
    if (HasFatalFailure()) return;
    // After the program has left and saved, the imported entry is in Work exactly when the import
    // was allowed.
    EXPECT_EQ(contains(texts(entriesOf(paddedFileName("TEMBROL1.DTE"))), summary), !state.holdsWork);
  }
}

TEST_F(ProgramBesideCommands, ACalendarImportedIntoWhileTheDirectoryShowsOpensWithTheNewEntry) {
  prepareCalendars({{'1', "Work"}}, {{entryOn(1, 'T', "Standup")}});
  start();
  waitFor("1-Work");
  const CommandResult imported = run({"import", "Work", writeFile("in.ics", eventFile("Added meanwhile"))});
  ASSERT_EQ(imported.status, 0) << imported.err;
  keys({"1"});
  waitFor("Added meanwhile");
  // An entry typed in the program then lands beside it: nothing either side saved is lost.
  leaveCalendarAndExit();
  // Read after the program has exited, so the check covers both the import's save and the
  // program's own.
  const auto saved = texts(entriesOf(paddedFileName("TEMBROL1.DTE")));
  EXPECT_TRUE(contains(saved, "Standup"));
  EXPECT_TRUE(contains(saved, "Added meanwhile"));
}

TEST_F(ProgramBesideCommands, CreateWhileTheDirectoryShowsIsListedBeforeTheProgramChangesTheList) {
  prepareCalendars({{'1', "Work"}}, {{entryOn(1, 'T', "Standup")}});
  start();
  waitFor("1-Work");
  const CommandResult created = run({"create", "Garden"});
  ASSERT_EQ(created.status, 0) << created.err;
  // Standard output is only the new calendar's number, 2 after the prepared Work.
  EXPECT_EQ(created.out, "2\n");
  // T reads the list again before it asks, so the change lands on the list as it is now.
  keys({"t"});
  waitFor("2-Garden");
  waitFor("Enter Calendar Number to be Changed:");
  keys({"1"});
  waitFor("Old Title: Work");
  type("Office");
  keys({"Enter"});
  waitFor("1-Office");
  waitFor("2-Garden");
  exitFromDirectory(*this);
  const CommandResult listed = run({"list"});
  EXPECT_NE(listed.out.find("Garden"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("Office"), std::string::npos) << listed.out;
}

// Only TEMBROLA_DATA names the data folder here; no directory file may appear in the test's own
// folder.
TEST_F(ProgramBesideCommands, TheProgramOpensTheFolderTembrolaDataNames) {
  TempFolder data;
  prepareCalendarFolder(data.path(), {{'1', "Elsewhere"}}, std::vector<std::vector<PlannedEntry>>{{}});
  start("", {{"TEMBROLA_DATA", data.path().string()}});  // started in the test's own folder
  waitFor("1-Elsewhere");
  exitFromDirectory(*this);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "TEMBROLA.DIR"));
}

TEST_F(ProgramBesideCommands, ACalendarACommandIsChangingIsNeitherOpenedNorDeletedMeanwhile) {
  prepareCalendars({{'1', "Work"}}, {{entryOn(1, 'T', "Standup")}});
  const std::string before = fileBytes(folder.path() / "TEMBROL1.DTE");
  std::string heldBy, problem;
  // The test process itself holds calendar 1's lock, so the program's message names the test's
  // process id and the note passed here.
  auto sync = platform::LockFile::tryTake(folder.path() / "TEMBROL1.LCK", "in use by tembrola sync", heldBy, problem);
  ASSERT_TRUE(sync) << problem;
  start();
  waitFor("1-Work");
  keys({"1"});
  waitFor("Calendar in use by tembrola sync (process " + std::to_string(::getpid()) + ") - try again");
  keys({"Enter"});
  keys({"d", "1"});
  waitFor("(y/N)");
  keys({"y"});
  waitFor("Calendar in use by tembrola sync");
  keys({"Enter"});
  EXPECT_EQ(fileBytes(folder.path() / "TEMBROL1.DTE"), before);
  // Once the command ended the calendar opens.
  sync.reset();
  waitFor("Enter Calendar Number or Option:");
  keys({"1"});
  waitFor("Standup");
  leaveCalendarAndExit();
  EXPECT_EQ(fileBytes(folder.path() / "TEMBROL1.DTE"), before);
}

}  // namespace
}  // namespace tembrola::testing
