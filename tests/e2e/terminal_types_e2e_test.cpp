// The program on the terminal types people use: each screen, as the program drew it step by
// step, against a full repaint of the same place, in characters and colours; a stop and
// `fg` from an interactive shell, also under a launcher script in the same job; a stop where
// no shell would continue the program; the month view without colours; the
// terminals that cannot show the screens refused before any file is touched.
#include <gtest/gtest.h>

#include <signal.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/e2e_support.h"

namespace tembrola::testing {
namespace {

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
constexpr int kClockRow = 24;
constexpr const char* kTooSmall = "Tembrola needs a terminal of at least 80 x 25";
constexpr const char* kToday = "1991-06-15";
constexpr const char* kHighlightDays = "7";

// ANSI colour numbers as tmux reports them.
constexpr int kAnsiBlack = 0;
constexpr int kAnsiRed = 1;
constexpr int kAnsiWhite = 7;
constexpr int kAnsiBrightWhite = 15;

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string describe(const PaneCell& cell) {
  return "'" + cell.character + "' " + std::to_string(cell.foreground) + "/" + std::to_string(cell.background) +
         (cell.bold ? " bold" : "") + (cell.blink ? " blink" : "") + (cell.reverse ? " reverse" : "") +
         (cell.underline ? " underline" : "");
}

bool isDigit(const std::string& character) {
  return character.size() == 1 && std::isdigit(static_cast<unsigned char>(character[0]));
}

// What a cell shows: a blank that is neither reversed nor underlined shows only its
// background, whatever foreground it was written with.
bool showSame(const PaneCell& a, const PaneCell& b) {
  if (a.character != b.character || a.reverse != b.reverse || a.underline != b.underline ||
      a.background != b.background)
    return false;
  if (a.character == " " && !a.reverse && !a.underline) return true;
  return a.foreground == b.foreground && a.bold == b.bold && a.blink == b.blink;
}

// The cells of the 80 x 25 page that show differently, "row,column: a | b". The clock's
// digits may move on between two captures; their colours still count.
std::vector<std::string> differences(const PaneImage& a, const PaneImage& b) {
  std::vector<std::string> out;
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column) {
      PaneCell x = a.at(row, column);
      PaneCell y = b.at(row, column);
      if (row == kClockRow && isDigit(x.character) && isDigit(y.character)) y.character = x.character;
      if (!showSame(x, y))
        out.push_back(std::to_string(row) + "," + std::to_string(column) + ": " + describe(x) + " | " + describe(y));
    }
  return out;
}

// The cells of the page the program left in the terminal's own background.
std::vector<std::string> withoutBackground(const PaneImage& image) {
  std::vector<std::string> out;
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column)
      if (image.at(row, column).background < 0)
        out.push_back(std::to_string(row) + "," + std::to_string(column) + ": " + describe(image.at(row, column)));
  return out;
}

// Waits until the screen stops changing.
void settle(const TmuxSession& session) {
  std::string before = session.captureWholeImage().text(1, 1, 1) + session.capture();
  for (int unchanged = 0; unchanged < 3;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string now = session.captureWholeImage().text(1, 1, 1) + session.capture();
    unchanged = now == before ? unchanged + 1 : 0;
    before = now;
  }
}

// What a terminal shows of a tmux pane: a second tmux whose pane runs a client attached
// to the first one. Its capture holds every cell as drawn, also those the program erased in
// a colour (bce), which tmux keeps but leaves out of a capture of the pane itself. The
// viewer's terminal has no bce, so its client writes such cells out.
std::unique_ptr<TmuxSession> attachViewer(const TmuxSession& shown) {
  constexpr const char* kSessionName = "tembrola-test";  // TmuxSession's own
  auto viewer = std::make_unique<TmuxSession>(
      TmuxOptions{{"unset TMUX; exec tmux -L " + shown.socket() + " attach -t " + kSessionName}, {}, {}});
  EXPECT_TRUE(TmuxSession::waitUntil([&] { return viewer->capture() == shown.capture(); }))
      << viewer->capture() << "\n" << shown.capture();
  return viewer;
}

