// Frames held back while keys are waiting, rows scrolled by the terminal and the first
// frame written without a blank pass must still leave the terminal showing exactly the
// screen the program drew: the program in tmux, a burst of keys set beside the same keys
// given one at a time, and a resize.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"

namespace tembrola::testing {
namespace {

constexpr int kEntries = 500;
constexpr int kBurst = 100;
constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
constexpr int kClockRow = 24;  // the time may move on between the two terminals
constexpr const char* kDownInKeypadMode = "\033OB";  // tmux-256color

// Daily entries whose neighbours differ in most of their cells (a long text beside a
// short one, the status changing), so that moving the list by a row pays for the
// terminal to scroll it.
std::vector<PlannedEntry> unlikeNeighbours(int count) {
  std::vector<PlannedEntry> planned = dailyEntries(count);
  for (std::size_t n = 1; n < planned.size(); n += 2) {
    planned[n].text += " with the lunch at the Riverside";
    planned[n].status = 'P';
  }
  return planned;
}

// A folder with a directory listing calendar 1 and that calendar with 500 entries.
void prepareFolder(const std::filesystem::path& folder, const std::vector<PlannedEntry>& entries = dailyEntries(kEntries)) {
  std::string problem;
  ASSERT_TRUE(directory::ensureDirectoryFile(folder, problem)) << problem;
  tables::TableEngine engine(folder);
  ASSERT_EQ(engine.load(shell::kDirectoryTable, "TEMBROLA.DIR"), 0);
  engine.writeSlot(shell::kDirectoryTable, 1, "1" + shell::App::padded("Work", shell::kTitleWidth));
  writeCalendarFile(folder, "TEMBROL1.DTE", entries);
  ASSERT_EQ(engine.save(shell::kDirectoryTable, "TEMBROLA.DIR"), 0);
}

// Cells that differ between two captures, "row,column: a | b", the clock row left out.
std::vector<std::string> differences(const PaneImage& a, const PaneImage& b) {
  std::vector<std::string> out;
  for (int row = 1; row <= kScreenRows; ++row) {
    if (row == kClockRow) continue;
    for (int column = 1; column <= kScreenColumns; ++column) {
      const PaneCell& x = a.at(row, column);
      const PaneCell& y = b.at(row, column);
      if (x.character != y.character || x.foreground != y.foreground || x.background != y.background ||
          x.bold != y.bold || x.blink != y.blink || x.reverse != y.reverse)
        out.push_back(std::to_string(row) + "," + std::to_string(column) + ": '" + x.character + "' " +
                      std::to_string(x.foreground) + "/" + std::to_string(x.background) + " | '" + y.character +
                      "' " + std::to_string(y.foreground) + "/" + std::to_string(y.background));
    }
  }
  return out;
}

// Waits until the screen stops changing (the last frame of a burst is painted).
std::string settleScreen(const TmuxSession& session) {
  std::string before = session.capture();
  for (int unchanged = 0; unchanged < 3;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string now = session.capture();
    unchanged = now == before ? unchanged + 1 : 0;
    before = now;
  }
  return before;
}

// A capture without one of its rows (counting from 1).
std::string withoutRow(const std::string& capture, int row) {
  std::string out;
  int current = 1;
  for (char c : capture) {
    if (current != row) out += c;
    if (c == '\n') ++current;
  }
  return out;
}

class FramesInTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    if (programPath().empty()) GTEST_SKIP() << "the program was not built";
  }

  // The program in its own folder, the 500-entry calendar open with the bar on its first entry.
  std::unique_ptr<TmuxSession> openCalendar(const TempFolder& folder,
                                            const std::vector<PlannedEntry>& entries = dailyEntries(kEntries)) {
    prepareFolder(folder.path(), entries);
    auto session = std::make_unique<TmuxSession>(
        TmuxOptions{{programPath()}, folder.path(), {{"ASAN_OPTIONS", "detect_leaks=0"}}});
    EXPECT_TRUE(session->waitForText("1-Work")) << session->capture();
    session->sendKeys({"1"});
    EXPECT_TRUE(session->waitForText("Entry 15")) << session->capture();
    return session;
  }

  static std::string settled(const TmuxSession& session) { return settleScreen(session); }

  TempFolder burstFolder, stepFolder;
};

