// A command whose standard output is closed before it is done (`tembrola agenda | head -1`)
// ends as usual: no SIGPIPE kills it, and its lock is removed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "e2e/e2e_support.h"
#include "support/calendar_builder.h"
#include "support/temp_folder.h"

namespace tembrola::testing {
namespace {

struct Ending {
  bool exited = false;  // ended by itself, not by a signal
  int status = -1;
  int signal = 0;
};

// The program with `arguments`, its standard output a pipe whose reading end is already
// closed, SIGPIPE as a shell leaves it (default).
Ending runWithClosedOutput(const std::vector<std::string>& arguments) {
  int ends[2];
  if (::pipe(ends) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    ::close(ends[0]);
    ::dup2(ends[1], 1);
    ::close(ends[1]);
    std::vector<char*> argv{const_cast<char*>(programPath().c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(ends[0]);
  ::close(ends[1]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return {WIFEXITED(status), WIFEXITED(status) ? WEXITSTATUS(status) : -1, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

TEST(ClosedOutput, AReaderWhoseOutputIsClosedEndsNormallyAndRemovesItsLock) {
  if (programPath().empty()) GTEST_SKIP() << "the program was not built";
  TempFolder folder;
  // More lines than one buffer of output holds, so the program writes while it works.
  std::vector<PlannedEntry> planned;
  for (int day = 1; day <= 28; ++day)
    for (int n = 0; n < 10; ++n) planned.push_back({2027, 2, day, 'T', "Entry number " + std::to_string(n)});
  prepareCalendarFolder(folder.path(), {{'1', "Work"}}, std::vector<std::vector<shell::EntryRecord>>{makeEntries(planned)});
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"agenda", "--days", "100000"}, {"list"}, {"export", "1"}}) {
    SCOPED_TRACE(command.front());
    std::vector<std::string> arguments{"-d", folder.path().string()};
    arguments.insert(arguments.end(), command.begin(), command.end());
    const Ending ending = runWithClosedOutput(arguments);
    EXPECT_TRUE(ending.exited) << "ended by signal " << ending.signal;
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "TEMBROLA.LCK"));
  }
}

}  // namespace
}  // namespace tembrola::testing
