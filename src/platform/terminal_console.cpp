#include "platform/terminal_console.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <unistd.h>

#include "platform/colour.h"
#include "platform/cp437.h"

namespace tembrola::platform {

namespace {

// ---------------------------------------------------------------------------------------
// Giving the terminal back. The state lives here, not in the object, because signal
// handlers and std::exit must reach it. The signal path uses only async-signal-safe calls:
// it writes the terminal's reset sequences, collected when the terminal was taken, and
// puts back the saved terminal modes.

constexpr int kTerminalFd = STDOUT_FILENO;  // curses writes here and sets its modes here
constexpr int kKeyboardFd = STDIN_FILENO;
constexpr int kSignalExitBase = 128;        // a program ended by signal N exits 128 + N
constexpr std::size_t kCrashStackBytes = 64 * 1024;

// Signals that end the program: terminal back, then exit 128 + signal.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
// Signals of a crash: terminal back, then the signal again with the handler from before.
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT};

// Terminal capabilities that undo curses mode: attributes, cursor, keypad, alternate screen.
constexpr const char* kResetCapabilities[] = {"sgr0", "cnorm", "rmkx", "rmcup"};

struct TakenTerminal {
  SCREEN* screen = nullptr;
  termios original{};
  bool haveOriginal = false;
  std::array<char, 512> resetBytes{};
  std::size_t resetLength = 0;
  struct sigaction previous[NSIG]{};  // handlers in force before ours
  bool handlersInstalled = false;
};

TakenTerminal taken;
std::atomic<bool> terminalTaken{false};
static_assert(std::atomic<bool>::is_always_lock_free, "used from signal handlers");
alignas(16) std::array<char, kCrashStackBytes> crashStack;

// Appends a capability's bytes, leaving out its padding delays ("$<5>"), which only
// matter to terminals slower than any in use today.
void appendResetSequence(std::string_view sequence) {
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    if (sequence.compare(i, 2, "$<") == 0) {
      const std::size_t end = sequence.find('>', i);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    if (taken.resetLength < taken.resetBytes.size()) taken.resetBytes[taken.resetLength++] = sequence[i];
  }
}

void collectResetBytes() {
  taken.resetLength = 0;
  for (const char* name : kResetCapabilities) {
    const char* sequence = tigetstr(name);
    if (sequence != nullptr && sequence != reinterpret_cast<char*>(-1)) appendResetSequence(sequence);
  }
}

void giveBackFromSignal() noexcept {
  if (!terminalTaken.exchange(false)) return;
  const char* bytes = taken.resetBytes.data();
  std::size_t left = taken.resetLength;
  while (left > 0) {
    const ssize_t n = ::write(kTerminalFd, bytes, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes += n;
    left -= static_cast<std::size_t>(n);
  }
  if (taken.haveOriginal) ::tcsetattr(kTerminalFd, TCSANOW, &taken.original);
}

void onEndSignal(int signal) {
  giveBackFromSignal();
  ::_exit(kSignalExitBase + signal);
}

void onCrashSignal(int signal) {
  giveBackFromSignal();
  // Raised again with the handler from before (the default, or a sanitizer's report); it
  // is delivered as soon as this handler returns.
  struct sigaction again = taken.previous[signal];
  const bool ignored = !(again.sa_flags & SA_SIGINFO) && again.sa_handler == SIG_IGN;
  if (ignored) again.sa_handler = SIG_DFL;
  ::sigaction(signal, &again, nullptr);
  ::raise(signal);
}

sigset_t handledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kEndSignals) sigaddset(&set, s);
  for (int s : kCrashSignals) sigaddset(&set, s);
  return set;
}

// A crash from a stack overflow still finds a stack to give the terminal back on.
void provideCrashStack() {
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;  // one exists
  stack_t stack{};
  stack.ss_sp = crashStack.data();
  stack.ss_size = crashStack.size();
  ::sigaltstack(&stack, nullptr);
}

