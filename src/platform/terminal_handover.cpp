#include "platform/terminal_handover.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/terminal_output.h"

namespace tembrola::platform::handover {

namespace {

// The signal path uses only async-signal-safe calls: it writes the terminal's reset
// sequences, collected when the terminal was taken, and puts back the saved terminal modes.

constexpr std::size_t kCrashStackBytes = 64 * 1024;

// Signals that ask the program to end: recorded, and the key wait woken; the program
// saves what is open and ends at its next key wait.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};
// Signals that must not stop or end the program while it has the terminal: changing the
// terminal modes from the background (SIGTTOU), a write to a closed pipe (SIGPIPE).
constexpr int kIgnoredSignals[] = {SIGTTOU, SIGPIPE};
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

TakenTerminal state;
std::atomic<bool> terminalTaken{false};
std::atomic<int> pendingEnd{0};      // the end signal that arrived first, or 0
std::atomic<int> wakeWriteFd{-1};    // the self-pipe: written once an end signal arrives
int wakeReadFd = -1;
static_assert(std::atomic<bool>::is_always_lock_free, "used from signal handlers");
static_assert(std::atomic<int>::is_always_lock_free, "used from signal handlers");
alignas(16) std::array<char, kCrashStackBytes> crashStack;

// Appends a capability's bytes without their padding delays to the reset bytes.
void appendResetSequence(std::string_view sequence) {
  std::string bytes;
  appendWithoutPadding(bytes, sequence);
  for (char c : bytes)
    if (state.resetLength < state.resetBytes.size()) state.resetBytes[state.resetLength++] = c;
}

void collectResetBytes() {
  state.resetLength = 0;
  for (const char* name : kResetCapabilities) {
    const char* sequence = tigetstr(name);
    if (sequence != nullptr && sequence != reinterpret_cast<char*>(-1)) appendResetSequence(sequence);
  }
}

void giveBackFromSignal() noexcept {
  if (!terminalTaken.exchange(false)) return;
  const char* bytes = state.resetBytes.data();
  std::size_t left = state.resetLength;
  while (left > 0) {
    const ssize_t n = ::write(kTerminalFd, bytes, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a terminal that is gone answers EIO
    bytes += n;
    left -= static_cast<std::size_t>(n);
  }
  if (state.haveOriginal) ::tcsetattr(kTerminalFd, TCSANOW, &state.original);
}

// Keeps the first end signal and wakes the key wait; a later one changes nothing.
void recordEndSignal(int signal) noexcept {
  int none = 0;
  if (!pendingEnd.compare_exchange_strong(none, signal)) return;
  const int savedErrno = errno;
  const char wake = 1;
  if (wakeWriteFd.load() >= 0) {
    [[maybe_unused]] const ssize_t ignored = ::write(wakeWriteFd.load(), &wake, 1);
  }
  errno = savedErrno;
}

void onEndSignal(int signal) { recordEndSignal(signal); }

void onCrashSignal(int signal) {
  giveBackFromSignal();
  // Raised again with the handler from before (the default, or a sanitizer's report); it
  // is delivered as soon as this handler returns.
  struct sigaction again = state.previous[signal];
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
  // Reads and writes elsewhere (files, the printer) go on as if no signal had come.
  action.sa_flags = SA_ONSTACK | SA_RESTART;
  action.sa_handler = onEndSignal;
  for (int s : kEndSignals) {
    ::sigaction(s, &action, &state.previous[s]);
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (!(state.previous[s].sa_flags & SA_SIGINFO) && state.previous[s].sa_handler == SIG_IGN)
      ::sigaction(s, &state.previous[s], nullptr);
  }
  action.sa_flags = SA_ONSTACK;
  action.sa_handler = onCrashSignal;
  for (int s : kCrashSignals) ::sigaction(s, &action, &state.previous[s]);
  struct sigaction ignore{};
  ignore.sa_handler = SIG_IGN;
  for (int s : kIgnoredSignals) ::sigaction(s, &ignore, &state.previous[s]);
  state.handlersInstalled = true;
}

void removeSignalHandlers() {
  if (!state.handlersInstalled) return;
  for (int s : kEndSignals) ::sigaction(s, &state.previous[s], nullptr);
  for (int s : kCrashSignals) ::sigaction(s, &state.previous[s], nullptr);
  for (int s : kIgnoredSignals) ::sigaction(s, &state.previous[s], nullptr);
  state.handlersInstalled = false;
}

bool openWakePipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  wakeReadFd = ends[0];
  wakeWriteFd = ends[1];
  return true;
}

void closeWakePipe() noexcept {
  const int writeEnd = wakeWriteFd.exchange(-1);
  if (writeEnd >= 0) ::close(writeEnd);
  if (wakeReadFd >= 0) ::close(wakeReadFd);
  wakeReadFd = -1;
}

void giveBackAtExit() { giveBack(); }

}  // namespace

void take() {
  if (terminalTaken) throw std::runtime_error("the terminal is already in use");
  state.haveOriginal = ::tcgetattr(kTerminalFd, &state.original) == 0;
  if (!openWakePipe()) throw std::runtime_error("cannot make the pipe that wakes the key wait");
  pendingEnd = 0;
  installSignalHandlers();  // before curses, so it adds no handlers of its own for these

  use_env(TRUE);
  use_tioctl(TRUE);  // the window's real size wins over stale LINES and COLUMNS
  state.screen = newterm(nullptr, stdout, stdin);
  if (state.screen == nullptr) {
    removeSignalHandlers();
    closeWakePipe();
    const char* term = std::getenv("TERM");
    throw std::runtime_error(std::string("cannot use the terminal type ") + (term ? term : "(none)"));
  }
  set_term(state.screen);
  collectResetBytes();
  terminalTaken = true;
  static const bool atExitRegistered = std::atexit(giveBackAtExit) == 0;
  (void)atExitRegistered;
}

bool taken() noexcept { return terminalTaken; }

void giveBack() noexcept {
  const sigset_t handled = handledSignals();
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &handled, &before);  // no signal path halfway through
  if (terminalTaken.exchange(false)) {
    // The drawing leaves its last colours in force (curses does not know of them): the
    // plain pen first, so nothing of them reaches the shell.
    const char* plain = tigetstr("sgr0");
    if (plain != nullptr && plain != reinterpret_cast<char*>(-1)) putp(plain);
    endwin();
    if (state.haveOriginal) ::tcsetattr(kTerminalFd, TCSADRAIN, &state.original);
    delscreen(state.screen);
    state.screen = nullptr;
  }
  removeSignalHandlers();
  closeWakePipe();
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

int endSignal() noexcept { return pendingEnd; }

void noteHangUp() noexcept { recordEndSignal(SIGHUP); }

int wakeFd() noexcept { return wakeReadFd; }

}  // namespace tembrola::platform::handover
