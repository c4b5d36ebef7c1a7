// File statements in a scratch folder: what they do, and each failure arriving as the error
// number the user sees.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>

#include "platform/device_error.h"
#include "platform/files.h"
#include "support/temp_folder.h"

namespace tembrola::platform {
namespace {

namespace fs = std::filesystem;

using ScratchFolder = testing::TempFolder;

// Binary mode writes the text byte for byte. The temporary stream flushes and closes at the end of
// the statement, so the file is complete before the next line runs.
void writeFile(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// The error number a statement raised; 0 when it did not fail.
int errorNumberOf(const std::function<void()>& statement) {
  // Only `DeviceError` is caught, so any other exception escapes and fails the test instead of
  // reading as 0.
  try {
    statement();
  } catch (const DeviceError& error) {
    return error.number();
  }
  return 0;
}

class FilesTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
};

// EXISTS.DAT and OTHER.DAT give the rename a name that is already taken. SUB is a real folder.
// LOOP is a link whose relative target is its own name, so any path through it loops. The
// 300-character name is for the too-long case.
TEST_F(FilesTest, FailuresArriveAsTheMappedErrorNumbers) {
  writeFile(folder / "EXISTS.DAT", "kept");
  writeFile(folder / "OTHER.DAT", "other");
  fs::create_directory(folder / "SUB");
  fs::create_symlink("LOOP", folder / "LOOP");
  const std::string tooLong(300, 'N');

  struct Case {
    const char* what;
    std::function<void()> statement;
    int number;
  };
  const Case cases[] = {
      {"delete a missing file", [&] { deleteFile(folder / "MISSING.DAT"); }, 53},
      {"rename a missing file", [&] { renameFile(folder / "MISSING.DAT", folder / "NEW.DAT"); }, 53},
      {"rename onto an existing name", [&] { renameFile(folder / "OTHER.DAT", folder / "EXISTS.DAT"); }, 58},
      {"create in a missing folder", [&] { ensureFileExists(folder / "NOFOLDER" / "X.DAT"); }, 53},
      {"open the work file in a missing folder", [&] { WorkFile work(folder / "NOFOLDER" / "WORK.DAT"); }, 53},
      {"a file used as a folder", [&] { deleteFile(folder / "EXISTS.DAT" / "X.DAT"); }, 76},
      {"a path that loops", [&] { deleteFile(folder / "LOOP" / "X.DAT"); }, 76},
      {"a name too long", [&] { deleteFile(folder / tooLong); }, 64},
      {"delete a folder (unrecognised: keeps its own number)", [&] { deleteFile(folder / "SUB"); }, EISDIR},
  };
  // All cases share one folder, so the refused rename must leave EXISTS.DAT and OTHER.DAT as they
  // were for the checks below.
  for (const Case& c : cases) EXPECT_EQ(errorNumberOf(c.statement), c.number) << c.what;

  // A refused rename moves nothing.
  EXPECT_EQ(testing::fileBytes(folder / "EXISTS.DAT"), "kept");
  // NEW.DAT must not exist, since the only rename aimed at it started from a missing file.
  EXPECT_EQ(testing::fileBytes(folder / "OTHER.DAT"), "other");
  EXPECT_FALSE(fs::exists(folder / "NEW.DAT"));
}

TEST_F(FilesTest, StatementsThatSucceed) {
  writeFile(folder / "TEMPKEY.KEY", "table");
  renameFile(folder / "TEMPKEY.KEY", folder / "TEMBROL1.DTE");
  EXPECT_FALSE(fs::exists(folder / "TEMPKEY.KEY"));
  EXPECT_EQ(testing::fileBytes(folder / "TEMBROL1.DTE"), "table");

  ensureFileExists(folder / "NEW.DAT");
  EXPECT_TRUE(fs::exists(folder / "NEW.DAT"));
  EXPECT_EQ(fs::file_size(folder / "NEW.DAT"), 0u);
  // Calling `ensureFileExists` on a file that already exists leaves its bytes alone rather than
  // emptying it.
  ensureFileExists(folder / "TEMBROL1.DTE");
  EXPECT_EQ(testing::fileBytes(folder / "TEMBROL1.DTE"), "table");

  deleteFile(folder / "NEW.DAT");
  EXPECT_FALSE(fs::exists(folder / "NEW.DAT"));
}

TEST_F(FilesTest, TheWorkFileLastsUntilItIsDeleted) {
  const fs::path file = folder / "WORK.DAT";
  {
    // Constructing a `WorkFile` creates the file. After `closeAndDelete`, a second call fails with
    // 53, the same number as deleting a missing file.
    WorkFile work(file);
    EXPECT_TRUE(fs::exists(file));
    work.closeAndDelete();
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(errorNumberOf([&] { work.closeAndDelete(); }), 53);
  }
  {
    // Destroying a `WorkFile` without `closeAndDelete` leaves the file on disk.
    WorkFile work(file);
  }
  EXPECT_TRUE(fs::exists(file)) << "only closeAndDelete removes it";
}

// The mapping is many to one: ELOOP shares 76 with ENOTDIR, and EINVAL shares 64 with
// ENAMETOOLONG.
TEST(ErrorNumbers, ErrnoValuesMapOntoTheNumbersTheUserSees) {
  struct Case {
    int err;
    int number;
  };
  const Case cases[] = {
      {ENOENT, 53}, {ENOTDIR, 76}, {ELOOP, 76}, {ENAMETOOLONG, 64}, {EINVAL, 64}, {EIO, 71}, {EEXIST, 58},
      {EACCES, 13}, {ENOSPC, 28},  // unrecognised: their own numbers
      {EMFILE, 1024}, {ENOTTY, 1025},  // would read as printer errors 24 and 25
  };
  for (const Case& c : cases) EXPECT_EQ(errorNumberForErrno(c.err), c.number) << "errno " << c.err;
}

}  // namespace
}  // namespace tembrola::platform
