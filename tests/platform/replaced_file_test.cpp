// A file replaced whole: written beside the old one and renamed over it; an abandoned or
// failed replacement leaves the old file as it was and no temporary file behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "platform/replaced_file.h"
#include "support/temp_folder.h"

namespace tembrola::platform {
namespace {

namespace fs = std::filesystem;

// Counts every entry in the folder, whatever its kind: files, folders, links and pipes all count.
// The tests use it to prove no temporary file is left behind: the old file plus the temporary make
// 2, and after a commit or an abandon only 1 is left.
std::size_t filesIn(const fs::path& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
  return n;
}

// Each test gets a fresh temporary folder. target must stay declared after folder, because its
// initialiser calls folder.path() and members are built in declaration order.
class ReplacedFileTest : public ::testing::Test {
 protected:
  // Binary mode, truncating. The unnamed stream is flushed and closed at the end of the statement,
  // before the test reads the file or goes on.
  void writeOld(const std::string& content) { std::ofstream(target, std::ios::binary) << content; }
  testing::TempFolder folder;
  fs::path target = folder.path() / "calendar.pdf";
};

TEST_F(ReplacedFileTest, CommitReplacesTheOldContentWholeAndKeepsItsPermissions) {
  writeOld("old content that is longer than the new");
  // The mode is set to owner read and write plus group read (0640), and the replacement must end
  // with exactly these bits.
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  {
    ReplacedFile file(target);
    ASSERT_EQ(file.create(), 0);
    EXPECT_EQ(testing::fileBytes(target), "old content that is longer than the new");  // untouched until commit
    // Two entries: the old file and the temporary that create() made beside it.
    EXPECT_EQ(filesIn(folder.path()), 2u);
    // "new" is shorter than the old content, so reading back just "new" shows that no tail of the
    // old bytes is left, as there would be after an overwrite in place.
    ASSERT_EQ(file.commit("new"), 0);
  }
  EXPECT_EQ(testing::fileBytes(target), "new");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(filesIn(folder.path()), 1u);
}

// The object is destroyed at the closing brace without a commit. Afterwards the old content is
// unchanged and the temporary is gone.
TEST_F(ReplacedFileTest, AnAbandonedReplacementLeavesTheOldFileAndNoTemporaryFile) {
  writeOld("old");
  {
    ReplacedFile file(target);
    ASSERT_EQ(file.create(), 0);
  }
  EXPECT_EQ(testing::fileBytes(target), "old");
  EXPECT_EQ(filesIn(folder.path()), 1u);
}

TEST_F(ReplacedFileTest, AFailedCommitCanBeTriedAgain) {
  // commit() is called here without create(), so a commit makes its own temporary when needed.
  fs::create_directory(target);  // the rename over a folder fails
  ReplacedFile file(target);
  EXPECT_NE(file.commit("first try"), 0);
  EXPECT_TRUE(fs::is_directory(target));
  fs::remove(target);
  // The same object commits again after the failure. The final count of 1 shows the failed try
  // left no temporary behind.
  EXPECT_EQ(file.commit("second"), 0);
  EXPECT_EQ(testing::fileBytes(target), "second");
  EXPECT_EQ(filesIn(folder.path()), 1u);
}

TEST_F(ReplacedFileTest, AFolderThatDoesNotExistIsReported) {
  ReplacedFile file(folder.path() / "missing" / "calendar.pdf");
  // The error comes back as an errno value, and created() stays false.
  EXPECT_EQ(file.create(), ENOENT);
  EXPECT_FALSE(file.created());
}

TEST_F(ReplacedFileTest, ASymbolicLinkIsFollowedAndKept) {
  const fs::path real = folder.path() / "real.pdf";
  std::ofstream(real) << "old";
  fs::create_symlink(real, target);
  ReplacedFile file(target);
  ASSERT_EQ(file.commit("new"), 0);
  EXPECT_TRUE(fs::is_symlink(target));
  EXPECT_EQ(testing::fileBytes(real), "new");
}

// The program's own files: a link, a directory or a pipe under the name is refused by what
// it is, and nothing is written anywhere; a regular file is replaced as any other.
TEST_F(ReplacedFileTest, AnOwnFileRefusesWhatIsNotARegularFileAndWritesNothing) {
  // Each name is opened with both special files and links refused, and each kind gives its own
  // code. The link gives ELOOP, the folder EISDIR, the pipe kNotAFile, and only the regular file
  // succeeds, with 0.
  const fs::path real = folder.path() / "real";
  std::ofstream(real) << "old";
  const fs::path link = folder.path() / "TEMBROL1.SYJ", directory = folder.path() / "TEMBROL2.SYJ",
                 pipe = folder.path() / "TEMBROL3.SYJ", plain = folder.path() / "TEMBROL4.SYJ";
  fs::create_symlink(real, link);
  fs::create_directory(directory);
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::ofstream(plain) << "old";
  const std::vector<std::pair<fs::path, int>> cases{
      {link, ELOOP}, {directory, EISDIR}, {pipe, ReplacedFile::kNotAFile}, {plain, 0}};
  for (const auto& [name, error] : cases) {
    ReplacedFile file(name, ReplacedFile::Special::kRefused, ReplacedFile::Links::kRefused);
    EXPECT_EQ(file.commit("new"), error) << name;
  }
  EXPECT_EQ(testing::fileBytes(real), "old");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::is_directory(directory));
  EXPECT_EQ(testing::fileBytes(plain), "new");
  // Five entries: real and the four names. The link's end still holds "old", so nothing was
  // written through the link.
  EXPECT_EQ(filesIn(folder.path()), 5u) << "no temporary file left";
}

TEST_F(ReplacedFileTest, ALinkToAFileNotYetThereCreatesItsTargetAndStays) {
  const fs::path real = folder.path() / "real.pdf";
  // The link's text is relative, so it resolves against the link's own folder. The file it names
  // is created by the commit, and the link itself is not replaced.
  fs::create_symlink("real.pdf", target);  // relative, and dangling
  ReplacedFile file(target);
  ASSERT_EQ(file.commit("new"), 0);
  EXPECT_TRUE(fs::is_symlink(target));
  EXPECT_EQ(fs::read_symlink(target), "real.pdf");
  EXPECT_EQ(testing::fileBytes(real), "new");
  // Two entries: the link and the real file it now points to.
  EXPECT_EQ(filesIn(folder.path()), 2u);
}

TEST_F(ReplacedFileTest, AChainOfLinksIsFollowedToItsEnd) {
  fs::create_directory(folder.path() / "elsewhere");
  const fs::path real = folder.path() / "elsewhere" / "real.pdf";
  // The chain runs from an absolute link to a relative one. The second link's text resolves
  // against its own folder, so the end is elsewhere/real.pdf. target() already gives that end
  // before any commit.
  fs::create_symlink(folder.path() / "middle.pdf", target);
  fs::create_symlink("elsewhere/real.pdf", folder.path() / "middle.pdf");
  ReplacedFile file(target);
  EXPECT_EQ(file.target(), real);
  ASSERT_EQ(file.commit("new"), 0);
  EXPECT_TRUE(fs::is_symlink(target));
  EXPECT_TRUE(fs::is_symlink(folder.path() / "middle.pdf"));
  EXPECT_EQ(testing::fileBytes(real), "new");
}

TEST_F(ReplacedFileTest, ALoopOfLinksIsRefusedAndLeftAlone) {
  fs::create_symlink("other.pdf", target);
  fs::create_symlink("calendar.pdf", folder.path() / "other.pdf");
  ReplacedFile file(target);
  // Two links pointing at each other are refused with ELOOP. The count of 2 shows nothing was
  // created at either end.
  EXPECT_EQ(file.commit("new"), ELOOP);
  EXPECT_TRUE(fs::is_symlink(target));
  EXPECT_EQ(filesIn(folder.path()), 2u);
}

// A named pipe is never renamed over: refused, or written as a stream to its reader.
TEST_F(ReplacedFileTest, ANamedPipeIsRefusedUnlessStreamsAreAsked) {
  ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
  {
    ReplacedFile refused(target);
    // Without kStreamed, both create() and commit() refuse the pipe, and it stays a pipe with
    // nothing beside it.
    EXPECT_EQ(refused.create(), ReplacedFile::kNotAFile);
    EXPECT_EQ(refused.commit("new"), ReplacedFile::kNotAFile);
  }
  EXPECT_TRUE(fs::is_fifo(target));
  EXPECT_EQ(filesIn(folder.path()), 1u);

  // The reader starts on its own thread before the commit, because writing to a pipe needs a
  // reader at the other end. The read finishes only once the write side closes.
  auto read = std::async(std::launch::async, [this] { return testing::fileBytes(target); });
  ReplacedFile streamed(target, ReplacedFile::Special::kStreamed);
  // A streamed pipe is written in place. The pipe is kept and no temporary appears beside it.
  ASSERT_EQ(streamed.commit("streamed content"), 0);
  EXPECT_EQ(read.get(), "streamed content");
  EXPECT_TRUE(fs::is_fifo(target));
  EXPECT_EQ(filesIn(folder.path()), 1u);
}

TEST_F(ReplacedFileTest, ALinkToANamedPipeIsStreamedToThePipe) {
  const fs::path pipe = folder.path() / "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink(pipe, target);
  // The link resolves to the pipe, which is then streamed to. Both the link and the pipe survive.
  auto read = std::async(std::launch::async, [&pipe] { return testing::fileBytes(pipe); });
  ReplacedFile streamed(target, ReplacedFile::Special::kStreamed);
  ASSERT_EQ(streamed.commit("through the link"), 0);
  EXPECT_EQ(read.get(), "through the link");
  EXPECT_TRUE(fs::is_symlink(target));
  EXPECT_TRUE(fs::is_fifo(pipe));
}

// What killed runs left beside the destination goes at the next replacement; nothing else.
TEST_F(ReplacedFileTest, LeftoversOfTheSameDestinationAreRemovedAndNothingElse) {
  writeOld("old");
  // A leftover is a regular file named '.', the destination's name, ".writing." and then exactly
  // six letters or digits. "XXXXXX" fits that pattern, so it counts as a leftover as well.
  const std::vector<std::string> leftovers{".calendar.pdf.writing.a1B2c3", ".calendar.pdf.writing.XXXXXX"};
  const std::vector<std::string> others{
      ".calendar.pdf.writing.a1B2c",     // one character short
      ".calendar.pdf.writing.a1B2c3d",   // one too many
      ".calendar.pdf.writing.a1B-c3",    // not a name mkostemp makes
      ".other.pdf.writing.a1B2c3",       // another destination's
      "calendar.pdf.writing.a1B2c3",     // not hidden
      ".calendar.pdf.saving.a1B2c3",     // a table file's
      ".Calendar.pdf.writing.a1B2c3",    // another name
  };
  for (const auto& name : leftovers) std::ofstream(folder.path() / name) << "torn";
  for (const auto& name : others) std::ofstream(folder.path() / name) << "kept";
  // The folder, link and pipe below also carry six-character suffixes, but they are not regular
  // files, so they must be kept.
  const fs::path aFolder = folder.path() / ".calendar.pdf.writing.dir123";
  fs::create_directory(aFolder);
  const fs::path aLink = folder.path() / ".calendar.pdf.writing.lnk123";
  fs::create_symlink(target, aLink);
  const fs::path aPipe = folder.path() / ".calendar.pdf.writing.fif123";
  ASSERT_EQ(::mkfifo(aPipe.c_str(), 0600), 0);

  {
    // Leftovers are cleared as part of an ordinary commit. No separate call is needed.
    ReplacedFile file(target);
    ASSERT_EQ(file.commit("new"), 0);
  }
  EXPECT_EQ(testing::fileBytes(target), "new");
  for (const auto& name : leftovers) EXPECT_FALSE(fs::exists(folder.path() / name)) << name;
  for (const auto& name : others) EXPECT_EQ(testing::fileBytes(folder.path() / name), "kept") << name;
  EXPECT_TRUE(fs::is_directory(aFolder));
  EXPECT_TRUE(fs::is_symlink(aLink));
  EXPECT_TRUE(fs::is_fifo(aPipe));
}

// Two replacements of the same target are live at once, each with its own temporary, so the folder
// holds 3 entries.
TEST_F(ReplacedFileTest, TheTemporaryFileOfALiveReplacementIsNotALeftover) {
  writeOld("old");
  ReplacedFile first(target);
  ASSERT_EQ(first.create(), 0);
  {
    ReplacedFile second(target);
    ASSERT_EQ(second.create(), 0);
    EXPECT_EQ(filesIn(folder.path()), 3u);
    // Cleanup here returns 0, and the first object can still commit afterwards, so its live
    // temporary was not taken. The second object's temporary goes when its scope closes.
    EXPECT_EQ(removeLeftoverReplacements(target), 0);
  }
  ASSERT_EQ(first.commit("first"), 0);
  EXPECT_EQ(testing::fileBytes(target), "first");
  EXPECT_EQ(filesIn(folder.path()), 1u);
}

}  // namespace
}  // namespace tembrola::platform
