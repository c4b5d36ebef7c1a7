// Saving when the machine is against us: a full disk or a folder that takes no new files,
// a calendar kept behind a symbolic link, a name that is a pipe, a huge tail behind the
// image, and the temporary copies a killed save leaves behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tables/table_engine.h"
#include "tables/table_file.h"
#include "tables/table_test_support.h"

namespace tembrola::tables {
namespace {

using testing::Bytes;
using testing::makeFile;
using testing::putSlot;
using testing::readFile;
using testing::writeFile;

// The file every HostileSave test loads and saves as the calendar table; changeAndSave passes it
// to both load and save.
const std::string kName = "TEMBROL1.DTE";

// Key length 1, 4 slots, 3 paragraphs, record length 4 (the argument order makeImage takes in the
// engine tests): a 48-byte image with 4-byte slots.
Bytes smallImage() { return testing::makeImage(1, 4, 3, 4); }

// Slot 1 always holds "Axxx" and slot 2 is written only for a non-empty `second`, so fileWith("")
// is the file before changeAndSave and fileWith("Bxxx") the file after it; makeFile appends any
// `tail` behind the image.
Bytes fileWith(const std::string& second, const Bytes& tail = {}) {
  Bytes image = smallImage();
  putSlot(image, 1, 4, "Axxx");
  if (!second.empty()) putSlot(image, 2, 4, second);
  return makeFile(image, tail);
}

// The path a descriptor stands for, to tell the temporary copy from the file itself.
std::string pathOf(int fd) {
  // Reads the /proc/self/fd link, so it needs /proc; on failure the error code is set and an empty
  // path comes back, which never contains kSavingInfix, so that write is let through.
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}

// File calls that find no room for anything written to a temporary copy.
FileCalls noRoomForCopies(std::shared_ptr<std::size_t> largestWrite = nullptr) {
  FileCalls calls = FileCalls::system();
  auto write = calls.write;
  // The real write and the counter are captured by value, so the returned FileCalls stays usable
  // after this function returns. Only writes aimed at a temporary copy fail with ENOSPC; every
  // other write goes through and, when a counter is given, records the largest single size.
  calls.write = [write, largestWrite](int fd, const void* data, std::size_t size) -> ssize_t {
    if (pathOf(fd).find(kSavingInfix) != std::string::npos) {
      errno = ENOSPC;
      return -1;
    }
    if (largestWrite) *largestWrite = std::max(*largestWrite, size);
    return write(fd, data, size);
  };
  return calls;
}

ino_t inodeOf(const std::filesystem::path& file) {
  // EXPECT rather than ASSERT because the function returns a value; after a failed stat the
  // zero-initialized st gives inode 0, which a later comparison then reports.
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0);
  return st.st_ino;
}

// Loads the calendar, changes slot 2 and saves it; the result code.
int changeAndSave(const std::filesystem::path& dir, const FileCalls& calls = FileCalls::system()) {
  // The calls are set before load, so loading and saving both go through them; a non-zero load
  // code is returned before any change is made.
  TableEngine engine(dir);
  engine.setFileCalls(calls);
  if (int code = engine.load(kCalendarTable, kName); code != 0) return code;
  engine.writeSlot(kCalendarTable, 2, "Bxxx");
  return engine.save(kCalendarTable, kName);
}

// True only when the compiler defines __SANITIZE_ADDRESS__ for an AddressSanitizer build; the
// two-gigabyte test uses it to skip its address-space limit.
bool sanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#else
  return false;
#endif
}

