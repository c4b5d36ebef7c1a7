// The program's own files are used only as the regular files they should be: a link, a
// directory or a pipe under the name is refused by what it is and left as it is, and a
// file larger than one can be is refused by its size, unread.
#include "platform/own_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.h"

namespace tembrola::platform {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes, so the tests compare exact content.
std::string contentOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// The four kinds of entry that can stand under an own file's name without being a regular file.
enum class Made { kLinkToFile, kDanglingLink, kDirectory, kPipe };

struct RefusedCase {
  Made made;
  std::string said;  // what the message calls it
};

// Each parameter puts one kind of entry under a name and checks both the refusal's wording and
// that nothing it points to was touched.
class OwnFileRefused : public ::testing::TestWithParam<RefusedCase> {
 protected:
  // Puts the case under `name`; a link leads to "victim", which holds "precious".
  fs::path make(const std::string& name) {
    const fs::path file = folder.path() / name;
    // The victim is written again for each case, so expectNothingChanged always compares against a
    // known "precious".
    writeFile(victim(), "precious");
    switch (GetParam().made) {
      case Made::kLinkToFile:
        fs::create_symlink(victim(), file);
        break;
      case Made::kDanglingLink:
        // The link leads to a name that does not exist, so opening it with O_CREAT would make
        // "nowhere"; expectNothingChanged checks that it was not made.
        fs::create_symlink(folder.path() / "nowhere", file);
        break;
      case Made::kDirectory:
        fs::create_directory(file);
        break;
      case Made::kPipe:
        EXPECT_EQ(::mkfifo(file.c_str(), 0600), 0);
        break;
    }
    return file;
  }
  fs::path victim() const { return folder.path() / "victim"; }
  void expectNothingChanged() {
    EXPECT_EQ(contentOf(victim()), "precious");
    EXPECT_FALSE(fs::exists(folder.path() / "nowhere"));
  }
  testing::TempFolder folder;
};

TEST_P(OwnFileRefused, OpeningToWriteRefusesItByNameAndWritesNothing) {
  const fs::path file = make("TEMBROL1.LCK");
  std::string problem;
  // O_CREAT is included so that following a link would be seen: the victim would be opened or
  // "nowhere" would be made.
  const int fd = openOwnFile(file, O_RDWR | O_CREAT, problem);
  EXPECT_EQ(fd, -1);
  if (fd >= 0) ::close(fd);
  // The open refusal names the full path and adds "; remove it".
  EXPECT_EQ(problem, file.string() + " is " + GetParam().said + ", not a file of this program; remove it");
  expectNothingChanged();
}

TEST_P(OwnFileRefused, ReadingRefusesItUnread) {
  const fs::path file = make("TEMBROL2.SYJ");
  std::string text, problem;
  EXPECT_EQ(readOwnFile(file, 1000, text, problem), OwnFileRead::kNotAFile);
  EXPECT_EQ(text, "");
  // The read refusal gives only the file name, with no remedy added.
  EXPECT_EQ(problem, "TEMBROL2.SYJ is " + GetParam().said + ", not a file of this program");
  // notAFileKind gives the same phrase the messages use, such as "a named pipe".
  EXPECT_EQ(notAFileKind(file), GetParam().said);
  expectNothingChanged();
}

// Both link cases, to a file or to nothing, are expected to be called "a symbolic link".
INSTANTIATE_TEST_SUITE_P(Kinds, OwnFileRefused,
                         ::testing::Values(RefusedCase{Made::kLinkToFile, "a symbolic link"},
                                           RefusedCase{Made::kDanglingLink, "a symbolic link"},
                                           RefusedCase{Made::kDirectory, "a directory"},
                                           RefusedCase{Made::kPipe, "a named pipe"}));

TEST(OwnFile, ARegularFileIsOpenedAsItIsAndAMissingOneMade) {
  testing::TempFolder folder;
  const fs::path file = folder.path() / "TEMBRDIR.LCK";
  writeFile(file, "in use by tembrola create (process 1)\n");
  std::string problem;
  int fd = openOwnFile(file, O_RDWR | O_CREAT | O_TRUNC, problem);
  ASSERT_GE(fd, 0) << problem;
  // The descriptor comes back in blocking mode.
  EXPECT_EQ((::fcntl(fd, F_GETFL) & O_NONBLOCK), 0);
  ::close(fd);
  EXPECT_EQ(contentOf(file), "in use by tembrola create (process 1)\n") << "the open never truncates";
  const fs::path fresh = folder.path() / "TEMBROL4.LCK";
  fd = openOwnFile(fresh, O_RDWR | O_CREAT, problem);
  ASSERT_GE(fd, 0) << problem;
  ::close(fd);
  EXPECT_TRUE(fs::is_regular_file(fresh));
}

TEST(OwnFile, ReadingTellsMissingReadAndTooLargeApart) {
  testing::TempFolder folder;
  const fs::path file = folder.path() / "TEMBROL1.SYN";
  std::string text, problem;
  // A missing file is its own result and leaves problem empty.
  EXPECT_EQ(readOwnFile(file, 100, text, problem), OwnFileRead::kMissing);
  EXPECT_EQ(problem, "");
  writeFile(file, "tembrola-sync 1\nend\n");
  EXPECT_EQ(readOwnFile(file, 100, text, problem), OwnFileRead::kRead);
  EXPECT_EQ(text, "tembrola-sync 1\nend\n");
  // 100 MB that take no room: judged by the size, never read.
  ASSERT_EQ(::truncate(file.c_str(), 100 << 20), 0);
  EXPECT_EQ(readOwnFile(file, 1 << 20, text, problem), OwnFileRead::kUnreadable);
  EXPECT_EQ(text, "");
  EXPECT_EQ(problem, "TEMBROL1.SYN is 104857600 bytes, larger than such a file can be");
}

TEST(OwnFile, AFileThatCannotBeReadIsNamedWithTheReasonInWords) {
  // Under root, mode 0 would not block reading, so the expected refusal could not happen.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  testing::TempFolder folder;
  const fs::path file = folder.path() / "TEMBROL1.EDT";
  writeFile(file, "tembrola-edits 1\n");
  ASSERT_EQ(::chmod(file.c_str(), 0), 0);
  std::string text, problem;
  EXPECT_EQ(readOwnFile(file, 100, text, problem), OwnFileRead::kUnreadable);
  EXPECT_EQ(problem, "cannot read TEMBROL1.EDT: Permission denied");
}

TEST(OwnFile, ErrorsAreSaidInWords) {
  // EISDIR and ELOOP get the program's own wording, while other numbers such as ENOSPC give the
  // system's text.
  EXPECT_EQ(ownFileErrorText(EISDIR), "it is a directory");
  EXPECT_EQ(ownFileErrorText(ELOOP), "it is a symbolic link");
  EXPECT_EQ(ownFileErrorText(ENOSPC), "No space left on device");
}

TEST(OwnFile, TheCalendarOfAFileIsTheDigitOfItsName) {
  // Only the exact TEMBROL prefix followed by one digit from 1 to 9 counts, and any folder part is
  // ignored; '0', a letter, two digits or another prefix all give '\0'.
  const std::vector<std::pair<std::string, char>> cases{
      {"TEMBROL1.SYN", '1'}, {"/data/TEMBROL9.EDT", '9'}, {"TEMBROL3.SYJ", '3'}, {"TEMBROLA.LCK", '\0'},
      {"TEMBROL0.SYN", '\0'}, {"TEMBROL12.SYN", '\0'},   {"state", '\0'},        {"XEMBROL1.SYN", '\0'}};
  for (const auto& [name, digit] : cases) EXPECT_EQ(calendarDigitOf(name), digit) << name;
}

TEST(OwnFile, ADamagedFileIsSetAsideUnderItsNameWithBadBehind) {
  testing::TempFolder folder;
  const fs::path file = folder.path() / "TEMBROL1.SYJ";
  writeFile(file, "garbage");
  // The file is renamed to its name with ".bad" added, and the new path is returned; an empty path
  // means nothing was moved.
  const fs::path kept = setAside(file);
  EXPECT_EQ(kept, folder.path() / "TEMBROL1.SYJ.bad");
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(contentOf(kept), "garbage");
  EXPECT_EQ(setAside(file), fs::path()) << "nothing there, nothing moved";
}

}  // namespace
}  // namespace tembrola::platform