// The same place drawn afresh: a terminal too small makes the program blank everything
// for its notice, and the right size again makes it write every cell of the page.
PaneImage freshRepaint(TmuxSession& session, const TmuxSession& view) {
  session.resize(kScreenColumns - 1, kScreenRows);
  EXPECT_TRUE(session.waitForRow(1, kTooSmall)) << session.capture();
  session.resize(kScreenColumns, kScreenRows);
  EXPECT_TRUE(TmuxSession::waitUntil([&] { return !session.rowText(1).starts_with(kTooSmall); }))
      << session.capture();
  settle(session);
  settle(view);
  return view.captureWholeImage();
}

// Entries around today (1991-06-15): two past ones, today's, two inside the highlight
// window (the next seven days) and two later ones.
std::vector<PlannedEntry> entriesAroundToday() {
  return {{1991, 6, 10, 'T', "Past one"},      {1991, 6, 14, 'P', "Past two"},
          {1991, 6, 15, 'T', "Today's entry"}, {1991, 6, 17, 'T', "Coming up one"},
          {1991, 6, 19, 'T', "Coming up two"}, {1991, 8, 1, 'T', "Later one"},
          {1991, 9, 1, 'T', "Later two"}};
}

class TerminalTypes : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    if (programPath().empty()) GTEST_SKIP() << "the program was not built";
    if (!std::filesystem::exists(kFakeClockLibrary)) GTEST_SKIP() << "libfaketime is not installed";
    prepareCalendarFolder(folder.path(), {{'1', "Work"}}, std::vector<std::vector<PlannedEntry>>{entriesAroundToday()});
  }

  static std::map<std::string, std::string> fixedDate() {
    removeStaleFakeClockFiles();
    return {{"LD_PRELOAD", kFakeClockLibrary},
            {"FAKETIME", std::string("@") + kToday + " 10:00:00"},
            {"DONT_FAKE_MONOTONIC", "1"},
            {"ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0"}};
  }

  // The program with TERM set inside the pane's command (tmux sets its own otherwise).
  void start(const std::string& terminal) {
    const std::string command = "TERM=" + terminal + " " + shellQuoted(programPath()) +
                                "; echo \"[exit status $?]\"; exec sleep 600";
    session = std::make_unique<TmuxSession>(TmuxOptions{{command}, folder.path(), fixedDate()});
    ASSERT_TRUE(session->waitForText("Enter Calendar Number or Option:")) << session->capture();
    viewer = attachViewer(*session);
  }

  // The screen as a terminal shows it, once it has stopped changing.
  PaneImage shownImage() {
    settle(*session);
    settle(*viewer);
    return viewer->captureWholeImage();
  }

  // The screen once `text` shows: against a full repaint of it, or (a repaint sets the
  // terminal's pen afresh and would hide a pen gone astray) each cell for its background.
  void checkScreen(const std::string& text, const std::string& what) {
    ASSERT_TRUE(session->waitForText(text)) << what << "\n" << session->capture();
    const PaneImage shown = shownImage();
    if (againstRepaint) {
      const auto differing = differences(shown, freshRepaint(*session, *viewer));
      EXPECT_TRUE(differing.empty()) << what << ": " << ::testing::PrintToString(differing) << "\n"
                                     << session->capture();
    } else if (GetParam() != "vt100") {
      const auto plain = withoutBackground(shown);
      EXPECT_TRUE(plain.empty()) << what << ": " << ::testing::PrintToString(plain) << "\n" << session->capture();
    }
  }

  // The directory's prompt area (rows 17 to 23) as a prompt left it: cleared in white on
  // black, the prompt's own text (from column 1, up to `white` columns) in white.
  void checkPromptArea(const std::string& what, int white) {
    if (GetParam() == "vt100") return;  // no colours to compare
    const PaneImage shown = shownImage();
    std::vector<std::string> wrong;
    for (int row = 17; row <= 23; ++row)
      for (int column = 1; column <= kScreenColumns; ++column) {
        const PaneCell& cell = shown.at(row, column);
        const bool text = row == 17 && column <= white;
        if (cell.background != kAnsiBlack || (text && cell.foreground != kAnsiWhite))
          wrong.push_back(std::to_string(row) + "," + std::to_string(column) + ": " + describe(cell));
      }
    EXPECT_TRUE(wrong.empty()) << what << ": " << ::testing::PrintToString(wrong) << "\n" << session->capture();
  }

  // From the first screen through the directory's prompts, printer setup, the highlight
  // screen, the entries screen and its leave box, to the end.
  void walkTheScreens() {
    start(GetParam());
    checkScreen("Enter Calendar Number or Option:", "the first screen");
    keys({"c"});
    checkScreen("Enter Title:", "the title prompt of C");
    checkPromptArea("the title prompt of C", 0);
    session->typeText("Home");
    keys({"Enter"});
    checkScreen("2-Home", "the directory with the new calendar");
    for (const auto& [key, prompt] : std::vector<std::pair<std::string, std::string>>{
             {"d", "to be Deleled:"}, {"t", "to be Changed:"}, {"m", "Enter SOURCE Calendar Number:"}}) {
      keys({key});
      checkScreen(prompt, "the prompt of " + key);
      checkPromptArea("the prompt of " + key, static_cast<int>(session->rowText(17).find(':')) + 1);
      keys({"Escape"});
      ASSERT_TRUE(session->waitForText("Enter Calendar Number or Option:")) << session->capture();
    }
    keys({"End"});  // one key whatever the terminal sends for it, not Esc ending the program
    checkScreen("Invalid Option", "a message");
    keys({"Enter"});
    ASSERT_TRUE(session->waitForText("Enter Calendar Number or Option:")) << session->capture();
    keys({"p"});
    checkScreen("Enter Option:", "printer setup");
    keys({"Escape"});
    ASSERT_TRUE(session->waitForText("Enter Calendar Number or Option:")) << session->capture();
    keys({"s"});
    checkScreen("Enter Definition:", "the highlight screen");
    session->typeText(kHighlightDays);
    keys({"Enter"});
    ASSERT_TRUE(session->waitForText("Enter Calendar Number or Option:")) << session->capture();
    keys({"1"});
    checkScreen("Today's entry", "the entries screen");
    keys({"End"});  // xterm and tmux send different Ends: the bar moves, nothing else happens
    keys({"Escape"});
    checkScreen("Continue...(y/N)", "the leave box");
    keys({"y"});
    ASSERT_TRUE(session->waitForText("Enter Calendar Number or Option:")) << session->capture();
    keys({"x"});
    EXPECT_TRUE(TmuxSession::waitUntil(
        [&] { return session->captureWithHistory().find("[exit status 0]") != std::string::npos; }))
        << session->captureWithHistory();
  }

  void keys(const std::vector<std::string>& names) { session->sendKeys(names); }

  // The highlight window set to the next days, then the calendar opened.
  void highlightAndOpen() {
    ASSERT_TRUE(session->waitForText("Enter Calendar Number or Option:")) << session->capture();
    keys({"s"});
    ASSERT_TRUE(session->waitForText("Enter Definition:")) << session->capture();
    session->typeText(kHighlightDays);
    keys({"Enter"});
    ASSERT_TRUE(session->waitForText("Enter Calendar Number or Option:")) << session->capture();
    keys({"1"});
    ASSERT_TRUE(session->waitForText("Today's entry")) << session->capture();
  }

  TempFolder folder;
  std::unique_ptr<TmuxSession> session;
  std::unique_ptr<TmuxSession> viewer;
  bool againstRepaint = false;
};

