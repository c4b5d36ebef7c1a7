#include "platform/lock_file.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/temp_folder.h"

namespace tembrola::platform {
namespace {

struct Try {
  bool taken = false;
  std::string heldBy;
  std::string problem;
};

Try tryTake(const std::filesystem::path& file, std::string_view holder = "in use by tembrola sync") {
  Try result;
  auto lock = LockFile::tryTake(file, holder, result.heldBy, result.problem);
  result.taken = lock.has_value();
  return result;
}

TEST(LockFile, ASecondTakerIsToldWhoHoldsItAndGetsItOnceReleased) {
  testing::TempFolder folder;
  const auto file = folder.path() / calendarLockName('3');
  EXPECT_EQ(file.filename(), "TEMBROL3.LCK");
  std::string heldBy, problem;
  {
    auto held = LockFile::tryTake(file, "open in Tembrola", heldBy, problem);
    ASSERT_TRUE(held) << problem;
    // Another open file in the same process counts as another taker.
    const Try second = tryTake(file);
    EXPECT_FALSE(second.taken);
    EXPECT_EQ(second.problem, "");
    EXPECT_EQ(second.heldBy, "open in Tembrola (process " + std::to_string(::getpid()) + ")");
  }
  EXPECT_FALSE(std::filesystem::exists(file)) << "a released lock leaves no file behind";
  EXPECT_TRUE(tryTake(file).taken);
}

TEST(LockFile, LocksOfDifferentFilesDoNotMeet) {
  testing::TempFolder folder;
  std::string heldBy, problem;
  auto one = LockFile::tryTake(folder.path() / calendarLockName('1'), "a", heldBy, problem);
  ASSERT_TRUE(one);
  EXPECT_TRUE(tryTake(folder.path() / calendarLockName('2')).taken);
  EXPECT_TRUE(tryTake(folder.path() / kDirectoryLockName).taken);
  EXPECT_FALSE(tryTake(folder.path() / calendarLockName('1')).taken);
}

TEST(LockFile, AHolderThatWasKilledLeavesItsFileButNotItsLock) {
  testing::TempFolder folder;
  const auto file = folder.path() / calendarLockName('1');
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    std::string heldBy, problem;
    auto lock = LockFile::tryTake(file, "in use by tembrola import", heldBy, problem);
    const char byte = lock ? 'y' : 'n';
    (void)!::write(ready[1], &byte, 1);
    ::pause();
    ::_exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(byte, 'y');
  EXPECT_FALSE(tryTake(file).taken);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_TRUE(tryTake(file).taken) << "the crashed holder's file must not block";
}

TEST(LockFile, AFolderThatCannotHoldTheFileIsAProblemNotAHolder) {
  const Try attempt = tryTake("/nonexistent-folder-of-tembrola/TEMBROL1.LCK");
  EXPECT_FALSE(attempt.taken);
  EXPECT_EQ(attempt.heldBy, "");
  EXPECT_NE(attempt.problem.find("cannot open"), std::string::npos) << attempt.problem;
}

}  // namespace
}  // namespace tembrola::platform
