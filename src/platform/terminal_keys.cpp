// The terminal backend's keyboard: the bytes are read here and decoded by the key reader
// (key_decoder.h) into the screens' keys; waiting sleeps in the kernel while nothing
// arrives. The signals that concern the drawing (resize, stop, continue) are answered
// between keys.
#include "platform/terminal_console.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <limits>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

#include "platform/terminal_handover.h"

namespace tembrola::platform {

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr std::size_t kReadBytes = 256;

struct DescribedKey {
  const char* capability;
  Key key;
};

// Key capabilities of the terminal description, for sequences the usual forms do not cover.
constexpr DescribedKey kDescribedKeys[] = {
    {"kf1", Key::extended(ScanCode::kF1)},     {"kf2", Key::extended(ScanCode::kF2)},
    {"kf3", Key::extended(ScanCode::kF3)},     {"kf4", Key::extended(ScanCode::kF4)},
    {"kf5", Key::extended(ScanCode::kF5)},     {"kf6", Key::extended(ScanCode::kF6)},
    {"kf7", Key::extended(ScanCode::kF7)},     {"kf8", Key::extended(ScanCode::kF8)},
    {"kf9", Key::extended(ScanCode::kF9)},     {"kf10", Key::extended(ScanCode::kF10)},
    {"kf11", Key::extended(ScanCode::kF11)},   {"kf12", Key::extended(ScanCode::kF12)},
    {"khome", Key::extended(ScanCode::kHome)}, {"kend", Key::extended(ScanCode::kEnd)},
    {"kich1", Key::extended(ScanCode::kInsert)}, {"kdch1", Key::extended(ScanCode::kDelete)},
    {"kpp", Key::extended(ScanCode::kPageUp)}, {"knp", Key::extended(ScanCode::kPageDown)},
    {"kcuu1", Key::extended(ScanCode::kUp)},   {"kcud1", Key::extended(ScanCode::kDown)},
    {"kcub1", Key::extended(ScanCode::kLeft)}, {"kcuf1", Key::extended(ScanCode::kRight)},
    {"kcbt", Key::extended(ScanCode::kShiftTab)}, {"kHOM5", Key::extended(ScanCode::kCtrlHome)},
    {"kEND5", Key::extended(ScanCode::kCtrlEnd)}, {"ka1", Key::extended(ScanCode::kHome)},
    {"ka3", Key::extended(ScanCode::kPageUp)}, {"kc1", Key::extended(ScanCode::kEnd)},
    {"kc3", Key::extended(ScanCode::kPageDown)}, {"kfnd", Key::extended(ScanCode::kHome)},
    {"kslt", Key::extended(ScanCode::kEnd)},   {"kent", Key::character(kEnter)},
};

}  // namespace

KeySequences TerminalConsole::describedKeys() {
  KeySequences sequences;
  for (const DescribedKey& described : kDescribedKeys) {
    const char* sequence = tigetstr(described.capability);
    if (sequence == nullptr || sequence == reinterpret_cast<char*>(-1) || sequence[0] != '\033') continue;
    sequences.emplace_back(sequence, described.key);
  }
  return sequences;
}