TEST_P(TerminalTypes, EveryScreenShowsWhatAFullRepaintShows) {
  againstRepaint = true;
  walkTheScreens();
}

TEST_P(TerminalTypes, EveryCellCarriesItsOwnBackground) {
  if (GetParam() == "vt100") GTEST_SKIP() << "a terminal without colours shows no backgrounds";
  walkTheScreens();
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalTypes,
                         ::testing::Values("tmux-256color", "xterm-256color", "rxvt-unicode-256color", "xterm",
                                           "screen", "vt100"),
                         [](const auto& info) {
                           std::string name;
                           for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

using EightColours = TerminalTypes;

TEST_P(EightColours, BrightColoursAreBoldAndTheirBaseColour) {
  start(GetParam());
  ASSERT_TRUE(session->waitForText("Enter Calendar Number or Option:")) << session->capture();
  keys({"1"});
  ASSERT_TRUE(session->waitForText("Today's entry")) << session->capture();
  settle(*session);
  const PaneImage image = session->captureWholeImage();
  // The calendar's title bar: bright white on red.
  int row = 0;
  for (int r = 1; r <= kScreenRows && row == 0; ++r)
    if (image.text(r, 1, kScreenColumns).find("Work") != std::string::npos) row = r;
  ASSERT_GT(row, 0) << session->capture();
  const int column = static_cast<int>(image.text(row, 1, kScreenColumns).find("Work")) + 1;
  const PaneCell& title = image.at(row, column);
  EXPECT_EQ(title.foreground, kAnsiWhite) << describe(title);
  EXPECT_TRUE(title.bold) << describe(title);
  EXPECT_EQ(title.background, kAnsiRed) << describe(title);
}

INSTANTIATE_TEST_SUITE_P(Terminals, EightColours, ::testing::Values("xterm", "linux"));

using WithoutColours = TerminalTypes;

TEST_P(WithoutColours, PastTodayAndHighlightedEntriesStayApart) {
  start(GetParam());
  highlightAndOpen();
  settle(*session);
  const PaneImage image = session->captureWholeImage();
  const auto lookOf = [&](const std::string& text) {
    for (int r = 1; r <= kScreenRows; ++r) {
      const auto at = image.text(r, 1, kScreenColumns).find(text);
      if (at == std::string::npos) continue;
      const PaneCell& cell = image.at(r, static_cast<int>(at) + 1);
      return std::vector<bool>{cell.reverse, cell.bold, cell.blink, cell.underline};
    }
    ADD_FAILURE() << "no " << text << "\n" << session->capture();
    return std::vector<bool>{};
  };
  const auto past = lookOf("Past one");
  const auto today = lookOf("Today's entry");
  const auto comingUp = lookOf("Coming up one");
  const auto later = lookOf("Later one");
  EXPECT_EQ(past, lookOf("Past two"));
  EXPECT_EQ(comingUp, lookOf("Coming up two"));
  EXPECT_NE(past, today);
  EXPECT_NE(past, comingUp);
  EXPECT_NE(past, later);
  EXPECT_NE(today, comingUp);
  EXPECT_NE(today, later);
  EXPECT_NE(comingUp, later);
}

TEST_P(WithoutColours, MonthViewDaysWithEntriesLookApartFromDaysWithout) {
  start(GetParam());
  highlightAndOpen();
  keys({"F2"});
  ASSERT_TRUE(session->waitForText("June, 1991")) << session->capture();
  settle(*session);
  const PaneImage image = session->captureWholeImage();
  const auto look = [](const PaneCell& cell) {
    return std::vector<bool>{cell.reverse, cell.bold, cell.blink, cell.underline};
  };
  // The month view's box: rows 11 to 22, columns 40 to 76; a day is " ## " after a blank.
  const auto lookOfDay = [&](int day) {
    std::string number = std::to_string(day);
    if (number.size() < 2) number.insert(0, 1, ' ');
    for (int r = 11; r <= 22; ++r) {
      const auto at = image.text(r, 41, 76).find(" " + number + " ");
      if (at != std::string::npos) return look(image.at(r, 41 + static_cast<int>(at) + 2));
    }
    ADD_FAILURE() << "no day " << day << "\n" << session->capture();
    return std::vector<bool>{};
  };
  const auto withEntries = lookOfDay(10);  // entries on the 10th, 14th, 17th and 19th
  const auto without = lookOfDay(11);
  EXPECT_NE(withEntries, without);
  for (int day : {14, 17, 19}) EXPECT_EQ(lookOfDay(day), withEntries) << day;
  for (int day : {1, 12, 13, 20, 30}) EXPECT_EQ(lookOfDay(day), without) << day;
  EXPECT_NE(lookOfDay(15), without) << "today";
  // The title bar (bright white on red) keeps its look.
  const auto title = image.text(2, 1, kScreenColumns).find("Work");
  ASSERT_NE(title, std::string::npos) << session->capture();
  const PaneCell& titleCell = image.at(2, static_cast<int>(title) + 1);
  EXPECT_TRUE(titleCell.reverse && titleCell.bold && !titleCell.underline) << describe(titleCell);
}

INSTANTIATE_TEST_SUITE_P(Terminals, WithoutColours, ::testing::Values("vt100"));

// ---------------------------------------------------------------------------------------
// Alt as an Esc prefix (VTE, rxvt, xterm with metaSendsEscape): Esc and the letter in one
// write. In a field Alt + the letter (Alt+D the date, any other the bell); elsewhere Esc and
// then the letter. A terminal's unasked answer is no keys; a decomposed accent is one letter.

using AltAsEscPrefix = TerminalTypes;

TEST_P(AltAsEscPrefix, AltLettersCountInFieldsOnlyAndAnswersAndAccentsAreNoStrayKeys) {
  start(GetParam());
  viewer.reset();  // a client watching the window would take its bells
  // An unasked colour report at the directory prompt: no "Invalid Option", no bell.
  session->sendBytes("\033]11;rgb:ffff/ffff/dddd\033\\");
  session->sendBytes("\033]10;rgb:0000/0000/0000\a");
  settle(*session);
  EXPECT_EQ(session->capture().find("Invalid Option"), std::string::npos) << session->capture();
  keys({"1"});
  ASSERT_TRUE(session->waitForText("Today's entry")) << session->capture();
  EXPECT_EQ(session->query("#{window_bell_flag}"), "0");

  keys({"a"});
  session->typeText("06/20");
  session->typeText("t");
  session->paste("Cafe\xcc\x81 ");  // e and a combining acute
  ASSERT_TRUE(session->waitForText("Café")) << session->capture();
  session->sendBytes("\033c");  // Alt+C: the bell, the form stays
  ASSERT_TRUE(session->waitForQuery("#{window_bell_flag}", "1")) << session->capture();
  session->sendBytes("\033d");  // Alt+D: today's date
  ASSERT_TRUE(session->waitForText("Café 06/15/91")) << session->capture();
  EXPECT_EQ(session->capture().find("CLEAN (y/N)"), std::string::npos) << session->capture();
  keys({"Enter"});
  ASSERT_TRUE(session->waitForText("Entries: 8")) << session->capture();

  // On the list Esc and y together are Esc and then y: the calendar is left.
  session->sendBytes("\033y");
  ASSERT_TRUE(session->waitForText("Enter Calendar Number or Option:")) << session->capture();
  keys({"x"});
  ASSERT_TRUE(TmuxSession::waitUntil(
      [&] { return session->captureWithHistory().find("[exit status 0]") != std::string::npos; }))
      << session->captureWithHistory();
}

INSTANTIATE_TEST_SUITE_P(Terminals, AltAsEscPrefix, ::testing::Values("xterm-256color", "rxvt-unicode-256color"),
                         [](const auto& info) {
                           return info.param == "xterm-256color" ? std::string("Xterm256") : "Rxvt256";
                         });

// ---------------------------------------------------------------------------------------
// Stops.

std::vector<int> childrenOf(int pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<int> children;
  for (int child; file >> child;) children.push_back(child);
  return children;
}

// The process state letter of /proc/PID/stat ('T' stopped, 'S' asleep...).
char processState(int pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

// A launcher that starts the program without exec and waits for it: a wrapper script, or
// faketime, which forks the program and stays.
struct Launcher {
  std::string name;
  bool fakeClock;  // faketime sets the clock itself: the session gets no preloaded clock
};

class Stops : public TerminalTypes {
 protected:
  // An interactive shell with job control, and in it the launcher of the program.
  void launchUnder(const Launcher& launcher) {
    std::map<std::string, std::string> environment = fixedDate();
    std::string command;
    if (launcher.fakeClock) {
      environment.erase("LD_PRELOAD");
      environment.erase("FAKETIME");
      command = std::string("faketime '") + kToday + " 10:00:00' " + shellQuoted(programPath());
    } else {
      std::ofstream script(folder.path() / "launch.sh");
      script << "#!/bin/sh\n" << shellQuoted(programPath()) << "\n";
      command = "sh ./launch.sh";
    }
    session = std::make_unique<TmuxSession>(TmuxOptions{
        {"TERM=" + GetParam() + " PS1='$ ' exec bash --norc --noprofile -i"}, folder.path(), environment});
    ASSERT_TRUE(session->waitForText("$")) << session->capture();
    session->typeText(command);
    keys({"Enter"});
  }
  void stopUnderALauncher(const Launcher& launcher, bool toTheWholeJob);
};

void Stops::stopUnderALauncher(const Launcher& launcher, bool toTheWholeJob) {
  launchUnder(launcher);
  if (HasFatalFailure()) return;
  TmuxSession& session = *this->session;
  ASSERT_TRUE(session.waitForText("Enter Calendar Number or Option:")) << session.capture();
  keys({"1"});
  ASSERT_TRUE(session.waitForText("Today's entry")) << session.capture();
  keys({"Down", "Down"});
  viewer = attachViewer(session);
  const PaneImage before = shownImage();

  std::vector<int> launched, program;
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return !(launched = childrenOf(session.panePid())).empty(); }));
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return !(program = childrenOf(launched.front())).empty(); }));
  const pid_t job = ::getpgid(launched.front());
  ASSERT_EQ(::getpgid(program.front()), job) << "the launcher and the program are one job";

  // To the job: what Ctrl+Z does where the keyboard makes signals; the shell learns of the
  // launcher's stop at once and may prompt before the program has given the terminal back,
  // so its line about the stop is not looked for. To the program alone: it stops its job.
  ASSERT_EQ(::kill(toTheWholeJob ? -job : program.front(), SIGTSTP), 0);
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return processState(program.front()) == 'T'; })) << session.capture();
  EXPECT_TRUE(TmuxSession::waitUntil([&] { return processState(launched.front()) == 'T'; }))
      << "the launcher stops with it";
  EXPECT_TRUE(session.waitForQuery("#{alternate_on}", "0")) << "the shell's screen while stopped";
  EXPECT_EQ(session.query("#{cursor_flag}"), "1");

  // Continued in the background, the program stops again and leaves the terminal alone.
  session.typeText("bg");
  keys({"Enter"});
  ASSERT_TRUE(session.waitForText(" &")) << session.capture();
  EXPECT_TRUE(TmuxSession::waitUntil([&] { return processState(program.front()) == 'T'; }));
  EXPECT_EQ(session.query("#{alternate_on}"), "0");

  session.typeText("echo \"MODES: $(stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e echo -e isig -e icrnl | sort | tr '\\n' ' ')\"; fg");
  keys({"Enter"});
  ASSERT_TRUE(session.waitForQuery("#{alternate_on}", "1")) << session.capture();
  ASSERT_TRUE(session.waitForText("Today's entry")) << session.capture();
  EXPECT_NE(processState(launched.front()), 'T') << "fg continued the launcher too";
  const PaneImage after = shownImage();
  auto differing = differences(before, after);
  EXPECT_TRUE(differing.empty()) << "after fg: " << ::testing::PrintToString(differing) << "\n" << session.capture();
  differing = differences(after, freshRepaint(session, *viewer));
  EXPECT_TRUE(differing.empty()) << ::testing::PrintToString(differing);

  // The keyboard is the program's again: keys act at once, no Enter needed, nothing echoed.
  keys({"Escape"});
  ASSERT_TRUE(session.waitForText("Continue...(y/N)")) << session.capture();
  keys({"y"});
  ASSERT_TRUE(session.waitForText("Enter Calendar Number or Option:")) << session.capture();
  keys({"x"});
  ASSERT_TRUE(session.waitForQuery("#{alternate_on}", "0")) << session.capture();
  session.typeText("echo \"[launcher status $?]\"");
  keys({"Enter"});
  ASSERT_TRUE(TmuxSession::waitUntil(
      [&] { return session.captureWithHistory().find("\n[launcher status 0]") != std::string::npos; }))
      << session.captureWithHistory();
  const std::string history = session.captureWithHistory();
  EXPECT_NE(history.find("\nMODES: echo icanon icrnl isig"), std::string::npos) << history;
  EXPECT_EQ(history.find("^[["), std::string::npos) << "no key echoed by a cooked terminal\n" << history;
  viewer.reset();
  this->session.reset();
}