// Runs `body` in a child process (as the unprivileged user `nobody` when asked); its
// return value is the child's exit status.
template <class Body>
int inChild(Body body, bool asNobody = false, rlim_t memoryLimit = 0) {
  const pid_t child = ::fork();
  // In the child, _exit ends the process without running exit handlers or flushing output buffers
  // it inherited from the parent at fork.
  if (child == 0) {
    // RLIMIT_AS caps the child's whole address space, soft and hard limit alike, so the child
    // can't raise it again; 0 means no limit is set.
    if (memoryLimit != 0) {
      const rlimit limit{memoryLimit, memoryLimit};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    // The group is dropped before the user, since once the user is 65534 the process may no longer
    // change its group; a failure exits with 99, which callers check for.
    if (asNobody && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(99);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child killed by a signal yields 128 plus the signal number, as shells report it, so SIGKILL
  // (9) gives 137 and never equals the 0 a test expects.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class HostileSave : public ::testing::Test {
 protected:
  // Every test starts from the unchanged file; tests that need another layout overwrite or remove
  // it.
  void SetUp() override { writeFile(dir / kName, fileWith("")); }
  testing::TempDir dir;
};

TEST_F(HostileSave, NoRoomForACopyRewritesTheFileInPlace) {
  // The tail must survive the in-place rewrite byte for byte, as the expected fileWith("Bxxx",
  // tail) shows.
  const Bytes tail{'t', 'a', 'i', 'l'};
  writeFile(dir / kName, fileWith("", tail));
  const ino_t before = inodeOf(dir / kName);
  EXPECT_EQ(changeAndSave(dir.path(), noRoomForCopies()), 0);
  EXPECT_EQ(readFile(dir / kName), fileWith("Bxxx", tail));
  EXPECT_EQ(inodeOf(dir / kName), before) << "rewritten where it lies";
  // No temporary copy may be left in the folder after the copy's writes failed.
  EXPECT_EQ(testing::filesIn(dir.path()), std::vector<std::string>{kName});
}

TEST_F(HostileSave, AFailingRewriteInPlaceGivesTheCopysCodeAndKeepsTheTableDirty) {
  FileCalls calls = FileCalls::system();
  // Every write fails here, the copy's and the in-place rewrite's alike, so save can't succeed
  // either way; the expected code is 2100 plus ENOSPC, the errno the copy saw.
  calls.write = [](int, const void*, std::size_t) -> ssize_t {
    errno = ENOSPC;
    return -1;
  };
  TableEngine engine(dir.path());
  engine.setFileCalls(calls);
  ASSERT_EQ(engine.load(kCalendarTable, kName), 0);
  engine.writeSlot(kCalendarTable, 2, "Bxxx");
  EXPECT_EQ(engine.save(kCalendarTable, kName), 2100 + ENOSPC);
  // The file still holds the old slot 2, so the failed rewrite left it as it was.
  EXPECT_EQ(readFile(dir / kName), fileWith(""));
  // Switching back to real calls without reloading shows the change is still pending in memory
  // after the failed save.
  engine.setFileCalls(FileCalls::system());
  EXPECT_EQ(engine.save(kCalendarTable, kName), 0) << "room made: the retry writes the change";
  EXPECT_EQ(readFile(dir / kName), fileWith("Bxxx"));
}

TEST_F(HostileSave, AFolderThatRefusesNewFilesStillTakesTheChange) {
  // As root the child runs as nobody (uid and gid 65534), because root would ignore the folder's
  // missing write permission; the file is handed to nobody first so that user can still rewrite it
  // in place.
  const bool root = ::getuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((dir / kName).c_str(), 65534, 65534), 0);
  }
  // Read and search for everyone, write for no one: no new file such as a temporary copy can be
  // created in the folder, but the existing file stays writable.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                               std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  const int status = inChild([&] { return changeAndSave(dir.path()) == 0 ? 0 : 1; }, root);
  // Write permission is restored before any assertion, so a failing check still leaves a folder
  // TempDir can clean up.
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  ASSERT_NE(status, 99) << "could not become an unprivileged user";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(dir / kName), fileWith("Bxxx"));
  EXPECT_EQ(testing::filesIn(dir.path()), std::vector<std::string>{kName});
}

