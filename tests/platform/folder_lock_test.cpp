/*
 * Checks the folder lock from separate processes: a forked child tries to acquire it and reports
 * the outcome through its exit status. While the parent holds the lock, the lock file exists and
 * the child is refused with a message naming the parent; once the lock goes out of scope, the file
 * is removed and the child succeeds. Two more cases check that an empty lock file with no holder
 * does not block, and that a symbolic link in the lock file's place is refused without touching
 * its target.
 */
#include "platform/folder_lock.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/app_fixture.h"

namespace tembrola::platform {
namespace {

// Tries the lock from another process (record locks belong to processes); its exit status
// says whether it got it: 0 yes, 1 refused naming `holder`, 2 refused otherwise.
int tryFromAnotherProcess(const std::filesystem::path& folder, pid_t holder) {
  // The child ends with `_exit`, so it never returns into the test runner's copy of the process
  // state.
  const pid_t child = ::fork();
  if (child == 0) {
    std::string problem;
    const auto lock = FolderLock::acquire(folder, problem);
    if (lock) ::_exit(0);
    ::_exit(problem.find("(process " + std::to_string(holder) + ")") != std::string::npos ? 1 : 2);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child that did not exit normally, for example one killed by a signal, gives -1, which
  // matches none of the expected statuses.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FolderLock, KeepsASecondCopyOutAndGoesWithTheFirst) {
  testing::TempFolder folder;
  std::string problem;
  {
    const auto lock = FolderLock::acquire(folder.path(), problem);
    ASSERT_TRUE(lock.has_value()) << problem;
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "TEMBROLA.LCK"));
    // The parent passes its own process id, so status 1 confirms that the refusal names the parent
    // as holder.
    EXPECT_EQ(tryFromAnotherProcess(folder.path(), ::getpid()), 1);
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "TEMBROLA.LCK"));
  EXPECT_EQ(tryFromAnotherProcess(folder.path(), ::getpid()), 0);
}

TEST(FolderLock, ALockFileLeftByACrashedCopyDoesNotBlock) {
  testing::TempFolder folder;
  // The lock file is left empty with no process holding a lock on it, as after a crash.
  std::ofstream(folder.path() / "TEMBROLA.LCK").close();
  std::string problem;
  EXPECT_TRUE(FolderLock::acquire(folder.path(), problem).has_value()) << problem;
}

TEST(FolderLock, ALinkUnderTheNameIsRefusedAndItsTargetKept) {
  testing::TempFolder folder;
  const auto victim = folder.path() / "victim";
  std::ofstream(victim) << "precious";
  std::filesystem::create_symlink(victim, folder.path() / "TEMBROLA.LCK");
  std::string problem;
  EXPECT_FALSE(FolderLock::acquire(folder.path(), problem).has_value());
  EXPECT_EQ(problem, (folder.path() / "TEMBROLA.LCK").string() +
                         " is a symbolic link, not a file of this program; remove it");
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
}

}  // namespace
}  // namespace tembrola::platform
