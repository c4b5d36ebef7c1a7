// The terminal backend in a real terminal: the key test program runs in tmux, keys are sent
// by their tmux names and the screen is read back with its colours.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "support/tmux_session.h"

namespace tembrola::testing {
namespace {

// The key test program's rows (tests/support/keytest_main.cpp).
constexpr int kTitleRow = 1;
// Layout of the key test program. kBoxTop is the top edge of a 20-column box, and the box's next
// two rows are checked as well.
constexpr int kBoxTop = 3;
constexpr int kColourRow = 7;
constexpr int kBlinkRow = 8;
constexpr int kGlyphRow = 9;
constexpr int kKeyRow = 12;
// The program shows "COUNT n" after its n-th key. Tests wait for this row before reading kKeyRow,
// so they never read a key that is still in transit.
constexpr int kCountRow = 13;
constexpr int kCharacterRow = 14;
constexpr const char* kTitle = "Tembrola key test";

// ANSI colour numbers as tmux reports them.
constexpr int kAnsiRed = 1;
constexpr int kAnsiYellow = 3;
constexpr int kAnsiBlue = 4;
constexpr int kAnsiWhite = 7;
// The bright colours follow the eight basic ones, so 11 is bright yellow: 8 + 3.
constexpr int kAnsiBrightYellow = 11;

// Sanitizer builds: curses keeps memory until exit, and crash signals must reach the
// program's own handlers rather than the sanitizer's report.
const std::map<std::string, std::string> kProgramEnvironment = {
    {"ASAN_OPTIONS", "detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0"}};

// TEMBROLA_KEYTEST_BIN, or the program built beside the test program.
std::string keytestPath() {
  // A non-empty environment value takes priority. Otherwise /proc/self/exe, a Linux path, resolves
  // to the running test binary, and its folder is searched for tembrola_keytest. An empty result
  // makes SetUp fail.
  if (const char* path = std::getenv("TEMBROLA_KEYTEST_BIN"); path && *path) return path;
  std::error_code error;
  const auto beside = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "tembrola_keytest";
  return !error && std::filesystem::exists(beside) ? beside.string() : "";
}

std::string shellQuoted(const std::string& text) {
  std::string out = "'";
  // Each single quote becomes '\'' (close the quote, an escaped quote, open it again). For
  // example, it's becomes 'it'\''s'. This matters because the path is put into a shell command
  // line.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without tmux the test is skipped, but a missing program is a failure.
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_FALSE(keytestPath().empty()) << "no key test program: set TEMBROLA_KEYTEST_BIN";
  }

  // The key test program in a terminal of the given type, ready for keys.
  std::unique_ptr<TmuxSession> startKeytest(const std::string& terminal = "tmux-256color") {
    return start({keytestPath()}, terminal);
  }

