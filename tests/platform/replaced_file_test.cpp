// A file replaced whole: written beside the old one and renamed over it; an abandoned or
// failed replacement leaves the old file as it was and no temporary file behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/replaced_file.h"
#include "support/temp_folder.h"

namespace tembrola::platform {
namespace {

namespace fs = std::filesystem;

std::size_t filesIn(const fs::path& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++n;
  return n;
}

class ReplacedFileTest : public ::testing::Test {
 protected:
  void writeOld(const std::string& content) { std::ofstream(target, std::ios::binary) << content; }
  testing::TempFolder folder;
  fs::path target = folder.path() / "calendar.pdf";
};

TEST_F(ReplacedFileTest, CommitReplacesTheOldContentWholeAndKeepsItsPermissions) {
  writeOld("old content that is longer than the new");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  {
    ReplacedFile file(target);
    ASSERT_EQ(file.create(), 0);
    EXPECT_EQ(testing::fileBytes(target), "old content that is longer than the new");  // untouched until commit
    EXPECT_EQ(filesIn(folder.path()), 2u);
    ASSERT_EQ(file.commit("new"), 0);
  }
  EXPECT_EQ(testing::fileBytes(target), "new");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(filesIn(folder.path()), 1u);
}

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
  fs::create_directory(target);  // the rename over a folder fails
  ReplacedFile file(target);
  EXPECT_NE(file.commit("first try"), 0);
  EXPECT_TRUE(fs::is_directory(target));
  fs::remove(target);
  EXPECT_EQ(file.commit("second"), 0);
  EXPECT_EQ(testing::fileBytes(target), "second");
  EXPECT_EQ(filesIn(folder.path()), 1u);
}

TEST_F(ReplacedFileTest, AFolderThatDoesNotExistIsReported) {
  ReplacedFile file(folder.path() / "missing" / "calendar.pdf");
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

}  // namespace
}  // namespace tembrola::platform
