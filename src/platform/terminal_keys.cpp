// The terminal backend's keyboard: curses reads and decodes the escape sequences, this
// turns what it returns into the screens' keys (one character, or 0 + PC scan code) and
// sleeps in the kernel while nothing arrives.
#include "platform/terminal_console.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <poll.h>
#include <string>

#include "platform/cp437.h"
#include "platform/terminal_handover.h"

namespace tembrola::platform {

namespace {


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

}  // namespace

void TerminalConsole::learnExtendedKeys() {
  ctrlHomeCode_ = extendedKeyCode("kHOM5", kXtermCtrlHome, kFallbackCtrlHome);
  ctrlEndCode_ = extendedKeyCode("kEND5", kXtermCtrlEnd, kFallbackCtrlEnd);
}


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
      // Curses has resized its windows; it must not paint them over the frame.
      untouchwin(stdscr);
      clearok(curscr, FALSE);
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

bool TerminalConsole::keyWaiting() {
  if (pending_) return true;
  pollfd keyboard{handover::kKeyboardFd, POLLIN, 0};
  return ::poll(&keyboard, 1, 0) > 0 && (keyboard.revents & POLLIN);
}

bool TerminalConsole::ending() const { return handover::endSignal() != 0; }

int TerminalConsole::endSignal() const { return handover::endSignal(); }

std::optional<Key> TerminalConsole::pollKey() {
  if (!usable() || ending()) return std::nullopt;
  auto key = nextKey();
  if (!key) paintHeldFrame();  // the caller may compute a while: show what it drew
  return key;
}

std::optional<Key> TerminalConsole::waitKey(std::chrono::milliseconds timeout) {
  using Clock = std::chrono::steady_clock;
  if (!usable()) return std::nullopt;
  const bool forever = timeout.count() < 0;
  const Clock::time_point deadline = Clock::now() + (forever ? std::chrono::milliseconds(0) : timeout);

  // A resize signal is held back between looking for input and sleeping, and let through
  // only while asleep, so none slips in between unnoticed. An end signal needs no such
  // care: it leaves a byte in the wake pipe, which the sleep sees.
  sigset_t resize, outside;
  sigemptyset(&resize);
  sigaddset(&resize, SIGWINCH);
  ::sigprocmask(SIG_BLOCK, &resize, &outside);
  std::optional<Key> key;
  bool hungUp = false;
  for (;;) {
    if (ending()) break;
    key = nextKey();
    if (key || !usable()) break;
    if (hungUp) {  // the terminal is gone: the program ends as on SIGHUP, after what was typed
      handover::noteHangUp();
      break;
    }
    paintHeldFrame();  // nothing typed ahead any more: now the last frame is worth showing
    timespec sleep{};
    timespec* limit = nullptr;
    if (!forever) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) break;
      sleep.tv_sec = static_cast<time_t>(left.count() / 1000);
      sleep.tv_nsec = static_cast<long>(left.count() % 1000) * 1000000L;
      limit = &sleep;
    }
    pollfd watched[] = {{handover::kKeyboardFd, POLLIN, 0}, {handover::wakeFd(), POLLIN, 0}};
    const int ready = ::ppoll(watched, std::size(watched), limit, &outside);
    if (ready == 0) break;
    if (ready < 0 && errno != EINTR) endFatally(std::string("cannot read the keyboard: ") + std::strerror(errno));
    if (ready > 0 && (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL))) hungUp = true;
  }
  ::sigprocmask(SIG_SETMASK, &outside, nullptr);
  return key;
}

}  // namespace tembrola::platform