void TerminalConsole::measureTerminal() {
  winsize size{};
  if (::ioctl(handover::kTerminalFd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  } else {
    rows_ = LINES;
    columns_ = COLS;
  }
  const char* address = tigetstr("cup");
  if (address != nullptr && address != reinterpret_cast<char*>(-1))
    if (const char* bottom = tiparm(address, rows_ - 1, 0)) handover::setStopPosition(bottom);
}

void TerminalConsole::answerNotices() {
  const handover::Notices notices = handover::takeNotices();
  // Found in the background (continued with bg after a stop from outside, or the terminal
  // given to another job): the program stops as a read from there would stop it.
  const bool background = handover::jobControl() && handover::inBackground();
  if ((notices.stopAsked && handover::jobControl()) || background) {
    stopForTheShell();
  } else if (notices.continued) {
    // Continued after a stop the program could not see (SIGSTOP from outside): the shell
    // may have changed the modes and the screen meanwhile.
    handover::enterAgain();
    repaintAll();
  }
  if (notices.resized) {
    measureTerminal();
    drawnValid_ = false;
    noticeShown_ = false;
    if (lastScreen_ != nullptr && !terminalGone()) paint();
  }
}

void TerminalConsole::stopForTheShell() {
  // The shell's prompt comes below what is left on a terminal without a second screen: the
  // stop position (see measureTerminal) goes out first.
  handover::leaveForStop();
  handover::stopUntilContinued();
  handover::enterAgain();
  measureTerminal();  // the window may have changed size meanwhile
  repaintAll();
}

void TerminalConsole::repaintAll() {
  drawnValid_ = false;
  noticeShown_ = false;
  cursorMode_ = -1;
  output_.forget();
  if (lastScreen_ != nullptr && !terminalGone()) paint();
}

void TerminalConsole::readKeyboard() {
  char bytes[kReadBytes];
  while (keyboardReadable(0)) {
    // Another job has the terminal: a read would only raise SIGTTIN; the key wait stops.
    if (handover::jobControl() && handover::inBackground()) return;
    const ssize_t n = ::read(handover::kKeyboardFd, bytes, sizeof bytes);
    if (n < 0 && errno == EINTR) return;  // a signal to answer first
    if (n <= 0) {  // end of input or EIO: the terminal is gone
      hungUp_ = true;
      return;
    }
    reader_.add(std::string_view(bytes, static_cast<std::size_t>(n)), SteadyClock::now());
  }
}

bool TerminalConsole::keyboardReadable(int timeoutMs) {
  if (hungUp_) return false;
  pollfd keyboard{handover::kKeyboardFd, POLLIN, 0};
  const int ready = ::poll(&keyboard, 1, timeoutMs);
  if (ready <= 0) return false;
  if (keyboard.revents & POLLIN) return true;
  if (keyboard.revents & (POLLHUP | POLLERR | POLLNVAL)) hungUp_ = true;
  return false;
}

std::optional<Key> TerminalConsole::nextKey() {
  for (;;) {
    if (handover::jobControl() && handover::inBackground()) return std::nullopt;  // the key wait stops
    readKeyboard();
    auto decoded = reader_.next(SteadyClock::now());
    if (!decoded && reader_.waiting()) {
      // The start of a sequence or an unfinished paste: the rest arrives before the
      // reader's decision time, or never.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*reader_.decisionTime() - SteadyClock::now());
      if (keyboardReadable(static_cast<int>(std::max<long long>(left.count(), 0)))) continue;
      decoded = reader_.next(true);
    }
    if (!decoded) return std::nullopt;
    switch (decoded->kind) {
      case DecodedKey::Kind::kKey: return decoded->key;
      case DecodedKey::Kind::kPaste:
        pasted_ = std::move(decoded->text);
        return decoded->key;
      case DecodedKey::Kind::kRefused: bell(); break;
      case DecodedKey::Kind::kIgnored:
      case DecodedKey::Kind::kIncomplete: break;
    }
  }
}

std::string TerminalConsole::takePaste() { return std::exchange(pasted_, {}); }

bool TerminalConsole::keyWaiting() { return reader_.waiting() || keyboardReadable(0); }

bool TerminalConsole::ending() const { return handover::endSignal() != 0; }

int TerminalConsole::endSignal() const { return handover::endSignal(); }

std::optional<Key> TerminalConsole::pollKey() {
  if (!usable()) return std::nullopt;
  answerNotices();
  if (ending()) return std::nullopt;
  auto key = nextKey();
  if (!key) paintHeldFrame();  // the caller may compute a while: show what it drew
  return key;
}

std::optional<Key> TerminalConsole::waitKey(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  if (!usable()) return std::nullopt;
  const bool forever = timeout.count() < 0;
  const Clock::time_point deadline = Clock::now() + (forever ? std::chrono::milliseconds(0) : timeout);

  std::optional<Key> key;
  for (;;) {
    // Notices first: a signal that arrives after them leaves the wake pipe readable, so
    // the sleep below does not miss it.
    answerNotices();
    if (ending()) break;
    key = nextKey();
    if (key || !usable()) break;
    if (hungUp_) {  // the terminal is gone: the program ends as on SIGHUP, after what was typed
      handover::noteHangUp();
      break;
    }
    paintHeldFrame();  // nothing typed ahead any more: now the last frame is worth showing
    int limit = -1;
    if (!forever) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) break;
      limit = static_cast<int>(std::min<long long>(left.count(), std::numeric_limits<int>::max()));
    }
    pollfd watched[] = {{handover::kKeyboardFd, POLLIN, 0}, {handover::wakeFd(), POLLIN, 0}};
    const int ready = ::poll(watched, std::size(watched), limit);
    if (ready == 0) break;
    if (ready < 0 && errno != EINTR) endFatally(std::string("cannot read the keyboard: ") + std::strerror(errno));
    if (ready > 0 && !(watched[0].revents & POLLIN) && (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)))
      hungUp_ = true;
  }
  return key;
}

}  // namespace tembrola::platform