void installSignalHandlers() {
  provideCrashStack();
  struct sigaction action{};
  action.sa_mask = handledSignals();
  action.sa_flags = SA_ONSTACK;
  action.sa_handler = onEndSignal;
  for (int s : kEndSignals) {
    ::sigaction(s, &action, &taken.previous[s]);
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (!(taken.previous[s].sa_flags & SA_SIGINFO) && taken.previous[s].sa_handler == SIG_IGN)
      ::sigaction(s, &taken.previous[s], nullptr);
  }
  action.sa_handler = onCrashSignal;
  for (int s : kCrashSignals) ::sigaction(s, &action, &taken.previous[s]);
  taken.handlersInstalled = true;
}

void removeSignalHandlers() {
  if (!taken.handlersInstalled) return;
  for (int s : kEndSignals) ::sigaction(s, &taken.previous[s], nullptr);
  for (int s : kCrashSignals) ::sigaction(s, &taken.previous[s], nullptr);
  taken.handlersInstalled = false;
}

// The normal way back (destructor, std::exit, endFatally): curses itself undoes its mode.
void giveBackNormally() noexcept {
  const sigset_t handled = handledSignals();
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &handled, &before);  // no signal path halfway through
  if (terminalTaken.exchange(false)) {
    endwin();
    if (taken.haveOriginal) ::tcsetattr(kTerminalFd, TCSADRAIN, &taken.original);
    delscreen(taken.screen);
    taken.screen = nullptr;
  }
  removeSignalHandlers();
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

void giveBackAtExit() { giveBackNormally(); }

// The screens draw line-drawing characters, so output must be UTF-8 even when the
// environment names no locale (terminals today all speak it). Only the character type
// is taken from the environment: numbers keep the "C" locale's form everywhere else.
void chooseUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::string_view(nl_langinfo(CODESET)) != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");
}

// ---------------------------------------------------------------------------------------
// Keys.

constexpr int kEscapeDelayMs = 25;   // a lone Esc is told from an escape sequence this fast
constexpr std::uint32_t kDeleteCharacter = 127;  // what most terminals send for Backspace
constexpr std::uint32_t kFirstPrintable = 32;
constexpr std::uint32_t kFirstNonAscii = 128;

struct FunctionKey {
  int curses;
  ScanCode scan;
};

constexpr FunctionKey kFunctionKeys[] = {
    {KEY_F(1), ScanCode::kF1},   {KEY_F(2), ScanCode::kF2},   {KEY_F(3), ScanCode::kF3},
    {KEY_F(4), ScanCode::kF4},   {KEY_F(5), ScanCode::kF5},   {KEY_F(6), ScanCode::kF6},
    {KEY_F(7), ScanCode::kF7},   {KEY_F(8), ScanCode::kF8},   {KEY_F(9), ScanCode::kF9},
    {KEY_F(10), ScanCode::kF10}, {KEY_HOME, ScanCode::kHome}, {KEY_UP, ScanCode::kUp},
    {KEY_PPAGE, ScanCode::kPageUp}, {KEY_LEFT, ScanCode::kLeft}, {KEY_RIGHT, ScanCode::kRight},
    {KEY_END, ScanCode::kEnd},   {KEY_DOWN, ScanCode::kDown}, {KEY_NPAGE, ScanCode::kPageDown},
    {KEY_IC, ScanCode::kInsert}, {KEY_DC, ScanCode::kDelete}, {KEY_BTAB, ScanCode::kShiftTab},
    // The keypad with Num Lock off, and the names some terminals give Home and End.
    {KEY_A1, ScanCode::kHome},   {KEY_A3, ScanCode::kPageUp}, {KEY_C1, ScanCode::kEnd},
    {KEY_C3, ScanCode::kPageDown}, {KEY_FIND, ScanCode::kHome}, {KEY_SELECT, ScanCode::kEnd},
};

// Codes for Ctrl+Home and Ctrl+End where the terminal description lacks them: far above
// the codes curses hands out to the extended key names it reads from terminfo.
constexpr int kFallbackCtrlHome = 0x7E00;
constexpr int kFallbackCtrlEnd = 0x7E01;
// The xterm form of Ctrl+Home and Ctrl+End, which terminals send whatever TERM says.
constexpr const char* kXtermCtrlHome = "\033[1;5H";
constexpr const char* kXtermCtrlEnd = "\033[1;5F";