  std::unique_ptr<TmuxSession> start(std::vector<std::string> command, const std::string& terminal) {
    TmuxOptions options;
    options.command = std::move(command);
    options.environment = kProgramEnvironment;
    options.terminal = terminal;
    auto session = std::make_unique<TmuxSession>(options);
    // Waiting for the title means keys are sent only once the program has drawn its screen. This
    // is an EXPECT rather than an ASSERT, so the session is still returned and the pane's capture
    // gets printed.
    EXPECT_TRUE(session->waitForRow(kTitleRow, kTitle)) << session->capture();
    return session;
  }
};

// ---------------------------------------------------------------------------------------
// Keys.

struct KeyCase {
  std::string sent;      // a tmux key name, or text typed as it is
  bool typed;            // true: sent with send-keys -l
  std::string shown;     // what the program reports
};

KeyCase key(std::string name, std::string shown) { return {std::move(name), false, std::move(shown)}; }
KeyCase typed(std::string text, std::string shown) { return {std::move(text), true, std::move(shown)}; }

// "KEY 0+n" is what the program shows for a key that arrives as a scan code, and "KEY n" is what
// it shows for a character. Typed letters outside ASCII come in as their code page 437 numbers.
// The order matters: the second Up comes right after a lone Escape.
const std::vector<KeyCase> kKeyTable = {
    key("F1", "KEY 0+59"),      key("F2", "KEY 0+60"),     key("F3", "KEY 0+61"),
    key("F4", "KEY 0+62"),      key("F5", "KEY 0+63"),     key("F6", "KEY 0+64"),
    key("F7", "KEY 0+65"),      key("F8", "KEY 0+66"),     key("F9", "KEY 0+67"),
    key("F10", "KEY 0+68"),     key("Home", "KEY 0+71"),   key("Up", "KEY 0+72"),
    key("PPage", "KEY 0+73"),   key("Left", "KEY 0+75"),   key("Right", "KEY 0+77"),
    key("End", "KEY 0+79"),     key("Down", "KEY 0+80"),   key("NPage", "KEY 0+81"),
    key("IC", "KEY 0+82"),      key("DC", "KEY 0+83"),     key("BTab", "KEY 0+15"),
    key("C-Home", "KEY 0+119"), key("C-End", "KEY 0+117"),
    key("M-Left", "KEY 0+155"), key("M-Up", "KEY 0+152"),
    key("Enter", "KEY 13"),     key("BSpace", "KEY 8"),    key("C-h", "KEY 8"),
    key("Tab", "KEY 9"),        key("C-j", "KEY 10"),      key("Escape", "KEY 27"),
    key("Up", "KEY 0+72"),  // right after a lone Esc: not taken as Alt
    // The keyboard is raw: keys that once made signals or stopped the output are keys.
    key("C-c", "KEY 3"),        key("C-\\", "KEY 28"),    key("C-z", "KEY 26"),
    key("C-s", "KEY 19"),       key("C-q", "KEY 17"),
    typed("a", "KEY 97"),       typed("Z", "KEY 90"),      typed(" ", "KEY 32"),
    typed("é", "KEY 130"),      typed("ü", "KEY 129"),     typed("£", "KEY 156"),
    typed("½", "KEY 171"),
};

class TerminalKeys : public TerminalTest, public ::testing::WithParamInterface<std::string> {};

// The count must go up by exactly one for each entry. This proves that no key was split into
// several keys or merged with the next one.
TEST_P(TerminalKeys, EveryKeyArrivesAsACharacterOrAScanCode) {
  auto session = startKeytest(GetParam());
  int count = 0;
  for (const KeyCase& c : kKeyTable) {
    if (c.typed) {
      session->typeText(c.sent);
    } else {
      session->sendKeys({c.sent});
    }
    const std::string counted = "COUNT " + std::to_string(++count);
    ASSERT_TRUE(session->waitForRow(kCountRow, counted)) << c.sent << "\n" << session->capture();
    EXPECT_EQ(session->rowText(kCountRow), counted) << c.sent;
    EXPECT_EQ(session->rowText(kKeyRow), c.shown) << "sent " << c.sent;
  }
}

TEST_P(TerminalKeys, TypedTextShowsAsItsCodePage437Character) {
  auto session = startKeytest(GetParam());
  session->typeText("é");
  ASSERT_TRUE(session->waitForRow(kCountRow, "COUNT 1")) << session->capture();
  // The character row shows the key mapped back from code page 437, so é comes back as é.
  EXPECT_EQ(session->rowText(kCharacterRow), "CHAR é");
}

// The shell prints EXIT= only once the program has ended, and exec sleep keeps the pane open after
// that. Five control keys and then "a" must give COUNT 6, with the title still shown and no EXIT=
// anywhere.
TEST_F(TerminalTest, TheControlKeysThatOnceMadeSignalsLeaveTheProgramRunning) {
  // Run by a shell that would report the program's end.
  auto session = start({shellQuoted(keytestPath()) + "; echo EXIT=$?; exec sleep 600"}, "tmux-256color");
  session->sendKeys({"C-c", "C-\\", "C-z", "C-s", "C-q"});
  session->typeText("a");
  ASSERT_TRUE(session->waitForRow(kCountRow, "COUNT 6")) << session->capture();
  EXPECT_EQ(session->rowText(kKeyRow), "KEY 97");
  EXPECT_EQ(session->rowText(kTitleRow), kTitle);
  EXPECT_EQ(session->capture().find("EXIT="), std::string::npos) << session->capture();
}

TEST_F(TerminalTest, EscAndALetterInOneReadAreEscAndTheLetterAwayFromAField) {
  auto session = startKeytest();
  // Away from a field, the Esc and 'y' that tmux sends together count as two keys. The key row
  // shows only the later one, 'y' (121).
  session->sendKeys({"M-y"});  // tmux sends Esc and the letter at once
  ASSERT_TRUE(session->waitForRow(kCountRow, "COUNT 2")) << session->capture();
  EXPECT_EQ(session->rowText(kKeyRow), "KEY 121");
  session->sendKeys({"M-d"});  // Alt+D too
  ASSERT_TRUE(session->waitForRow(kCountRow, "COUNT 4")) << session->capture();
  EXPECT_EQ(session->rowText(kKeyRow), "KEY 100");
}

// With --typing, an Esc and a letter read together are one Alt key, whichever TERM the program is
// given. M-d and M-D give the same code, and M-1 is an unknown key (0+255). Escape and c are sent
// in separate calls, so they stay two plain keys.
TEST_F(TerminalTest, EscAndALetterInOneReadAreAltAndTheLetterWhileTyping) {
  for (const std::string terminal : {"tmux-256color", "xterm-256color", "rxvt-unicode-256color"}) {
    SCOPED_TRACE(terminal);
    auto session = start({"TERM=" + terminal + " exec " + shellQuoted(keytestPath()) + " --typing"}, "tmux-256color");
    int count = 0;
    for (const KeyCase& c : {key("M-d", "KEY 0+32"), key("M-D", "KEY 0+32"), key("M-c", "KEY 0+46"),
                             key("M-y", "KEY 0+21"), key("M-1", "KEY 0+255"), key("Escape", "KEY 27"),
                             key("c", "KEY 99"), key("M-Left", "KEY 0+155")}) {
      session->sendKeys({c.sent});
      const std::string counted = "COUNT " + std::to_string(++count);
      ASSERT_TRUE(session->waitForRow(kCountRow, counted)) << c.sent << "\n" << session->capture();
      EXPECT_EQ(session->rowText(kCountRow), counted) << c.sent << ": one key";
      EXPECT_EQ(session->rowText(kKeyRow), c.shown) << "sent " << c.sent;
    }
  }
}

// Each sequence is sent in two parts, 150 ms apart. It must still come out as one key, and the 'z'
// sent after it must count as a separate key, proving no byte of the sequence was left over.
// Counts go up by two per row.
TEST_F(TerminalTest, ASequenceCutAcrossSlowReadsIsStillOneKey) {
  auto session = startKeytest();
  int count = 0;
  for (const auto& [first, rest, shown] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"\033[1", ";5H", "KEY 0+119"}, {"\033\033", "[D", "KEY 0+155"}, {"\033O", "P", "KEY 0+59"}}) {
    session->typeText(first);  // (not ending in ';', which tmux takes as the end of a command)
    std::this_thread::sleep_for(std::chrono::milliseconds(150));  // as over a slow line
    session->typeText(rest);
    ASSERT_TRUE(session->waitForRow(kCountRow, "COUNT " + std::to_string(++count))) << session->capture();
    EXPECT_EQ(session->rowText(kKeyRow), shown);
    session->typeText("z");
    ASSERT_TRUE(session->waitForRow(kCountRow, "COUNT " + std::to_string(++count))) << session->capture();
    EXPECT_EQ(session->rowText(kKeyRow), "KEY 122") << shown << ": one key, then z";
  }
}