TEST_P(Stops, AfterAStopAndFgFromAShellTheWholeScreenComesBack) {
  // An interactive shell with job control, as a user has one.
  session = std::make_unique<TmuxSession>(TmuxOptions{
      {"TERM=" + GetParam() + " PS1='$ ' exec bash --norc --noprofile -i"}, folder.path(), fixedDate()});
  ASSERT_TRUE(session->waitForText("$")) << session->capture();
  session->typeText(shellQuoted(programPath()));
  keys({"Enter"});
  ASSERT_TRUE(session->waitForText("Enter Calendar Number or Option:")) << session->capture();
  keys({"1"});
  ASSERT_TRUE(session->waitForText("Today's entry")) << session->capture();
  keys({"Down", "Down"});
  viewer = attachViewer(*session);
  const PaneImage before = shownImage();

  std::vector<int> program;
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return !(program = childrenOf(session->panePid())).empty(); }));
  ASSERT_EQ(::kill(program.front(), SIGTSTP), 0);
  ASSERT_TRUE(session->waitForText("Stopped")) << session->capture();
  EXPECT_EQ(session->query("#{alternate_on}"), "0") << "the shell's screen while stopped";
  EXPECT_EQ(session->query("#{cursor_flag}"), "1");
  EXPECT_EQ(processState(program.front()), 'T');
  session->typeText("echo \"MODES: $(stty -a | tr ' ;' '\\n\\n' | grep -x -e icanon -e echo -e isig -e icrnl | sort | tr '\\n' ' ')\"; fg");
  keys({"Enter"});
  ASSERT_TRUE(session->waitForQuery("#{alternate_on}", "1")) << session->capture();
  ASSERT_TRUE(session->waitForText("Today's entry")) << session->capture();
  const PaneImage after = shownImage();
  auto differing = differences(before, after);
  EXPECT_TRUE(differing.empty()) << "after fg: " << ::testing::PrintToString(differing) << "\n" << session->capture();
  differing = differences(after, freshRepaint(*session, *viewer));
  EXPECT_TRUE(differing.empty()) << ::testing::PrintToString(differing);

  // The keyboard is the program's again, and the shell had its modes while it was stopped.
  keys({"Escape"});
  ASSERT_TRUE(session->waitForText("Continue...(y/N)")) << session->capture();
  keys({"y"});
  ASSERT_TRUE(session->waitForText("Enter Calendar Number or Option:")) << session->capture();
  keys({"x"});
  ASSERT_TRUE(session->waitForQuery("#{alternate_on}", "0")) << session->capture();
  const std::string history = session->captureWithHistory();
  EXPECT_NE(history.find("\nMODES: echo icanon icrnl isig"), std::string::npos) << history;
}