TEST_F(HostileSave, ASymbolicLinkIsSavedThroughAndStays) {
  // The real file is moved into a subfolder and replaced by a relative link; replacing the link
  // itself with a new file would fail the is_symlink and read_symlink checks below.
  std::filesystem::create_directory(dir / "kept");
  std::filesystem::rename(dir / kName, dir / "kept" / "real.dte");
  std::filesystem::create_symlink("kept/real.dte", dir / kName);
  EXPECT_EQ(changeAndSave(dir.path()), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / kName));
  EXPECT_EQ(std::filesystem::read_symlink(dir / kName), "kept/real.dte");
  EXPECT_EQ(readFile(dir / "kept" / "real.dte"), fileWith("Bxxx"));
  // No temporary copy is left beside the real file either.
  EXPECT_EQ(testing::filesIn(dir / "kept"), std::vector<std::string>{"real.dte"});
}

TEST_F(HostileSave, APipeOrADeviceIsRefusedWithoutWaiting) {
  std::filesystem::remove(dir / kName);
  // A plain open of a FIFO for reading blocks until a writer appears, so a load that opened it
  // that way would hang the test; load must refuse it with 1000 plus kNotAFileError and leave the
  // table closed.
  ASSERT_EQ(::mkfifo((dir / kName).c_str(), 0644), 0);
  TableEngine engine(dir.path());
  EXPECT_EQ(engine.load(kCalendarTable, kName), 1000 + kNotAFileError);
  EXPECT_FALSE(engine.isOpen(kCalendarTable));

  // A file swapped for a pipe while its table is open.
  std::filesystem::remove(dir / kName);
  writeFile(dir / kName, fileWith(""));
  // The table is open with a pending change when the pipe takes the file's place, so save meets
  // the pipe and answers in the save range, 2000 plus kNotAFileError.
  ASSERT_EQ(engine.load(kCalendarTable, kName), 0);
  engine.writeSlot(kCalendarTable, 2, "Bxxx");
  std::filesystem::remove(dir / kName);
  ASSERT_EQ(::mkfifo((dir / kName).c_str(), 0644), 0);
  EXPECT_EQ(engine.save(kCalendarTable, kName), 2000 + kNotAFileError);

  // A link leading to a character device is refused with the same load code as the pipe; table 3
  // is not otherwise used here.
  std::filesystem::create_symlink("/dev/null", dir / "TEMBROL2.DTE");
  EXPECT_EQ(engine.load(3, "TEMBROL2.DTE"), 1000 + kNotAFileError);
}