TEST_F(TerminalTest, APasteArrivesAsOneKey) {
  auto session = startKeytest();
  // A paste with a line break comes through as the single key 0+254, and the 'z' typed after it is
  // the second key.
  session->paste("Book flights\nCyprus trip");
  ASSERT_TRUE(session->waitForRow(kCountRow, "COUNT 1")) << session->capture();
  EXPECT_EQ(session->rowText(kKeyRow), "KEY 0+254");
  session->typeText("z");
  ASSERT_TRUE(session->waitForRow(kCountRow, "COUNT 2")) << session->capture();
  EXPECT_EQ(session->rowText(kKeyRow), "KEY 122");
}

// Test names may hold only letters, digits and underscores, so each TERM value is given a fixed
// name.
INSTANTIATE_TEST_SUITE_P(Terminals, TerminalKeys, ::testing::Values("tmux-256color", "screen"),
                         [](const auto& info) { return info.param == "screen" ? std::string("Screen") : "Tmux256"; });

// Escape sequences typed as bytes, whatever TERM the description names: the usual variants
// of each key are one key, and a sequence that names no PC key is one unknown key.
const std::vector<KeyCase> kSequenceTable = {
    typed("\033[1~", "KEY 0+71"),   typed("\033[4~", "KEY 0+79"),  typed("\033[7~", "KEY 0+71"),
    typed("\033[8~", "KEY 0+79"),   typed("\033[H", "KEY 0+71"),   typed("\033[F", "KEY 0+79"),
    typed("\033OH", "KEY 0+71"),    typed("\033OF", "KEY 0+79"),   typed("\033[2~", "KEY 0+82"),
    typed("\033[3~", "KEY 0+83"),   typed("\033[5~", "KEY 0+73"),  typed("\033[6~", "KEY 0+81"),
    typed("\033[A", "KEY 0+72"),    typed("\033OB", "KEY 0+80"),   typed("\033[D", "KEY 0+75"),
    typed("\033OC", "KEY 0+77"),    typed("\033[11~", "KEY 0+59"), typed("\033OQ", "KEY 0+60"),
    typed("\033[[C", "KEY 0+61"),   typed("\033[14~", "KEY 0+62"), typed("\033[Z", "KEY 0+15"),
    typed("\033[1;5H", "KEY 0+119"), typed("\033[1;5F", "KEY 0+117"), typed("\033[7^", "KEY 0+119"),
    typed("\033[8^", "KEY 0+117"),  typed("\033[99~", "KEY 0+255"), typed("\033[1;6H", "KEY 0+255"),
    key("Escape", "KEY 27"),         typed("z", "KEY 122"),
    // A terminal's answer string is no key: only the z after it counts.
    typed("\033]11;rgb:ffff/ffff/dddd\033\\z", "KEY 122"),
    // Alt + a cursor or function key as rxvt-unicode and PuTTY send it; an X10 mouse report.
    typed("\033\033[D", "KEY 0+155"), typed("\033\033OP", "KEY 0+104"), typed("\033\033[5~", "KEY 0+153"),
    typed("\033\033[1;5D", "KEY 0+255"), typed("\033[M !!", "KEY 0+255"), typed("y", "KEY 121"),
};