// The curses code of an extended key named in the terminal description, or -1.
int extendedKeyCode(const char* capability, const char* fallbackSequence, int fallbackCode) {
  const char* sequence = tigetstr(capability);
  if (sequence != nullptr && sequence != reinterpret_cast<char*>(-1)) {
    const int code = key_defined(sequence);
    if (code > 0) return code;
  }
  const int known = key_defined(fallbackSequence);
  if (known > 0) return known;
  if (known == 0 && define_key(fallbackSequence, fallbackCode) == OK) return fallbackCode;
  return -1;
}

// ---------------------------------------------------------------------------------------
// Colours and cursor.

constexpr int kPcColours = 8;  // dark colours; the bright ones are these + 8
constexpr int kBrightColourCount = 16;
// The curses colour of each PC colour (blue and red, cyan and brown swap places).
constexpr short kCursesColour[kPcColours] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                              COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
constexpr short cursesColour(int pc) {
  return static_cast<short>(kCursesColour[pc % kPcColours] + (pc >= kPcColours ? kPcColours : 0));
}

constexpr int kCursorHidden = 0;
constexpr int kCursorNormal = 1;      // an underline on most terminals
constexpr int kCursorVeryVisible = 2; // a block where the terminal can
constexpr int kScanLinesPerCell = 8;

int cursorModeFor(const Cursor& cursor) {
  if (!cursor.visible) return kCursorHidden;
  const int height = cursor.lastScanLine - cursor.firstScanLine + 1;
  return height > kScanLinesPerCell / 2 ? kCursorVeryVisible : kCursorNormal;
}

std::uint16_t packCell(std::uint8_t character, std::uint8_t attribute) {
  return static_cast<std::uint16_t>(character | (attribute << 8));
}

}  // namespace

// ---------------------------------------------------------------------------------------

TerminalConsole::TerminalConsole() {
  if (terminalTaken) throw std::runtime_error("the terminal is already in use");
  if (!stdioIsTerminal()) throw std::runtime_error("standard input and output must be a terminal");
  chooseUtf8Locale();
  taken.haveOriginal = ::tcgetattr(kTerminalFd, &taken.original) == 0;
  installSignalHandlers();  // before curses, so it adds no handlers of its own for these

  use_env(TRUE);
  use_tioctl(TRUE);  // the window's real size wins over stale LINES and COLUMNS
  taken.screen = newterm(nullptr, stdout, stdin);
  if (taken.screen == nullptr) {
    removeSignalHandlers();
    const char* term = std::getenv("TERM");
    throw std::runtime_error(std::string("cannot use the terminal type ") + (term ? term : "(none)"));
  }
  set_term(taken.screen);
  collectResetBytes();
  terminalTaken = true;
  static const bool atExitRegistered = std::atexit(giveBackAtExit) == 0;
  (void)atExitRegistered;

  cbreak();  // keys one at a time; Ctrl+C stays an interrupt that ends the program
  noecho();
  nonl();    // Enter arrives as 13, Ctrl+J as 10
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  wtimeout(stdscr, 0);  // reads never block: waiting happens in waitKey's poll
  typeahead(-1);        // finish every refresh even while keys arrive
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  if (has_colors() && start_color() == OK) {
    colours_ = true;
    brightColours_ = COLORS >= kBrightColourCount;
  }
  ctrlHomeCode_ = extendedKeyCode("kHOM5", kXtermCtrlHome, kFallbackCtrlHome);
  ctrlEndCode_ = extendedKeyCode("kEND5", kXtermCtrlEnd, kFallbackCtrlEnd);
}

TerminalConsole::~TerminalConsole() { restore(); }

void TerminalConsole::restore() noexcept {
  if (!active_) return;
  active_ = false;
  giveBackNormally();
}

bool TerminalConsole::usable() const { return active_ && terminalTaken; }

bool TerminalConsole::stdioIsTerminal() { return ::isatty(kKeyboardFd) == 1 && ::isatty(kTerminalFd) == 1; }

