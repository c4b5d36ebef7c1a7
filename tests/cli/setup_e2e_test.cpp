// Setting up without the full-screen program: create makes calendars as C at the directory
// does, TEMBROLA_DATA names the data folder when -d does not, and the systemd user units
// that run sync on a timer are what systemd accepts.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/lock_file.h"
#include "support/calendar_builder.h"
#include "support/command_run.h"
#include "support/temp_folder.h"
#include "e2e/e2e_support.h"

namespace tembrola::testing {
namespace {

// Every test is skipped when the program was not built, and each gets its own empty temporary
// folder.
class SetUpCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    if (programPath().empty()) GTEST_SKIP() << "the program was not built";
  }
  // `environment` comes by value so TZ=UTC is added to a copy; without `-d` the data folder is
  // whatever TEMBROLA_DATA or the default names.
  CommandResult run(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
    environment.push_back("TZ=UTC");
    return runCommand(programPath(), arguments, "", environment);
  }
  CommandResult runIn(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-d", folder.path().string()});
    return run(arguments);
  }
  TempFolder folder;
};

// The first create in an empty folder also makes the directory file and the calendar file, and
// prints the new number alone on a line.
TEST_F(SetUpCommands, CreateMakesTheDirectoryAndEmptyCalendarsAndPrintsEachNumber) {
  const CommandResult first = runIn({"create", "Family"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "1\n");
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "TEMBROLA.DIR"));
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "TEMBROL1.DTE"));
  // A title in UTF-8 reaches `list` byte for byte.
  const CommandResult second = runIn({"create", "Caf\xC3\xA9 club"});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, "2\n");

  const CommandResult listed = runIn({"list"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("Family"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("Caf\xC3\xA9 club"), std::string::npos) << listed.out;
  // An empty calendar of the program's own shape: import fills it.
  const auto ics = folder.path() / "in.ics";
  std::ofstream(ics) << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:1\r\n"
                        "DTSTART;VALUE=DATE:20990602\r\nSUMMARY:Picnic\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  // An import that succeeds shows the file create made is an empty calendar the program reads as
  // its own.
  const CommandResult imported = runIn({"import", "Family", ics.string()});
  EXPECT_EQ(imported.status, 0) << imported.err;
  // No lock file stays behind a command.
  for (const char* name : {"TEMBRDIR.LCK", "TEMBROL1.LCK", "TEMBROLA.LCK"})
    EXPECT_FALSE(std::filesystem::exists(folder.path() / name)) << name;
}

// Nine creates fill every number; the tenth fails with status 1, prints no number and leaves the
// directory file byte for byte as it was.
TEST_F(SetUpCommands, CreateStopsAtNineCalendarsWithTheDirectorysMessage) {
  for (int n = 1; n <= 9; ++n) ASSERT_EQ(runIn({"create", "C" + std::to_string(n)}).status, 0);
  const std::string directory = fileBytes(folder.path() / "TEMBROLA.DIR");
  const CommandResult tenth = runIn({"create", "Ten"});
  EXPECT_EQ(tenth.status, 1);
  EXPECT_EQ(tenth.out, "");
  EXPECT_NE(tenth.err.find("Max Calendars Reached - MUST delete one"), std::string::npos) << tenth.err;
  EXPECT_EQ(fileBytes(folder.path() / "TEMBROLA.DIR"), directory);
}

// A calendar file already under the new number is kept as .ORPHAN and named on standard error, and
// the stale .SYN is removed so the new calendar starts unlinked.
TEST_F(SetUpCommands, CreateKeepsAFileLeftUnderTheNewNameAndRefusesWrongUsage) {
  prepareCalendarFolder(folder.path(), {{'1', "Work"}}, std::vector<std::vector<PlannedEntry>>{{}});
  std::ofstream(folder.path() / "TEMBROL2.DTE") << "left by someone";
  std::ofstream(folder.path() / "TEMBROL2.SYN") << "an old link";
  const CommandResult made = runIn({"create", "Family"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.out, "2\n");
  EXPECT_EQ(fileBytes(folder.path() / "TEMBROL2.ORPHAN"), "left by someone");
  EXPECT_NE(made.err.find("TEMBROL2.DTE kept as TEMBROL2.ORPHAN"), std::string::npos) << made.err;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "TEMBROL2.SYN")) << "the new calendar is not linked";
  // Usage errors exit with 2: no title, two titles, or an option create does not take.
  for (const std::vector<std::string>& wrong : {std::vector<std::string>{"create"}, {"create", "a", "b"},
                                                {"create", "--colour"}})
    EXPECT_EQ(runIn(wrong).status, 2) << wrong.size();
}

