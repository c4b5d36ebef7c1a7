/*
 * These tests check that LockFile::tryTake lets one holder at a time take a lock file, whether the
 * other taker is in this process or another. A refused taker gets the holder's written text with
 * the holder's process id. A file that cannot serve as a lock comes back as a problem rather than
 * a holder. The lock lives on the open descriptor, not on the file. Most checks go through the
 * local tryTake helper, which gathers the out-parameters into a Try.
 */
#include "platform/lock_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"

namespace tembrola::platform {
namespace {

// One attempt's outcome: a refusal fills heldBy when someone holds the lock and problem when the
// file itself is unusable, and the tests expect the other one to stay empty.
struct Try {
  bool taken = false;
  std::string heldBy;
  std::string problem;
};

// The returned lock is a local, so a successful take is released again before the helper returns;
// later takes in a test meet only locks held elsewhere.
Try tryTake(const std::filesystem::path& file, std::string_view holder = "in use by tembrola sync") {
  Try result;
  auto lock = LockFile::tryTake(file, holder, result.heldBy, result.problem);
  result.taken = lock.has_value();
  return result;
}

TEST(LockFile, ASecondTakerIsToldWhoHoldsItAndGetsItOnceReleased) {
  testing::TempFolder folder;
  const auto file = folder.path() / calendarLockName('3');
  // The calendar digit sits in the eighth place of the name.
  EXPECT_EQ(file.filename(), "TEMBROL3.LCK");
  std::string heldBy, problem;
  {
    auto held = LockFile::tryTake(file, "open in Tembrola", heldBy, problem);
    ASSERT_TRUE(held) << problem;
    // Another open file in the same process counts as another taker.
    const Try second = tryTake(file);
    EXPECT_FALSE(second.taken);
    EXPECT_EQ(second.problem, "");
    // The held lock's text comes back with " (process <pid>)" added, and here that is this test's
    // own process id.
    EXPECT_EQ(second.heldBy, "open in Tembrola (process " + std::to_string(::getpid()) + ")");
  }
  // Leaving the block destroys held, and the release removes the file as well as the lock.
  EXPECT_FALSE(std::filesystem::exists(file)) << "a released lock leaves no file behind";
  EXPECT_TRUE(tryTake(file).taken);
}

TEST(LockFile, LocksOfDifferentFilesDoNotMeet) {
  testing::TempFolder folder;
  std::string heldBy, problem;
  auto one = LockFile::tryTake(folder.path() / calendarLockName('1'), "a", heldBy, problem);
  ASSERT_TRUE(one);
  EXPECT_TRUE(tryTake(folder.path() / calendarLockName('2')).taken);
  // The directory lock has its own name, so it does not meet the calendar locks.
  EXPECT_TRUE(tryTake(folder.path() / kDirectoryLockName).taken);
  EXPECT_FALSE(tryTake(folder.path() / calendarLockName('1')).taken);
}

TEST(LockFile, AHolderThatWasKilledLeavesItsFileButNotItsLock) {
  testing::TempFolder folder;
  const auto file = folder.path() / calendarLockName('1');
  // The child writes one byte into the pipe after its attempt, so the parent checks only once the
  // child has taken the lock or failed.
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
  // SIGKILL gives the child no chance to remove its file, but the lock ends with the child's
  // descriptors, so the next take succeeds.
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_TRUE(tryTake(file).taken) << "the crashed holder's file must not block";
}

TEST(LockFile, AFolderThatCannotHoldTheFileIsAProblemNotAHolder) {
  // A folder that does not exist cannot hold the file, so this is reported as a problem with no
  // holder.
  const Try attempt = tryTake("/nonexistent-folder-of-tembrola/TEMBROL1.LCK");
  EXPECT_FALSE(attempt.taken);
  EXPECT_EQ(attempt.heldBy, "");
  EXPECT_NE(attempt.problem.find("cannot open"), std::string::npos) << attempt.problem;
}

// A link under a lock's name (a shared folder, a mistake, a neighbour) is never followed:
// the file it leads to, another calendar's state here, keeps every byte.
TEST(LockFile, ALinkOrADirectoryUnderTheNameIsRefusedAndWhatItLeadsToKept) {
  testing::TempFolder folder;
  const auto state = folder.path() / "TEMBROL2.SYN";
  std::ofstream(state) << "tembrola-sync 1\nend\n";
  const auto link = folder.path() / calendarLockName('1');
  // The link points at another calendar's state file, whose bytes must survive a refused take.
  std::filesystem::create_symlink(state, link);
  const Try throughLink = tryTake(link);
  EXPECT_FALSE(throughLink.taken);
  EXPECT_EQ(throughLink.heldBy, "");
  EXPECT_EQ(throughLink.problem, link.string() + " is a symbolic link, not a file of this program; remove it");
  std::ifstream in(state);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "tembrola-sync 1\nend\n");
  EXPECT_TRUE(std::filesystem::is_symlink(link)) << "left as it is";

  const auto directory = folder.path() / kDirectoryLockName;
  std::filesystem::create_directory(directory);
  const Try onDirectory = tryTake(directory);
  EXPECT_FALSE(onDirectory.taken);
  EXPECT_EQ(onDirectory.problem, directory.string() + " is a directory, not a file of this program; remove it");
}

// Held by one who has not yet written its name: in use all the same.
TEST(LockFile, AHolderThatHasNotWrittenItsNameYetHoldsItInUse) {
  testing::TempFolder folder;
  const auto file = folder.path() / calendarLockName('5');
  // This takes the lock directly with flock and writes no holder text, so the file is still empty.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const Try refused = tryTake(file);
  EXPECT_FALSE(refused.taken);
  EXPECT_EQ(refused.problem, "");
  // An empty lock file that is held reports the plain "in use".
  EXPECT_EQ(refused.heldBy, "in use");
  // What the file says is anyone's text: shown plain.
  ASSERT_EQ(::pwrite(fd, "evil\x1b[2J\xe2\x80\xae (process 1)\n", 24, 0), 24);
  // Each byte that is not plain printable text comes back as '?', and the trailing newline is
  // dropped.
  EXPECT_EQ(tryTake(file).heldBy, "evil?[2J??? (process 1)");
  ::close(fd);
}

}  // namespace
}  // namespace tembrola::platform