void TerminalConsole::endFatally(std::string_view message, int status) {
  giveBackNormally();
  std::fflush(stdout);
  const std::string line = "tembrola: " + std::string(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::exit(status);
}

// ---------------------------------------------------------------------------------------
// Showing the screen.

void TerminalConsole::present(const Screen& screen) {
  if (!usable()) return;
  if (&screen == lastScreen_ && screen.revision() == lastRevision_ && screen.visiblePage() == lastVisiblePage_)
    return;
  lastScreen_ = &screen;
  lastRevision_ = screen.revision();
  lastVisiblePage_ = screen.visiblePage();
  for (int row = 1; row <= kRows; ++row)
    for (int column = 1; column <= kColumns; ++column)
      wanted_.cells[(row - 1) * kColumns + (column - 1)] =
          packCell(screen.characterAt(lastVisiblePage_, row, column), screen.attributeAt(lastVisiblePage_, row, column));
  wanted_.cursor = screen.cursor();
  paint();
}

void TerminalConsole::paint() {
  if (LINES < kMinimumRows || COLS < kMinimumColumns) {
    showTooSmallNotice();
    return;
  }
  const bool everything = !drawnValid_;
  if (everything) {
    noticeShown_ = false;
    werase(stdscr);
    clearok(curscr, TRUE);  // the terminal may hold anything after a resize
  }
  paintCells(everything);
  placeCursor();
  wrefresh(stdscr);
  drawn_ = wanted_;
  drawnValid_ = true;
}

void TerminalConsole::paintCells(bool everything) {
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const std::size_t index = static_cast<std::size_t>(row * kColumns + column);
      const std::uint16_t cell = wanted_.cells[index];
      if (!everything && cell == drawn_.cells[index]) continue;
      const auto character = static_cast<std::uint8_t>(cell & 0xFF);
      const auto attribute = static_cast<std::uint8_t>(cell >> 8);
      const int foreground = foregroundOf(attribute);
      const int background = backgroundOf(attribute);
      attr_t attributes = A_NORMAL;
      if (blinks(attribute)) attributes |= A_BLINK;
      if (!brightColours_ && foreground >= kPcColours) attributes |= A_BOLD;
      if (!colours_ && background != kBlack) attributes |= A_REVERSE;
      const short pair = colours_ ? colourPairFor(foreground, background) : 0;
      const wchar_t text[] = {static_cast<wchar_t>(cp437ToUnicode(character)), L'\0'};
      cchar_t shown{};
      setcchar(&shown, text, attributes, pair, nullptr);
      // The bottom right cell reports an error (the cursor cannot move on) but is drawn.
      mvwadd_wch(stdscr, row, column, &shown);
    }
  }
}

short TerminalConsole::colourPairFor(int foreground, int background) {
  const int shown = brightColours_ ? foreground : foreground % kPcColours;
  short& pair = pairs_[static_cast<std::size_t>(background * kBrightColourCount + shown)];
  if (pair == 0 && nextPair_ < COLOR_PAIRS) {
    init_pair(nextPair_, cursesColour(shown), cursesColour(background));
    pair = nextPair_++;
  }
  return pair;
}

void TerminalConsole::placeCursor() {
  wmove(stdscr, wanted_.cursor.row - 1, wanted_.cursor.column - 1);
  setCursorMode(cursorModeFor(wanted_.cursor));
}

void TerminalConsole::setCursorMode(int mode) {
  if (mode == cursorMode_) return;
  if (curs_set(mode) == ERR && mode == kCursorVeryVisible) curs_set(kCursorNormal);
  cursorMode_ = mode;
}

void TerminalConsole::showTooSmallNotice() {
  drawnValid_ = false;
  if (noticeShown_) return;
  werase(stdscr);
  setCursorMode(kCursorHidden);
  mvwaddnstr(stdscr, 0, 0, kTooSmallNotice.data(), std::min<int>(COLS, static_cast<int>(kTooSmallNotice.size())));
  wrefresh(stdscr);
  noticeShown_ = true;
}

void TerminalConsole::bell() {
  if (usable()) beep();
}

// ---------------------------------------------------------------------------------------
// Reading keys.

std::optional<TerminalConsole::RawInput> TerminalConsole::readRaw() {
  if (pending_) {
    const RawInput input = *pending_;
    pending_.reset();
    return input;
  }
  wint_t code = 0;
  const int status = wget_wch(stdscr, &code);
  if (status == ERR) return std::nullopt;
  return RawInput{status == KEY_CODE_YES, static_cast<std::uint32_t>(code)};
}

