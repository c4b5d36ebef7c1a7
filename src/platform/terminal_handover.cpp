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
// Signals the drawing answers at the next key wait: a resize, a stop, a continue, a read
// from the background.
constexpr int kNoticeSignals[] = {SIGWINCH, SIGTSTP, SIGCONT, SIGTTIN};
// Signals that stop the program; held back while a frame goes out, so a stop never cuts one.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN};

// Bracketed paste: the terminal marks pasted text, so a paste never reads as keys.
constexpr std::string_view kPasteModeOn = "\033[?2004h";
constexpr std::string_view kPasteModeOff = "\033[?2004l";

// Terminal capabilities that undo curses mode: attributes, cursor, keypad, alternate screen.
constexpr const char* kResetCapabilities[] = {"sgr0", "cnorm", "rmkx", "rmcup"};
// ... and that start it again after a stop.
constexpr const char* kEnterCapabilities[] = {"smcup"};

using Bytes = std::array<char, 512>;

struct TakenTerminal {
  SCREEN* screen = nullptr;
  termios original{};
  bool haveOriginal = false;
  termios program{};
  bool haveProgram = false;
  Bytes resetBytes{};
  std::size_t resetLength = 0;
  Bytes enterBytes{};
  std::size_t enterLength = 0;
  Bytes stopPosition{};         // the cursor to the bottom row, where the shell prompts after a stop
  std::size_t stopPositionLength = 0;
  struct sigaction previous[NSIG]{};  // handlers in force before ours
  bool handlersInstalled = false;
};

TakenTerminal state;
std::atomic<bool> terminalTaken{false};
std::atomic<int> pendingEnd{0};      // the end signal that arrived first, or 0
std::atomic<int> wakeWriteFd{-1};    // the self-pipe: written when a signal arrives
std::atomic<bool> resizedFlag{false};
std::atomic<bool> stopFlag{false};
std::atomic<bool> continuedFlag{false};
std::atomic<bool> leftFlag{false};   // given back for a stop: nothing is drawn until enterAgain
int wakeReadFd = -1;
static_assert(std::atomic<bool>::is_always_lock_free, "used from signal handlers");
static_assert(std::atomic<int>::is_always_lock_free, "used from signal handlers");
alignas(16) std::array<char, kCrashStackBytes> crashStack;

// The capabilities' bytes without their padding delays, as far as they fit.
template <std::size_t N>
std::size_t collectBytes(const char* const (&names)[N], Bytes& out) {
  std::size_t length = 0;
  for (const char* name : names) {
    const char* sequence = tigetstr(name);
    if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1)) continue;
    std::string bytes;
    appendWithoutPadding(bytes, sequence);
    for (char c : bytes)
      if (length < out.size()) out[length++] = c;
  }
  return length;
}

// Appends literal bytes as far as they fit.
std::size_t appendBytes(std::string_view bytes, Bytes& out, std::size_t length) {
  for (char c : bytes)
    if (length < out.size()) out[length++] = c;
  return length;
}

void collectResetBytes() {
  state.resetLength = appendBytes(kPasteModeOff, state.resetBytes, collectBytes(kResetCapabilities, state.resetBytes));
  state.enterLength = appendBytes(kPasteModeOn, state.enterBytes, collectBytes(kEnterCapabilities, state.enterBytes));
}

// Writes bytes to the terminal with async-signal-safe calls only.
void writeBytes(const Bytes& out, std::size_t length) noexcept {
  const char* bytes = out.data();
  std::size_t left = length;
  while (left > 0) {
    const ssize_t n = ::write(kTerminalFd, bytes, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // a terminal that is gone answers EIO
    bytes += n;
    left -= static_cast<std::size_t>(n);
  }
}

// Gives the terminal back for a stop, once; from a signal handler too. Where the shell was
// quicker and has the terminal already, it sets its own modes: only the screen goes back.
void leaveOnce() noexcept {
  if (!terminalTaken || leftFlag.exchange(true)) return;
  writeBytes(state.stopPosition, state.stopPositionLength);
  writeBytes(state.resetBytes, state.resetLength);
  if (state.haveOriginal && !inBackground()) ::tcsetattr(kTerminalFd, TCSANOW, &state.original);
}

void giveBackFromSignal() noexcept {
  if (!terminalTaken.exchange(false)) return;
  writeBytes(state.resetBytes, state.resetLength);
  if (state.haveOriginal) ::tcsetattr(kTerminalFd, TCSANOW, &state.original);
}

// Wakes the key wait (a full pipe is awake already).
void wake() noexcept {
  const int savedErrno = errno;
  const char byte = 1;
  if (wakeWriteFd.load() >= 0) {
    [[maybe_unused]] const ssize_t ignored = ::write(wakeWriteFd.load(), &byte, 1);
  }
  errno = savedErrno;
}

// Keeps the first end signal and wakes the key wait; a later one changes nothing.
void recordEndSignal(int signal) noexcept {
  int none = 0;
  if (pendingEnd.compare_exchange_strong(none, signal)) wake();
}

void onEndSignal(int signal) { recordEndSignal(signal); }

void onNoticeSignal(int signal) {
  const int savedErrno = errno;
  if (signal == SIGWINCH) resizedFlag = true;
  if (signal == SIGTSTP || signal == SIGTTIN) stopFlag = true;
  if (signal == SIGCONT) continuedFlag = true;
  // A stop of the whole job (Ctrl+Z in a shell, a launcher's group) lets the shell prompt
  // at once: the terminal goes back here, before the shell writes, not at the next key wait.
  if (signal == SIGTSTP && jobControl()) leaveOnce();
  errno = savedErrno;
  wake();
}

bool ignoredBefore(int signal) {
  const struct sigaction& before = state.previous[signal];
  return !(before.sa_flags & SA_SIGINFO) && before.sa_handler == SIG_IGN;
}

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
  for (int s : kNoticeSignals) sigaddset(&set, s);
  return set;
}

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kStopSignals) sigaddset(&set, s);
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
    if (ignoredBefore(s)) ::sigaction(s, &state.previous[s], nullptr);
  }
  // Installed before curses starts, so it adds no handlers of its own for these.
  action.sa_handler = onNoticeSignal;
  for (int s : kNoticeSignals) {
    struct sigaction notice = action;
    // A read from the background is not restarted: it would only raise SIGTTIN again.
    if (s == SIGTTIN) notice.sa_flags &= ~SA_RESTART;
    ::sigaction(s, &notice, &state.previous[s]);
    if ((s == SIGTSTP || s == SIGTTIN) && ignoredBefore(s)) ::sigaction(s, &state.previous[s], nullptr);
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
  for (int s : kNoticeSignals) ::sigaction(s, &state.previous[s], nullptr);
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
  resizedFlag = stopFlag = continuedFlag = leftFlag = false;
  state.haveProgram = false;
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
    // The drawing leaves its last colours and cursor in force (curses does not know of
    // them): the plain pen and the usual cursor first, so nothing of them reaches the shell.
    for (const char* name : {"sgr0", "cnorm"}) {
      const char* sequence = tigetstr(name);
      if (sequence != nullptr && sequence != reinterpret_cast<char*>(-1)) putp(sequence);
    }
    putp(std::string(kPasteModeOff).c_str());
    endwin();
    if (state.haveOriginal) ::tcsetattr(kTerminalFd, TCSADRAIN, &state.original);
    delscreen(state.screen);
    state.screen = nullptr;
  }
  removeSignalHandlers();
  closeWakePipe();
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