TEST_F(FramesInTerminal, ABurstOfDownKeysShowsTheScreenReachedKeyByKey) {
  auto burst = openCalendar(burstFolder);
  auto steps = openCalendar(stepFolder);

  // The Down key as the terminal sends it in keypad mode, 100 times in one write, so
  // the program finds the keys already waiting.
  std::string keys;
  for (int n = 0; n < kBurst; ++n) keys += kDownInKeypadMode;
  burst->typeText(keys);
  for (int n = 0; n < kBurst; ++n) {
    const std::string before = steps->capture();
    steps->sendKeys({"Down"});
    ASSERT_TRUE(TmuxSession::waitUntil([&] { return steps->capture() != before; })) << "Down " << n + 1;
  }
  const std::string shown = settled(*burst);
  settled(*steps);

  EXPECT_NE(shown.find("Entry 101 "), std::string::npos) << shown;  // the bar's entry, scrolled into view
  EXPECT_EQ(shown.find("Entry 86 "), std::string::npos) << "scrolled by too little\n" << shown;
  const auto differing = differences(burst->captureImage(), steps->captureImage());
  EXPECT_TRUE(differing.empty()) << ::testing::PrintToString(differing) << "\n" << shown << "\n" << steps->capture();
}

TEST_F(FramesInTerminal, AfterAResizeTheSameScreenComesBack) {
  auto session = openCalendar(burstFolder);
  session->sendKeys(std::vector<std::string>(20, "Down"));
  settled(*session);
  const PaneImage before = session->captureImage();

  session->resize(100, 30);
  settled(*session);
  const PaneImage larger = session->captureImage();
  EXPECT_TRUE(differences(before, larger).empty()) << ::testing::PrintToString(differences(before, larger));
  for (int row = 1; row <= 30; ++row)  // nothing beyond the 80 x 25 page
    EXPECT_EQ(larger.text(row, kScreenColumns + 1, 100), std::string(20, ' ')) << row;

  session->resize(kScreenColumns, kScreenRows);
  settled(*session);
  const auto differing = differences(before, session->captureImage());
  EXPECT_TRUE(differing.empty()) << ::testing::PrintToString(differing) << "\n" << session->capture();
}

// Keys one at a time, each waited for until the screen shows it.
void stepKeys(TmuxSession& session, const std::string& key, int count) {
  for (int n = 0; n < count; ++n) {
    const std::string before = session.capture();
    session.sendKeys({key});
    ASSERT_TRUE(TmuxSession::waitUntil([&] { return session.capture() != before; })) << key << " " << n + 1;
  }
}

// The screen as it stands, then the same screen once every cell was written afresh (a
// resize makes the program repaint the whole terminal): the differing cells.
std::vector<std::string> againstAFreshDraw(TmuxSession& session) {
  const PaneImage shown = session.captureImage();
  session.resize(kScreenColumns + 1, kScreenRows);
  settleScreen(session);
  session.resize(kScreenColumns, kScreenRows);
  settleScreen(session);
  return differences(shown, session.captureImage());
}

TEST_F(FramesInTerminal, AListScrolledByTheTerminalShowsWhatAFreshDrawShows) {
  auto session = openCalendar(burstFolder, unlikeNeighbours(kEntries));
  const std::string atTheStart = settled(*session);

  // Past the page's end (every further Down moves the list up a row).
  stepKeys(*session, "Down", 25);
  const std::string down = settled(*session);
  EXPECT_NE(down.find("Entry 26 "), std::string::npos) << down;
  EXPECT_EQ(down.find("Entry 11 "), std::string::npos) << "not scrolled\n" << down;
  auto differing = againstAFreshDraw(*session);
  EXPECT_TRUE(differing.empty()) << ::testing::PrintToString(differing) << "\n" << down;

  // Back up past the page's top (every further Up moves the list down a row).
  stepKeys(*session, "Up", 15);
  const std::string up = settled(*session);
  EXPECT_NE(up.find("Entry 11 "), std::string::npos) << up;  // scrolled back by a row
  EXPECT_EQ(up.find("Entry 26 "), std::string::npos) << up;
  differing = againstAFreshDraw(*session);
  EXPECT_TRUE(differing.empty()) << ::testing::PrintToString(differing) << "\n" << up;

  // At the top again the list reads as it did when the calendar was opened.
  stepKeys(*session, "Up", 10);
  EXPECT_EQ(withoutRow(settled(*session), kClockRow), withoutRow(atTheStart, kClockRow));
}

}  // namespace
}  // namespace tembrola::testing