TEST_F(SetUpCommands, CreateWhileTheListIsBeingChangedSaysWhoChangesItAndMakesNothing) {
  std::string heldBy, problem;
  // Holding the directory's lock with the note "open in Tembrola" stands in for a program changing
  // the list; create must echo that note and make no calendar file.
  auto held = platform::LockFile::tryTake(folder.path() / "TEMBRDIR.LCK", "open in Tembrola", heldBy, problem);
  ASSERT_TRUE(held) << problem;
  const CommandResult made = runIn({"create", "Family"});
  EXPECT_EQ(made.status, 1);
  EXPECT_NE(made.err.find("open in Tembrola"), std::string::npos) << made.err;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "TEMBROL1.DTE"));
}

TEST_F(SetUpCommands, TembrolaDataNamesTheFolderWhenDashDDoesNot) {
  TempFolder other;
  // With no `-d`, create and list both follow TEMBROLA_DATA.
  ASSERT_EQ(run({"create", "Family"}, {"TEMBROLA_DATA=" + folder.path().string()}).status, 0);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "TEMBROL1.DTE"));
  const CommandResult listed = run({"list"}, {"TEMBROLA_DATA=" + folder.path().string()});
  EXPECT_NE(listed.out.find("Family"), std::string::npos) << listed.out;
  // -d wins over the variable.
  const CommandResult elsewhere = run({"-d", other.path().string(), "list"}, {"TEMBROLA_DATA=" + folder.path().string()});
  EXPECT_EQ(elsewhere.out.find("Family"), std::string::npos) << elsewhere.out;
  // A TEMBROLA_DATA that names no folder is an error with status 1 whose message names the path.
  const CommandResult missing = run({"list"}, {"TEMBROLA_DATA=" + (folder.path() / "nowhere").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("nowhere"), std::string::npos) << missing.err;
}

TEST_F(SetUpCommands, TheInstalledSystemdUnitsPassVerification) {
  // Without systemd-analyze there is nothing to verify, so the test is skipped rather than failed.
  const CommandResult present = runCommand("/bin/sh", {"-c", "command -v systemd-analyze"});
  if (present.status != 0) GTEST_SKIP() << "systemd-analyze is not installed";
  TempFolder prefix;
  // The install step runs against the build folder, taken as the folder holding the built program.
  const std::filesystem::path build = std::filesystem::path(programPath()).parent_path();
  const CommandResult installed =
      runCommand("/usr/bin/cmake", {"--install", build.string(), "--prefix", prefix.path().string()});
  ASSERT_EQ(installed.status, 0) << installed.err;
  const auto units = prefix.path() / "share/systemd/user";
  const auto service = units / "tembrola-sync.service";
  const auto timer = units / "tembrola-sync.timer";
  ASSERT_TRUE(std::filesystem::exists(service));
  ASSERT_TRUE(std::filesystem::exists(timer));
  const std::string serviceText = fileBytes(service);
  EXPECT_NE(serviceText.find("ExecStart=" + (prefix.path() / "bin/tembrola").string() + " sync --all"), std::string::npos)
      << serviceText;
  const std::string timerText = fileBytes(timer);
  // The timer must fire every 15 minutes, catch up on runs missed while off, and spread its start
  // with a random delay.
  for (const char* line : {"OnCalendar=*:0/15", "Persistent=true", "RandomizedDelaySec="})
    EXPECT_NE(timerText.find(line), std::string::npos) << line;
  // A user-mode verify needs a runtime folder only its owner can enter, and HOME inside the prefix
  // keeps it off the real user's files.
  const auto runtime = prefix.path() / "runtime";
  std::filesystem::create_directory(runtime);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  // --man=no: the page is installed under the prefix, not where man looks.
  const CommandResult verified =
      runCommand("/usr/bin/systemd-analyze", {"verify", "--user", "--man=no", service.string(), timer.string()}, "",
                 {"HOME=" + prefix.path().string(), "XDG_RUNTIME_DIR=" + runtime.string()});
  EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
  // Status 0 alone does not catch warnings, so standard error must not mention either unit.
  EXPECT_EQ(verified.err.find("tembrola-sync"), std::string::npos) << verified.err;
}

}  // namespace
}  // namespace tembrola::testing