TEST_F(HostileSave, ATailMovesInBoundedPiecesByteForByte) {
  // Data, a hole, data again: the copy keeps every byte and the length.
  Bytes data(3 * static_cast<std::size_t>(kTailPieceBytes) + 17);
  // Each byte is i * 7 + 3 cut to 8 bits, so neighbouring bytes differ and a piece copied to the
  // wrong offset shows up.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
  // The three bytes are written `hole` bytes past the end of the file, leaving a gap that reads as
  // zeros; with pieces of P bytes the tail is 3P + 17 data bytes, 2P + 5 zero bytes, then "end".
  const std::size_t hole = 2 * static_cast<std::size_t>(kTailPieceBytes) + 5;
  const Bytes end{'e', 'n', 'd'};
  writeFile(dir / kName, fileWith("", data));
  {
    const int fd = ::open((dir / kName).c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const auto holeEnd = static_cast<off_t>(fileWith("", data).size() + hole);
    ASSERT_EQ(::pwrite(fd, end.data(), end.size(), holeEnd), static_cast<ssize_t>(end.size()));
    ::close(fd);
  }
  // The expected tail rebuilt in memory: data, the zeros of the hole, then "end".
  Bytes tail = data;
  tail.resize(data.size() + hole, 0);
  tail.insert(tail.end(), end.begin(), end.end());
  auto largest = std::make_shared<std::size_t>(0);
  FileCalls calls = FileCalls::system();
  auto write = calls.write;
  // Only records sizes; every write still goes to the real call.
  calls.write = [write, largest](int fd, const void* bytes, std::size_t size) {
    *largest = std::max(*largest, size);
    return write(fd, bytes, size);
  };
  EXPECT_EQ(changeAndSave(dir.path(), calls), 0);
  EXPECT_EQ(readFile(dir / kName), fileWith("Bxxx", tail));
  // No single write may exceed one piece, so the tail never passes through one large buffer.
  EXPECT_LE(*largest, static_cast<std::size_t>(kTailPieceBytes));
}

TEST_F(HostileSave, ATwoGigabyteSparseTailSavesUnderAMemoryLimit) {
  if (sanitized()) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  // 2 << 30 is 2 GiB; ftruncate extends the file by that much without writing it, so the tail is
  // sparse except for the three bytes at its end.
  constexpr off_t kTail = off_t{2} << 30;
  const Bytes head = fileWith("");
  {
    const int fd = ::open((dir / kName).c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(head.size()) + kTail), 0);
    const char end[] = "END";
    ASSERT_EQ(::pwrite(fd, end, 3, static_cast<off_t>(head.size()) + kTail - 3), 3);
    ::close(fd);
  }
  // 512 MiB of address space, a quarter of the tail, so a save that read the tail into memory in
  // one go would fail in the child.
  const rlim_t kLimit = rlim_t{512} << 20;
  EXPECT_EQ(inChild([&] { return changeAndSave(dir.path()) == 0 ? 0 : 1; }, false, kLimit), 0);
  // Length, last bytes and the changed image are checked apart, so the test never reads the 2 GiB
  // back into memory.
  EXPECT_EQ(std::filesystem::file_size(dir / kName), head.size() + static_cast<std::size_t>(kTail));
  const int fd = ::open((dir / kName).c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char end[3] = {};
  EXPECT_EQ(::pread(fd, end, 3, static_cast<off_t>(head.size()) + kTail - 3), 3);
  Bytes start(head.size());
  EXPECT_EQ(::pread(fd, start.data(), start.size(), 0), static_cast<ssize_t>(start.size()));
  ::close(fd);
  EXPECT_EQ(std::string(end, 3), "END");
  EXPECT_EQ(start, fileWith("Bxxx"));
}

TEST(LeftoverSaves, OnlyCopiesOfTheProgramsOwnFilesAreRemoved) {
  testing::TempDir dir;
  // Each removed name is a dot, a listed table name, ".saving." and six characters; each kept name
  // breaks one part: an eight-character suffix, a name not in the list, an unlisted table name,
  // the table file itself, a copy name without the leading dot.
  const std::vector<std::string> leftovers{".TEMBROL1.DTE.saving.a1B2c3", ".TEMBROLA.DIR.saving.XyZ789",
                                           ".TEMPKEY.KEY.saving.000000"};
  const std::vector<std::string> kept{".TEMBROL1.DTE.saving.toolong1", ".notes.txt.saving.abc123",
                                      ".TEMBROL0.DTE.saving.abc123", "TEMBROL1.DTE", "TEMBROL1.DTE.saving.abc123"};
  for (const auto& name : leftovers) writeFile(dir / name, {1});
  for (const auto& name : kept) writeFile(dir / name, {2});
  // TEMBROL2.DTE is listed but has no leftover, so the count is 3, one per removed file.
  const std::vector<std::string> tables{"TEMBROLA.DIR", "TEMPKEY.KEY", "TEMBROL1.DTE", "TEMBROL2.DTE"};
  EXPECT_EQ(removeLeftoverSaves(dir.path(), tables), 3);
  std::vector<std::string> expected = kept, left = testing::filesIn(dir.path());
  std::sort(expected.begin(), expected.end());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, expected);
}

}  // namespace
}  // namespace tembrola::tables