TEST_P(Stops, UnderALauncherAStopToTheProgramOrItsJobStopsBothAndFgBringsTheWholeScreenBack) {
  for (const Launcher& launcher : {Launcher{"script", false}, Launcher{"faketime", true}})
    for (const bool toTheWholeJob : {true, false}) {
      SCOPED_TRACE(launcher.name + (toTheWholeJob ? ", SIGTSTP to the job" : ", SIGTSTP to the program alone"));
      stopUnderALauncher(launcher, toTheWholeJob);
      if (HasFatalFailure()) return;
    }
}

TEST_P(Stops, WithoutJobControlAStopLeavesTheScreenAsItIs) {
  // sh -c: no job control, nobody would continue a stopped program.
  start(GetParam());
  ASSERT_TRUE(session->waitForText("Enter Calendar Number or Option:")) << session->capture();
  keys({"1"});
  ASSERT_TRUE(session->waitForText("Today's entry")) << session->capture();
  const PaneImage before = shownImage();
  std::vector<int> program;
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return !(program = childrenOf(session->panePid())).empty(); }));
  ASSERT_EQ(::kill(program.front(), SIGTSTP), 0);
  // A key after the stop request: the program answers it, so the request was seen.
  keys({"Escape"});
  ASSERT_TRUE(session->waitForText("Continue...(y/N)")) << session->capture();
  EXPECT_EQ(session->query("#{alternate_on}"), "1");
  EXPECT_NE(processState(program.front()), 'T');
  keys({"n"});
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return session->capture().find("Continue...(y/N)") == std::string::npos; }));
  const auto differing = differences(before, shownImage());
  EXPECT_TRUE(differing.empty()) << ::testing::PrintToString(differing) << "\n" << session->capture();
}

