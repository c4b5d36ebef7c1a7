#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/colour.h"
#include "shell/error_recovery.h"
#include "support/program_run.h"
#include "support/temp_folder.h"
#include "tables/table_engine.h"
#include "support/screen_text.h"

namespace tembrola::directory {
namespace {

using testing::rowText;

class DirectoryErrors : public testing::ProgramFixture {};

TEST_F(DirectoryErrors, DeletingACalendarWhoseFileIsMissingEndsAsAFileProblem) {
  console.type("c");
  console.type("Lost");
  console.press(platform::kEnter);
  ASSERT_FALSE(run().has_value());
  std::filesystem::remove(file("TEMBROL1.DTE"));
  const auto stamp = std::filesystem::last_write_time(file("TEMBROLA.DIR"));

  console.type("d1y");
  console.press(platform::kEnter);  // answers the file problem
  EXPECT_EQ(run(program::stepTable(), shell::Step::kDirectoryPrompt), std::optional<int>(1));
  EXPECT_EQ(rowText(screen(), 24, 2, 29), "** ERROR  53  - File Problem");
  EXPECT_EQ(testing::colourAt(screen(), 24, 2), (testing::CellColour{platform::kBlinkingYellow, platform::kBlack}));
  EXPECT_GE(console.bells(), 1);
  EXPECT_EQ(std::filesystem::last_write_time(file("TEMBROLA.DIR")), stamp);  // the directory is unchanged
  EXPECT_TRUE(std::filesystem::exists(file("WORK.DAT")));                     // the work file stays
}

// Digit and title of each calendar record in the folder's directory, trailing blanks removed.
std::vector<std::string> calendarTitles(const std::filesystem::path& folder) {
  tables::TableEngine engine(folder);
  std::vector<std::string> titles;
  EXPECT_EQ(engine.load(shell::kDirectoryTable, "TEMBROLA.DIR"), 0);
  for (int slot = 1; slot <= shell::kMaxCalendars; ++slot) {
    std::string record(30, ' ');
    engine.readSlot(shell::kDirectoryTable, slot, record);
    const auto first = static_cast<std::uint8_t>(record[0]);
    if (first == 0xFF) break;
    if (first == 0xFA) continue;
    record.erase(record.find_last_not_of(' ') + 1);
    titles.push_back(record);
  }
  engine.save(shell::kDirectoryTable, "TEMBROLA.DIR");
  return titles;
}

// Files that no directory record names never block a create and are never destroyed.
struct LeftoverCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> before;  // file, content
  std::string message;                                      // row 17 while the title is asked
  std::vector<std::pair<std::string, std::string>> after;   // files kept, with their content
};

class LeftoverFiles : public DirectoryErrors, public ::testing::WithParamInterface<LeftoverCase> {};

TEST_P(LeftoverFiles, TheMessageAreaSaysWhereAnOrphanWent) {
  for (const auto& [name, content] : GetParam().before) std::ofstream(file(name)) << content;
  console.type("c");
  console.type("Work");
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(rowText(screen(), 17, 1, static_cast<int>(GetParam().message.size())), GetParam().message);
}

TEST_P(LeftoverFiles, CreateGoesOnAndKeepsEveryEarlierFile) {
  for (const auto& [name, content] : GetParam().before) std::ofstream(file(name)) << content;
  console.type("c");
  console.type("Work");
  console.press(platform::kEnter);
  console.press(platform::kEscape);
  EXPECT_EQ(run(), std::optional<int>(0));
  for (const auto& [name, content] : GetParam().after) EXPECT_EQ(testing::fileBytes(file(name)), content) << name;
  EXPECT_FALSE(std::filesystem::exists(file("TEMPKEY.KEY")));
  // The new calendar is a fresh, empty one: 500 slots of 40 bytes and nothing behind them.
  EXPECT_EQ(testing::fileSize(file("TEMBROL1.DTE")), 20087u);
  EXPECT_EQ(calendarTitles(folder.path()), std::vector<std::string>{"1Work"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeftoverFiles,
    ::testing::Values(
        LeftoverCase{"OrphanedCalendarFile", {{"TEMBROL1.DTE", "left over"}}, "TEMBROL1.DTE kept as TEMBROL1.ORPHAN",
                     {{"TEMBROL1.ORPHAN", "left over"}}},
        LeftoverCase{"OrphanNameTaken",
                     {{"TEMBROL1.DTE", "second"}, {"TEMBROL1.ORPHAN", "first"}},
                     "TEMBROL1.DTE kept as TEMBROL1.ORPHAN2",
                     {{"TEMBROL1.ORPHAN", "first"}, {"TEMBROL1.ORPHAN2", "second"}}},
        LeftoverCase{"ScratchFileOfAnUnfinishedCreate", {{"TEMPKEY.KEY", std::string(30000, 'x')}}, "Enter Title: Work", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Create on a full disk asks as a failed save does: make room and retry, go back to the
// directory, or give up; it never ends the program by itself nor leaves an empty scratch file.
class CreateOnAFullDisk : public DirectoryErrors {
 protected:
  // The disk is full while at least `keysLeft` scripted keys are still unread.
  void fullWhileKeysLeft(std::size_t keysLeft) {
    tables::FileCalls calls = tables::FileCalls::system();
    calls.write = [this, keysLeft](int fd, const void* data, std::size_t size) -> ssize_t {
      if (console.pendingKeys() >= keysLeft) {
        errno = ENOSPC;
        return -1;
      }
      return ::write(fd, data, size);
    };
    engine->setFileCalls(calls);
  }
  static std::string padded(std::string text) { return text + std::string(80 - text.size(), ' '); }
};

TEST_F(CreateOnAFullDisk, SaysWhyAndOffersTheChoicesOfAFailedSave) {
  fullWhileKeysLeft(0);
  console.type("c");
  EXPECT_EQ(run(), std::nullopt);  // waiting for the choice
  EXPECT_EQ(rowText(screen(), 17), padded("Cannot save TEMPKEY.KEY: No space left on device (error 28)"));
  EXPECT_TRUE(testing::runHasColour(screen(), 17, 1, 10, {platform::kBlinkingYellow, platform::kBlack}));
  EXPECT_EQ(rowText(screen(), 18), padded("Make room, then: R-Retry  C-Cancel  G-Give up"));
  EXPECT_TRUE(testing::runHasColour(screen(), 18, 1, 45, {platform::kYellow, platform::kBlack}));
  EXPECT_EQ(console.bells(), 1);
}

TEST_F(CreateOnAFullDisk, CancelGoesBackToThePromptAndLeavesNoFile) {
  fullWhileKeysLeft(0);
  console.type("cxc");
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(rowText(screen(), 17, 1, 33), "Enter Calendar Number or Option: ");
  EXPECT_EQ(console.bells(), 2) << "the problem, then the key that is no choice";
  EXPECT_FALSE(std::filesystem::exists(file("TEMPKEY.KEY")));
  EXPECT_FALSE(std::filesystem::exists(file("TEMBROL1.DTE")));
  EXPECT_EQ(app->directory.count, 0);
  EXPECT_EQ(calendarTitles(folder.path()), std::vector<std::string>{});
}

TEST_F(CreateOnAFullDisk, RetryOnceThereIsRoomCreatesTheCalendar) {
  console.type("crr");  // room is made while the second problem is shown
  console.type("Work");
  console.press(platform::kEnter);
  fullWhileKeysLeft(6);
  EXPECT_EQ(run(), std::nullopt);
  EXPECT_EQ(console.bells(), 2);
  EXPECT_EQ(testing::fileSize(file("TEMBROL1.DTE")), 20087u);
  EXPECT_FALSE(std::filesystem::exists(file("TEMPKEY.KEY")));
  EXPECT_EQ(calendarTitles(folder.path()), std::vector<std::string>{"1Work"});
}

TEST_F(CreateOnAFullDisk, GiveUpEndsThroughTheExitErrorLineAndLeavesNoFile) {
  fullWhileKeysLeft(0);
  console.type("cg");
  console.press(platform::kEnter);  // read by the exit-error line
  EXPECT_EQ(run(), std::optional<int>(shell::kStatusError));
  EXPECT_EQ(rowText(screen(), 19, 1, 32), "Exit Error:TEMPKEY.KEY    - 2128");
  EXPECT_FALSE(std::filesystem::exists(file("TEMPKEY.KEY")));
  EXPECT_EQ(calendarTitles(folder.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace tembrola::directory