class TerminalSequences : public TerminalTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(TerminalSequences, EveryUsualSequenceIsOneKeyWhateverTermSays) {
  // TERM set inside the pane's command: tmux puts its own in place of one given to it.
  auto session = start({"TERM=" + GetParam() + " exec " + shellQuoted(keytestPath())}, "tmux-256color");
  int count = 0;
  for (const KeyCase& c : kSequenceTable) {
    if (c.typed) {
      session->typeText(c.sent);
    } else {
      session->sendKeys({c.sent});
    }
    const std::string counted = "COUNT " + std::to_string(++count);
    ASSERT_TRUE(session->waitForRow(kCountRow, counted)) << "after " << c.shown << "\n" << session->capture();
    EXPECT_EQ(session->rowText(kCountRow), counted) << "one key, not several";
    EXPECT_EQ(session->rowText(kKeyRow), c.shown);
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalSequences,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen", "linux", "vt100"),
                         [](const auto& info) {
                           std::string name;
                           // Any character other than a letter or digit becomes '_'. For example,
                           // "xterm-256color" gives "xterm_256color".
                           for (char c : info.param) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST_F(TerminalTest, ACharacterWithoutACodePage437FormIsRefusedWithTheBell) {
  auto session = startKeytest();
  // The bell flag must be clear at the start, so a bell seen afterwards can only come from the €.
  ASSERT_EQ(session->query("#{window_bell_flag}"), "0");
  session->typeText("€");
  session->typeText("z");
  ASSERT_TRUE(session->waitForRow(kCountRow, "COUNT 1")) << session->capture();
  // The 'z' is the first and only key counted, so the € made no key at all.
  EXPECT_EQ(session->rowText(kKeyRow), "KEY 122");
  EXPECT_TRUE(session->waitForQuery("#{window_bell_flag}", "1"));
}

// ---------------------------------------------------------------------------------------
// What the screen shows.

struct ColourCase {
  std::string terminal;
  // The eight-colour "screen" gets bright yellow as basic yellow (3) plus bold, while the
  // 256-colour terminal gets colour 11 and no bold.
  int yellowForeground;  // how bright yellow arrives
  bool yellowBold;
  friend void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.terminal; }
};

class TerminalColours : public TerminalTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(TerminalColours, LineDrawingColoursAndBlinkAppear) {
  const ColourCase& c = GetParam();
  auto session = startKeytest(c.terminal);
  const PaneImage image = session->captureImage();

  EXPECT_EQ(image.text(kBoxTop, 1, 20), "┌──────────────────┐");
  EXPECT_EQ(image.text(kBoxTop + 1, 1, 20), "│ Box              │");
  EXPECT_EQ(image.text(kBoxTop + 2, 1, 20), "└──────────────────┘");
  EXPECT_EQ(image.text(kGlyphRow, 1, 10), "↑↓→←░▒▓█•■");
  // The bottom-right cell, (25, 80), can be written without scrolling the terminal's screen.
  EXPECT_EQ(image.text(25, 80, 80), "┘") << "the bottom right cell";

  EXPECT_EQ(image.text(kColourRow, 1, 14), "Yellow on blue");
  for (int column = 1; column <= 14; ++column) {
    const PaneCell& cell = image.at(kColourRow, column);
    EXPECT_EQ(cell.foreground, c.yellowForeground) << column;
    EXPECT_EQ(cell.background, kAnsiBlue) << column;
    EXPECT_EQ(cell.bold, c.yellowBold) << column;
    EXPECT_FALSE(cell.blink) << column;
  }
  for (int column = 1; column <= 5; ++column) {
    const PaneCell& cell = image.at(kBlinkRow, column);
    EXPECT_TRUE(cell.blink) << column;
    EXPECT_EQ(cell.foreground, kAnsiWhite) << column;
    EXPECT_EQ(cell.background, kAnsiRed) << column;
  }
  EXPECT_FALSE(image.at(kTitleRow, 1).blink);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalColours,
                         ::testing::Values(ColourCase{"tmux-256color", kAnsiBrightYellow, false},
                                           ColourCase{"screen", kAnsiYellow, true}),
                         [](const auto& info) { return info.param.terminal == "screen" ? std::string("EightColours") : "SixteenColours"; });

TEST_F(TerminalTest, TheCursorStandsAtItsPlaceAndCanBeHidden) {
  auto session = startKeytest();
  // tmux counts cursor positions from 0, so "4,14" means column 5, row 15.
  EXPECT_EQ(session->query("#{cursor_x},#{cursor_y}"), "4,14");  // row 15, column 5
  EXPECT_EQ(session->query("#{cursor_flag}"), "1");
  session->sendKeys({"c", "c"});
  ASSERT_TRUE(session->waitForRow(kCountRow, "COUNT 2")) << session->capture();
  // After the two 'c' keys, the cursor flag drops to 0, meaning the cursor is hidden.
  EXPECT_TRUE(session->waitForQuery("#{cursor_flag}", "0"));
}

TEST_F(TerminalTest, ASmallTerminalShowsANoticeAndTheScreenComesBackAfterAResize) {
  auto session = startKeytest();
  // At 60 x 20, only the notice is shown and no box character appears. Back at 80 x 25, the full
  // screen is drawn again and keys still work.
  session->resize(60, 20);
  EXPECT_TRUE(session->waitForRow(1, "Tembrola needs a terminal of at least 80 x 25")) << session->capture();
  EXPECT_EQ(session->capture().find("┌"), std::string::npos);

  session->resize(80, 25);
  EXPECT_TRUE(session->waitForRow(kTitleRow, kTitle)) << session->capture();
  EXPECT_EQ(session->rowText(kBoxTop), "┌──────────────────┐");
  session->sendKeys({"F2"});
  EXPECT_TRUE(session->waitForRow(kKeyRow, "KEY 0+60")) << session->capture();
}

// ---------------------------------------------------------------------------------------
// Giving the terminal back.

struct WayOut {
  std::string name;
  std::vector<std::string> keys;  // sent to end the program, or
  int signal;                     // sent to it
  int status;                     // as the shell reports it
  std::string message;            // expected on the screen afterwards
  friend void PrintTo(const WayOut& way, std::ostream* out) { *out << way.name; }
};

std::vector<int> childrenOf(int pid) {
  // Linux lists a thread's child processes in this file. The pane's shell has the key test program
  // as its child, because the shell still has commands to run after it. If the file is missing,
  // the list is empty.
  std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<int> children;
  for (int child; file >> child;) children.push_back(child);
  return children;
}

std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string word; in >> word;) {
    while (!word.empty() && word.back() == ';') word.pop_back();
    out.push_back(word);
  }
  return out;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

class TerminalWaysOut : public TerminalTest, public ::testing::WithParamInterface<WayOut> {};

TEST_P(TerminalWaysOut, TheTerminalIsGivenBack) {
  const WayOut& way = GetParam();
  // The shell reports how the program ended and the terminal modes it left behind, then
  // stays (a shell that has ended no longer shows a cursor). It survives Ctrl+C itself.
  auto session = start({"trap : INT; ulimit -c 0; " + shellQuoted(keytestPath()) +
                        "; echo EXIT=$?; stty -a; echo DONE; exec sleep 600"},
                       "tmux-256color");
  // A signal goes to the pane shell's child, which is the program itself, and only once that child
  // exists. The shell's INT trap keeps it alive through SIGINT, and ulimit -c 0 stops core files
  // from crash signals.
  if (way.signal != 0) {
    std::vector<int> program;
    ASSERT_TRUE(TmuxSession::waitUntil([&] { return !(program = childrenOf(session->panePid())).empty(); }));
    ASSERT_EQ(::kill(program.front(), way.signal), 0);
  } else {
    session->sendKeys(way.keys);
  }
  // DONE comes after stty's output, so the whole report is on the screen before it is read.
  ASSERT_TRUE(session->waitForText("DONE")) << session->capture();

  const std::string screen = session->capture();
  // The shell reports a death by signal as 128 plus the signal number. For example, SIGTERM (15)
  // gives 143 and SIGSEGV (11) gives 139.
  EXPECT_NE(screen.find("EXIT=" + std::to_string(way.status) + "\n"), std::string::npos) << screen;
  if (!way.message.empty()) {
    EXPECT_NE(screen.find(way.message), std::string::npos) << screen;
  }
  EXPECT_EQ(screen.find(kTitle), std::string::npos) << "still on the program's screen\n" << screen;
  // The terminal must be handed back off the alternate screen, with the cursor shown again.
  EXPECT_EQ(session->query("#{alternate_on}"), "0");
  EXPECT_EQ(session->query("#{cursor_flag}"), "1");
  const auto modes = words(screen);
  // Each mode must be listed as on and never in its '-' form, which would mean off.
  for (const char* mode : {"icanon", "echo", "icrnl", "isig"}) {
    EXPECT_TRUE(contains(modes, mode)) << mode << "\n" << screen;
    EXPECT_FALSE(contains(modes, std::string("-") + mode)) << mode << "\n" << screen;
  }
}

// Each way out is pressed twice ("q q", "x x", "f f"). StdExit ends with status 3, and EndFatally
// ends with 1 and a message. Only the signals SIGTERM, SIGHUP and SIGINT expect a message, while
// the crash signals are checked by status alone.
INSTANTIATE_TEST_SUITE_P(
    Ways, TerminalWaysOut,
    ::testing::Values(WayOut{"QuitKey", {"q", "q"}, 0, 0, ""},
                      WayOut{"StdExit", {"x", "x"}, 0, 3, ""},
                      WayOut{"EndFatally", {"f", "f"}, 0, 1, "tembrola: the key test was asked to end fatally"},
                      WayOut{"Sigterm", {}, SIGTERM, 143, "tembrola_keytest: ended by signal 15"},
                      WayOut{"Sighup", {}, SIGHUP, 129, "tembrola_keytest: ended by signal 1"},
                      WayOut{"Sigint", {}, SIGINT, 130, "tembrola_keytest: ended by signal 2"},
                      WayOut{"Sigsegv", {}, SIGSEGV, 139, ""},
                      WayOut{"Sigabrt", {}, SIGABRT, 134, ""}, WayOut{"Sigbus", {}, SIGBUS, 135, ""},
                      WayOut{"Sigfpe", {}, SIGFPE, 136, ""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace tembrola::testing
