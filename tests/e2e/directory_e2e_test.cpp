// The directory in a real terminal, from an empty folder to the exit.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>

#include "e2e_support.h"

namespace tembrola::testing {
namespace {

// Outcome of a shell command run by runCommand.
struct CommandResult {
  int status;
  std::string output;  // standard output and standard error
};

// Runs the command through popen's shell with standard error sent into the same pipe and reads it
// in chunks until end of file. The status is the exit code only for a normal exit; a failed popen
// or a death by signal gives -1.
CommandResult runCommand(const std::string& command) {
  CommandResult result{-1, {}};
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) result.output += buffer;
  const int status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

using DirectoryInTerminal = ProgramInTerminal;

// Creating Work and Home, retitling 1 to Office, deleting 2 and exiting must leave only the first
// calendar file and the directory, with no scratch, key or lock file behind.
TEST_F(DirectoryInTerminal, CreateRetitleDeleteAndExitLeaveExactlyTheExpectedFiles) {
  start();
  waitFor("Enter Calendar Number or Option:");
  keys({"c"});
  waitFor("Enter Title:");
  type("Work");
  keys({"Enter"});
  waitFor("1-Work");
  keys({"c"});
  waitFor("Enter Title:");
  type("Home");
  keys({"Enter"});
  waitFor("2-Home");
  keys({"t", "1"});
  waitFor("Enter New:");
  type("Office");
  keys({"Enter"});
  waitFor("1-Office");
  keys({"d", "2"});
  waitFor("(y/N)");
  keys({"y"});
  // "2-Home" leaves the screen only once the delete is done; waiting for that keeps the "x" from
  // reaching the program mid-delete.
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return session->capture().find("2-Home") == std::string::npos; }));
  keys({"x"});
  waitForExit(0);
  // "0" shows the program left the terminal's alternate screen on exit.
  EXPECT_EQ(session->query("#{alternate_on}"), "0");

  EXPECT_EQ(std::filesystem::file_size(folder.path() / "TEMBROL1.DTE"), 20087u);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "TEMBROL2.DTE"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "WORK.DAT"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "TEMPKEY.KEY"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "TEMBROLA.LCK"));

  const std::string directory = fileBytes(folder.path() / "TEMBROLA.DIR");
  ASSERT_EQ(directory.size(), 407u);
  // Slot records are 30 bytes each, as the offsets below step by 30; slot 1 starts kSlot1 bytes
  // into the file.
  constexpr std::size_t kSlot1 = 7 + 16;
  // A live slot holds its number digit, then the title padded with spaces to fill the 30 bytes.
  EXPECT_EQ(directory.substr(kSlot1, 30), "1Office" + std::string(23, ' '));
  EXPECT_EQ(static_cast<unsigned char>(directory[kSlot1 + 30]), 0xFA);  // slot 2 deleted
  EXPECT_EQ(static_cast<unsigned char>(directory[kSlot1 + 60]), 0xFF);  // slot 3 never used
  EXPECT_EQ(static_cast<unsigned char>(directory[7 + 8]), 0);           // saved clean
}

// While one copy runs, a second in the same folder ends with status 1, names the running process
// and leaves the directory file unchanged byte for byte.
TEST_F(DirectoryInTerminal, ASecondCopyInTheSameFolderIsRefused) {
  start();
  waitFor("Enter Calendar Number or Option:");
  const std::string before = fileBytes(folder.path() / "TEMBROLA.DIR");

  // Runs in the same data folder as the first copy, with leak checks off as for the first.
  TmuxSession second(TmuxOptions{{statusReportingCommand()}, folder.path(), {{"ASAN_OPTIONS", "detect_leaks=0"}}});
  ASSERT_TRUE(exited(second, 1)) << second.captureWithHistory();
  EXPECT_NE(second.captureWithHistory().find("is in use by another Tembrola (process "), std::string::npos)
      << second.captureWithHistory();
  EXPECT_EQ(fileBytes(folder.path() / "TEMBROLA.DIR"), before);

  // Escape at the directory prompt ends the first copy normally.
  keys({"Escape"});
  waitForExit(0);
  // The lock went with the first copy: a new start works.
  start();
  waitFor("Enter Calendar Number or Option:");
  keys({"x"});
  waitForExit(0);
}

// The version, help, an unknown option (status 2) and a standard input that is not a terminal all
// end the program with the expected status and message, before any directory file is made.
TEST_F(DirectoryInTerminal, CommandLineAndMissingTerminal) {
  const std::string program = programPath();
  const std::string env = "ASAN_OPTIONS=detect_leaks=0 ";
  struct Case {
    std::string command;
    int status;
    std::string says;
  };
  const Case cases[] = {
      {env + program + " --version", 0, "tembrola 3.3"},
      {env + program + " --help", 0, "usage: tembrola"},
      {env + program + " --bogus", 2, "Try 'tembrola --help'."},
      {"cd " + folder.path().string() + " && " + env + program + " </dev/null", 1, "must be a terminal"},
  };
  // Each command's text goes with a failure, so the failing case can be told apart.
  for (const Case& c : cases) {
    const CommandResult result = runCommand(c.command);
    EXPECT_EQ(result.status, c.status) << c.command;
    EXPECT_NE(result.output.find(c.says), std::string::npos) << c.command << ": " << result.output;
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "TEMBROLA.DIR"));
}

}  // namespace
}  // namespace tembrola::testing
