// Leaving a calendar: the leave box, its answers, and what reaches the calendar's file.
#include "entries/leave_box.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "entries_fixture.h"
#include "entries/entry_list.h"
#include "shell/error_recovery.h"

namespace tembrola::entries {
namespace {

using platform::Key;
using platform::ScanCode;
using testing::rowText;

class LeaveBoxTest : public testing::EntriesFixture {
 protected:
  void SetUp() override {
    withCalendar(testing::dailyEntries(5));
    runFrom(shell::Step::kEntriesFromTop);
    before = fileState();
  }

  struct FileState {
    std::string bytes;
    ino_t inode;  // a file written again is a new file renamed over the old one
    friend bool operator==(const FileState&, const FileState&) = default;
  };

  FileState fileState() {
    std::ifstream in(file(kCalendarFile), std::ios::binary);
    struct stat status {};
    EXPECT_EQ(::stat(file(kCalendarFile).c_str(), &status), 0);
    return {{std::istreambuf_iterator<char>(in), {}}, status.st_ino};
  }

  // The file a calendar with exactly these entries has.
  std::string fileWith(const std::vector<testing::EntrySpec>& specs) {
    testing::writeCalendarFile(folder.path(), "EXPECTED.DTE", specs);
    std::ifstream in(file("EXPECTED.DTE"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  FileState before;
};

TEST_F(LeaveBoxTest, AsksOnAClearedPage) {
  EXPECT_THROW(leaveCalendar(*app), platform::ScriptEnded);
  EXPECT_EQ(screen().visiblePage(), 2);
  const std::vector<std::string> expected{
      "┌──────────┐",
      "│  LEAVE   │",
      "│ CALENDAR │",
      "└──────────┘",
  };
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rowText(screen(), 9 + i, 32, 43), expected[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(testing::runHasColour(screen(), 9 + i, 32, 43, {platform::kYellow, platform::kBlack}));
  }
  EXPECT_EQ(rowText(screen(), 14, 30, 45), "Continue...(y/N)");
  EXPECT_TRUE(testing::runHasColour(screen(), 14, 30, 45, {platform::kYellow, platform::kBlack}));
  for (int row : {1, 2, 8, 13, 22, 24}) EXPECT_EQ(rowText(screen(), row), std::string(80, ' ')) << row;
  EXPECT_FALSE(screen().cursor().visible);
}

TEST_F(LeaveBoxTest, YesSavesAndGoesToTheDirectory) {
  for (std::uint8_t yes : std::initializer_list<std::uint8_t>{'y', 'Y', 0xD9 /* AND 95 gives 'Y' */}) {
    SCOPED_TRACE(yes);
    SetUp();
    console.press(yes);
    EXPECT_EQ(leaveCalendar(*app), shell::Step::kShowDirectory);
    EXPECT_FALSE(app->calendarOpen);
    EXPECT_FALSE(engine->isOpen(shell::kCalendarTable));
    EXPECT_EQ(fileState(), before) << "an unchanged calendar is not written";
  }
}

TEST_F(LeaveBoxTest, AnyOtherKeyShowsTheEntriesAgainFromTheTop) {
  for (Key no : {Key::character('n'), Key::character(platform::kEnter), Key::character(platform::kEscape),
                 Key::extended(ScanCode::kF1), Key::extended(ScanCode::kPageDown)}) {
    SCOPED_TRACE(static_cast<int>(no.code) * 1000 + static_cast<int>(no.scan));
    console.press(no);
    EXPECT_EQ(leaveCalendar(*app), shell::Step::kEntriesFromTop);
    EXPECT_TRUE(app->calendarOpen);
    EXPECT_TRUE(engine->isOpen(shell::kCalendarTable));
  }
  EXPECT_EQ(fileState(), before);
}

TEST_F(LeaveBoxTest, DeclinedLeaveReturnsToTheFirstEntry) {
  console.press(ScanCode::kEnd);
  console.press(platform::kEscape);
  console.press('n');
  runFrom(shell::Step::kCommandLoop);
  EXPECT_EQ(shownTexts(), entryTexts(1, 5));
  EXPECT_EQ(arrowRow(), 8);
  EXPECT_FALSE(leftTo.has_value());
}

TEST_F(LeaveBoxTest, TheFileLosesExactlyTheDeletedEntry) {
  for (Key key : {Key::extended(ScanCode::kDown), Key::character('d'), Key::character('y'),
                  Key::character(platform::kEscape), Key::character('y')})
    console.press(key);
  runFrom(shell::Step::kCommandLoop);
  EXPECT_EQ(leftTo, shell::Step::kShowDirectory);
  const std::vector<testing::EntrySpec> all = testing::dailyEntries(5);
  EXPECT_EQ(fileState().bytes, fileWith({all[0], all[2], all[3], all[4]}));
}

TEST_F(LeaveBoxTest, AFailedSaveEndsInTheExitErrorLine) {
  removeEntry(*app, 1);
  std::filesystem::remove(file(kCalendarFile));  // saving never creates a file
  console.press('y');
  console.press('x');
  try {
    leaveCalendar(*app);
    ADD_FAILURE() << "the program goes on";
  } catch (const shell::ProgramEnds& end) {
    EXPECT_EQ(end.status, shell::kStatusError);
  }
  EXPECT_EQ(rowText(screen(), 14, 30, 80), "Continue...(y/N)Exit Error:TEMBROL1.DTE   - 2002" + std::string(3, ' '));
  EXPECT_FALSE(std::filesystem::exists(file(kCalendarFile)));
}

}  // namespace
}  // namespace tembrola::entries