std::optional<Key> TerminalConsole::nextKey() {
  while (const auto input = readRaw()) {
    if (input->functionKey && input->code == static_cast<std::uint32_t>(KEY_RESIZE)) {
      drawnValid_ = false;
      noticeShown_ = false;
      paint();
      continue;
    }
    if (const auto key = decode(*input)) return key;
  }
  return std::nullopt;
}

std::optional<Key> TerminalConsole::decode(RawInput input) {
  if (input.functionKey) {
    const int code = static_cast<int>(input.code);
    if (code == ctrlHomeCode_) return Key::extended(ScanCode::kCtrlHome);
    if (code == ctrlEndCode_) return Key::extended(ScanCode::kCtrlEnd);
    if (code == KEY_BACKSPACE) return Key::character(kBackspace);
    if (code == KEY_ENTER) return Key::character(kEnter);
    for (const FunctionKey& key : kFunctionKeys)
      if (key.curses == code) return Key::extended(key.scan);
    return std::nullopt;  // a key the screens do not use
  }
  const std::uint32_t c = input.code;
  if (c == kEscape) return afterEscape();
  if (c == kDeleteCharacter) return Key::character(kBackspace);
  if (c == 0) return std::nullopt;
  if (c < kFirstPrintable) return Key::character(static_cast<std::uint8_t>(c));
  // Typed text: only characters with a printable code page 437 form are taken.
  const auto byte = unicodeToCp437(static_cast<char32_t>(c));
  if (!byte || *byte < kFirstPrintable || *byte == kDeleteCharacter) {
    beep();
    return std::nullopt;
  }
  return Key::character(*byte);
}

std::optional<Key> TerminalConsole::afterEscape() {
  // Terminals send Alt+letter as Esc and the letter together; curses has already waited
  // the escape delay, so anything typed after a lone Esc is not here yet.
  const auto next = readRaw();
  if (!next) return Key::character(kEscape);
  if (!next->functionKey && next->code < kFirstNonAscii) {
    const ScanCode alt = altLetterScanCode(static_cast<char>(next->code));
    if (alt != ScanCode::kNone) return Key::extended(alt);
  }
  pending_ = next;
  return Key::character(kEscape);
}

std::optional<Key> TerminalConsole::pollKey() {
  if (!usable()) return std::nullopt;
  return nextKey();
}

std::optional<Key> TerminalConsole::waitKey(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  if (!usable()) return std::nullopt;
  const bool forever = timeout.count() < 0;
  const Clock::time_point deadline = Clock::now() + (forever ? std::chrono::milliseconds(0) : timeout);

  // A resize signal is held back between looking for input and sleeping, and let through
  // only while asleep, so none slips in between unnoticed.
  sigset_t resize, outside;
  sigemptyset(&resize);
  sigaddset(&resize, SIGWINCH);
  ::sigprocmask(SIG_BLOCK, &resize, &outside);
  std::optional<Key> key;
  bool hungUp = false;
  for (;;) {
    key = nextKey();
    if (key || !usable()) break;
    if (hungUp) endFatally("the terminal was closed", kSignalExitBase + SIGHUP);
    timespec sleep{};
    timespec* limit = nullptr;
    if (!forever) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) break;
      sleep.tv_sec = static_cast<time_t>(left.count() / 1000);
      sleep.tv_nsec = static_cast<long>(left.count() % 1000) * 1000000L;
      limit = &sleep;
    }
    pollfd keyboard{kKeyboardFd, POLLIN, 0};
    const int ready = ::ppoll(&keyboard, 1, limit, &outside);
    if (ready == 0) break;
    if (ready < 0 && errno != EINTR) endFatally(std::string("cannot read the keyboard: ") + std::strerror(errno));
    if (ready > 0 && (keyboard.revents & (POLLHUP | POLLERR | POLLNVAL))) hungUp = true;
  }
  ::sigprocmask(SIG_SETMASK, &outside, nullptr);
  return key;
}

}  // namespace tembrola::platform
