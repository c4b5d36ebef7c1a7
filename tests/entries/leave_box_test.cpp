// Leaving a calendar: the leave box, its answers, and what reaches the calendar's file.
#include "entries/leave_box.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <memory>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "entries_fixture.h"
#include "entries/entry_list.h"
#include "shell/error_recovery.h"
#include "shell/save_problem.h"
#include "tables/table_file.h"

namespace tembrola::entries {
namespace {

using platform::Key;
using platform::ScanCode;
using testing::rowText;

// Every test starts with five daily entries shown from the top and a snapshot of the calendar file
// taken before any key is pressed.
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
    // The defaulted comparison checks the inode too, so a rewrite with identical bytes still
    // counts as a change.
    friend bool operator==(const FileState&, const FileState&) = default;
  };

  FileState fileState() {
    std::ifstream in(file(kCalendarFile), std::ios::binary);
    struct stat status {};
    // stat must succeed, so a missing file fails the test here instead of giving an empty state.
    EXPECT_EQ(::stat(file(kCalendarFile).c_str(), &status), 0);
    return {{std::istreambuf_iterator<char>(in), {}}, status.st_ino};
  }

  // The file a calendar with exactly these entries has.
  std::string fileWith(const std::vector<testing::PlannedEntry>& planned) {
    // The expected file is written by the same helper that wrote the test calendar, so the
    // comparison covers the whole file format and not only the entries.
    testing::writeCalendarFile(folder.path(), "EXPECTED.DTE", planned);
    std::ifstream in(file("EXPECTED.DTE"), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  FileState before;
};

TEST_F(LeaveBoxTest, AsksOnAClearedPage) {
  EXPECT_THROW(leaveCalendar(*app), platform::ScriptEnded);
  // leaveCalendar throws because no key is queued; by then the box is on page 2, with everything
  // outside it blank.
  EXPECT_EQ(screen().visiblePage(), 2);
  const std::vector<std::string> expected{
      "┌──────────┐",
      "│  LEAVE   │",
      "│ CALENDAR │",
      "└──────────┘",
  };
  for (int i = 0; i < 4; ++i) {
    // The four box rows take rows 9 to 12, columns 32 to 43.
    EXPECT_EQ(rowText(screen(), 9 + i, 32, 43), expected[static_cast<std::size_t>(i)]);
    EXPECT_TRUE(testing::runHasColour(screen(), 9 + i, 32, 43, {platform::kYellow, platform::kBlack}));
  }
  EXPECT_EQ(rowText(screen(), 14, 30, 45), "Continue...(y/N)");
  EXPECT_TRUE(testing::runHasColour(screen(), 14, 30, 45, {platform::kYellow, platform::kBlack}));
  // Rows above, between and below the box must all be blank across the full 80 columns.
  for (int row : {1, 2, 8, 13, 22, 24}) EXPECT_EQ(rowText(screen(), row), std::string(80, ' ')) << row;
  EXPECT_FALSE(screen().cursor().visible);
}

TEST_F(LeaveBoxTest, YesSavesAndGoesToTheDirectory) {
  // The answer is masked with 95 (0x5F), which clears bit 5 and the high bit: 'y', 0x79, becomes
  // 0x59, 'Y', and so does 0xD9.
  for (std::uint8_t yes : std::initializer_list<std::uint8_t>{'y', 'Y', 0xD9 /* AND 95 gives 'Y' */}) {
    SCOPED_TRACE(yes);
    // SetUp runs again for each answer because a yes closes the calendar.
    SetUp();
    console.press(yes);
    EXPECT_EQ(leaveCalendar(*app), shell::Step::kShowDirectory);
    EXPECT_FALSE(app->calendarOpen);
    EXPECT_FALSE(engine->isOpen(shell::kCalendarTable));
    EXPECT_EQ(fileState(), before) << "an unchanged calendar is not written";
  }
}

TEST_F(LeaveBoxTest, AnyOtherKeyShowsTheEntriesAgainFromTheTop) {
  // Enter, Escape, a function key and a paging key all count as no; since a no keeps the calendar
  // open, the loop goes on without a new SetUp.
  for (Key no : {Key::character('n'), Key::character(platform::kEnter), Key::character(platform::kEscape),
                 Key::extended(ScanCode::kF1), Key::extended(ScanCode::kPageDown)}) {
    // One number carries both the character code and the scan code of the key in the trace.
    SCOPED_TRACE(static_cast<int>(no.code) * 1000 + static_cast<int>(no.scan));
    console.press(no);
    EXPECT_EQ(leaveCalendar(*app), shell::Step::kEntriesFromTop);
    EXPECT_TRUE(app->calendarOpen);
    EXPECT_TRUE(engine->isOpen(shell::kCalendarTable));
  }
  // After five declines the file keeps both its bytes and its inode.
  EXPECT_EQ(fileState(), before);
}

TEST_F(LeaveBoxTest, DeclinedLeaveReturnsToTheFirstEntry) {
  // End moves the bar to the last entry before the leave box opens, so the 'n' shows that a
  // decline goes back to the first entry rather than to where the bar was.
  console.press(ScanCode::kEnd);
  console.press(platform::kEscape);
  console.press('n');
  runFrom(shell::Step::kCommandLoop);
  EXPECT_EQ(shownTexts(), entryTexts(1, 5));
  EXPECT_EQ(arrowRow(), 8);
  // leftTo stays empty because the command loop never left the calendar.
  EXPECT_FALSE(leftTo.has_value());
}

TEST_F(LeaveBoxTest, TheFileLosesExactlyTheDeletedEntry) {
  // Down, 'd' and 'y' delete the second entry; Escape and 'y' then leave the calendar and save it.
  for (Key key : {Key::extended(ScanCode::kDown), Key::character('d'), Key::character('y'),
                  Key::character(platform::kEscape), Key::character('y')})
    console.press(key);
  runFrom(shell::Step::kCommandLoop);
  EXPECT_EQ(leftTo, shell::Step::kShowDirectory);
  const std::vector<testing::PlannedEntry> all = testing::dailyEntries(5);
  // The saved file must equal a freshly written calendar of entries 1, 3, 4 and 5.
  EXPECT_EQ(fileState().bytes, fileWith({all[0], all[2], all[3], all[4]}));
}

// A save that fails (here: the file is gone, and saving never creates one) says why and
// waits for the user's choice; the edit stays in memory until they give up.
class FailedLeave : public LeaveBoxTest {
 protected:
  void failTheSave() {
    // Removing entry 1 gives an unsaved edit, and moving the file aside makes the save on 'y'
    // fail.
    removeEntry(*app, 1);
    std::filesystem::rename(file(kCalendarFile), file("ASIDE.DTE"));
    console.press('y');
  }
  std::string problemRow() { return rowText(screen(), 16, 1, 78); }
  std::string choicesRow() { return rowText(screen(), 17, 1, 78); }
  // Pads a message to the 78 columns that both rows are read over.
  static std::string padded(std::string text) { return text + std::string(78 - text.size(), ' '); }
};

TEST_F(FailedLeave, SaysWhyAndOffersTheChoices) {
  failTheSave();
  // 'x' is none of R, C or G, so the box rings again and keeps waiting, and with no key left the
  // script ends.
  console.press('x');
  EXPECT_THROW(leaveCalendar(*app), platform::ScriptEnded);
  // The message carries the system's text and number for the failed call, here errno 2.
  EXPECT_EQ(problemRow(), padded("Cannot save TEMBROL1.DTE: No such file or directory (error 2)"));
  EXPECT_TRUE(testing::runHasColour(screen(), 16, 1, 10, {platform::kBlinkingYellow, platform::kBlack}));
  EXPECT_EQ(choicesRow(), padded("Make room, then: R-Retry  C-Calendar  G-Give up"));
  EXPECT_EQ(console.bells(), 2) << "the problem, then the key that is no choice";
  EXPECT_TRUE(engine->isOpen(shell::kCalendarTable));
}

TEST_F(FailedLeave, RetryWritesTheEditOnceTheProblemIsGone) {
  removeEntry(*app, 1);
  tables::FileCalls calls = tables::FileCalls::system();
  // The counter is shared so every copy of the write function sees the same count: the first call
  // fails with EIO and counts down to 0, and later calls write for real.
  auto failures = std::make_shared<int>(1);
  calls.write = [failures](int fd, const void* data, std::size_t size) -> ssize_t {
    if ((*failures)-- > 0) {
      errno = EIO;
      return -1;
    }
    return ::write(fd, data, size);
  };
  engine->setFileCalls(calls);
  console.press('y');
  // 'r' retries once the single failure is used up, while the problem row still shows the first
  // failure.
  console.press('r');
  EXPECT_EQ(leaveCalendar(*app), shell::Step::kShowDirectory);
  EXPECT_EQ(problemRow(), padded("Cannot save TEMBROL1.DTE: Input/output error (error 5)"));
  const std::vector<testing::PlannedEntry> all = testing::dailyEntries(5);
  // The retry writes the edit, so the file lacks entry 1.
  EXPECT_EQ(fileState().bytes, fileWith({all[1], all[2], all[3], all[4]}));
}

TEST_F(FailedLeave, BackToTheCalendarKeepsEveryEditUnsaved) {
  failTheSave();
  // 'c' returns to the calendar with the table still open and the removal of entry 1 still in
  // memory.
  console.press('c');
  EXPECT_EQ(leaveCalendar(*app), shell::Step::kEntriesFromTop);
  EXPECT_TRUE(app->calendarOpen);
  ASSERT_TRUE(engine->isOpen(shell::kCalendarTable));
  // Putting the file back lets the second leave save.
  std::filesystem::rename(file("ASIDE.DTE"), file(kCalendarFile));
  console.press('y');
  EXPECT_EQ(leaveCalendar(*app), shell::Step::kShowDirectory);
  const std::vector<testing::PlannedEntry> all = testing::dailyEntries(5);
  EXPECT_EQ(fileState().bytes, fileWith({all[1], all[2], all[3], all[4]}));
}

TEST_F(FailedLeave, GivingUpEndsInTheExitErrorLine) {
  failTheSave();
  console.press('g');
  console.press('x');
  // After 'g' and one more key, leaveCalendar does not return but throws ProgramEnds with the
  // error status.
  try {
    leaveCalendar(*app);
    ADD_FAILURE() << "the program goes on";
  } catch (const shell::ProgramEnds& end) {
    EXPECT_EQ(end.status, shell::kStatusError);
  }
  EXPECT_EQ(rowText(screen(), 18, 1, 32), "Exit Error:TEMBROL1.DTE   - 2002");
  // Giving up never writes the file back, so it is still gone.
  EXPECT_FALSE(std::filesystem::exists(file(kCalendarFile)));
}

// The terminal closed or a kill: what is open is saved as "Y" in the leave box would, the
// work file removed, and the program ends with 128 + the signal.
class EndSignal : public LeaveBoxTest, public ::testing::WithParamInterface<int> {};

TEST_P(EndSignal, SavesTheOpenCalendarAndEnds) {
  // A work file is set up so the test can check that it is removed on the way out.
  app->workFile = std::make_unique<platform::WorkFile>(file("WORK.DAT"));
  for (Key key : {Key::extended(ScanCode::kDown), Key::character('d'), Key::character('y')}) console.press(key);
  // After the three queued keys the console reports the given signal, so the entry is deleted
  // before the program is told to end.
  console.endAfterKeys(GetParam());
  console.press('q');  // typed after the signal: never read
  // The status is 128 plus the signal number: 129 for SIGHUP and 143 for SIGTERM.
  EXPECT_EQ(shell::runMainFlow(*app, shell::Step::kCommandLoop, steps), 128 + GetParam());
  const std::vector<testing::PlannedEntry> all = testing::dailyEntries(5);
  // The deletion made before the signal reaches the file.
  EXPECT_EQ(fileState().bytes, fileWith({all[0], all[2], all[3], all[4]}));
  EXPECT_FALSE(std::filesystem::exists(file("WORK.DAT")));
  EXPECT_FALSE(engine->isOpen(shell::kCalendarTable));
}

INSTANTIATE_TEST_SUITE_P(HangUpAndTerminate, EndSignal, ::testing::Values(SIGHUP, SIGTERM));

}  // namespace
}  // namespace tembrola::entries