Notices takeNotices() noexcept {
  if (wakeReadFd >= 0) {
    char drained[64];
    while (::read(wakeReadFd, drained, sizeof drained) > 0) {
    }
  }
  Notices notices;
  notices.resized = resizedFlag.exchange(false);
  notices.stopAsked = stopFlag.exchange(false);
  notices.continued = continuedFlag.exchange(false);
  return notices;
}

bool jobControl() noexcept {
  // A job-control shell puts each job in a process group of its own; without one the
  // program shares the group of the session's leader (sh -c, a terminal's own command).
  return ::getpgrp() != ::getsid(0);
}

bool inBackground() noexcept {
  const pid_t foreground = ::tcgetpgrp(kTerminalFd);
  return foreground > 0 && foreground != ::getpgrp();
}

void rememberProgramModes() noexcept { state.haveProgram = ::tcgetattr(kTerminalFd, &state.program) == 0; }

void switchPasteModeOn() noexcept {
  Bytes bytes{};
  writeBytes(bytes, appendBytes(kPasteModeOn, bytes, 0));
}

void setStopPosition(std::string_view bytes) noexcept {
  const sigset_t handled = handledSignals();
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &handled, &before);
  state.stopPositionLength = appendBytes(bytes, state.stopPosition, 0);
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

bool leftForStop() noexcept { return leftFlag; }

StopsHeld::StopsHeld() noexcept {
  const sigset_t stops = stopSignals();
  ::sigprocmask(SIG_BLOCK, &stops, &before_);
}

StopsHeld::~StopsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }

void leaveForStop() noexcept {
  const sigset_t handled = handledSignals();
  sigset_t before;
  ::sigprocmask(SIG_BLOCK, &handled, &before);
  leaveOnce();
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

namespace {
// Stops the whole process group with `signal` and its default action, the program with it,
// as the keyboard's stop key stops a job: a launcher that started the program (a wrapper
// script, faketime) stops too, so the shell learns of the stop and takes the terminal, and
// its fg continues them all. Returns once continued; false when the program did not stop
// (a group the kernel keeps from stopping, since no shell is left to continue it).
bool stopWholeJob(int signal) noexcept {
  struct sigaction standard{};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  struct sigaction ours{};
  ::sigaction(signal, &standard, &ours);
  sigset_t only, before;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, &before);
  continuedFlag = false;
  ::kill(0, signal);  // stands still here until continued
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
  ::sigaction(signal, &ours, nullptr);
  return continuedFlag;  // the SIGCONT that continued it was handled before kill returned
}
}  // namespace

void stopUntilContinued() noexcept {
  do {
    // Where the shell has the terminal already (it was continued with bg) the job stops as
    // a read from the background stops it.
    if (!stopWholeJob(inBackground() ? SIGTTIN : SIGTSTP)) break;
  } while (jobControl() && inBackground());
  stopFlag = false;
  continuedFlag = false;
}

void enterAgain() noexcept {
  if (!terminalTaken) return;
  if (state.haveProgram) ::tcsetattr(kTerminalFd, TCSADRAIN, &state.program);
  writeBytes(state.enterBytes, state.enterLength);
  leftFlag = false;
}

int endSignal() noexcept { return pendingEnd; }

void noteHangUp() noexcept { recordEndSignal(SIGHUP); }

int wakeFd() noexcept { return wakeReadFd; }

}  // namespace tembrola::platform::handover