INSTANTIATE_TEST_SUITE_P(Terminals, Stops, ::testing::Values("xterm-256color", "screen"),
                         [](const auto& info) { return info.param == "screen" ? std::string("Screen") : "Xterm256"; });

// ---------------------------------------------------------------------------------------
// Terminals that cannot show the screens.

struct Refusal {
  std::string name;
  std::string setting;  // the shell words that set TERM
  std::string message;  // a part of the one line on standard error
};

class RefusedTerminals : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedTerminals, AreRefusedWithOneLineAndStatusOneBeforeAnyFile) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  if (programPath().empty()) GTEST_SKIP() << "the program was not built";
  TempFolder folder;
  const Refusal& refusal = GetParam();
  TmuxSession session(TmuxOptions{{refusal.setting + " " + shellQuoted(programPath()) +
                                   " 2>errors.txt; echo \"[exit status $?]\"; exec sleep 600"},
                                  folder.path(), {}});
  ASSERT_TRUE(session.waitForText("[exit status 1]")) << session.capture();
  std::ifstream file(folder.path() / "errors.txt");
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
  EXPECT_TRUE(lines[0].starts_with("tembrola: ")) << lines[0];
  EXPECT_NE(lines[0].find(refusal.message), std::string::npos) << lines[0];
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"errors.txt"}) << "nothing touched";
}

INSTANTIATE_TEST_SUITE_P(Terminals, RefusedTerminals,
                         ::testing::Values(Refusal{"Dumb", "TERM=dumb", "dumb"},
                                           Refusal{"Unset", "unset TERM;", "TERM is not set"},
                                           Refusal{"Unknown", "TERM=no-such-terminal", "no-such-terminal"},
                                           Refusal{"Empty", "TERM=", "TERM is not set"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tembrola::testing
