// Turns the bytes a terminal sends for the keyboard into the screens' keys (one character,
// or 0 + PC scan code), whatever TERM says: UTF-8 text and control characters, and the
// escape sequences of the terminals in use (CSI and SS3 forms; the xterm, VT220, Linux
// console, rxvt, screen and tmux variants of the cursor block and F1-F12; xterm and rxvt
// modifier forms such as ESC[1;5H for Ctrl+Home). A sequence the terminal sent that names
// no PC key is one key, ScanCode::kUnknown, never Esc and its characters.
//
// Alt + a cursor or function key sent as Esc before the key's sequence (rxvt, PuTTY) is one
// key. Esc and a printable character in one read is Alt + that key while typing (Alt + a
// letter its PC scan code, Alt+D the one the screens use; any other character an unknown
// key) and Esc, then the character, everywhere else (see KeyContext). An X10 mouse report
// (ESC [ M and three bytes) is one unknown key. A string a terminal sends as an answer (OSC
// ESC ], DCS ESC P, APC ESC _, PM ESC ^, up to BEL or ESC \) is swallowed whole.
//
// Typed text is composed before it becomes code page 437: a letter and the combining marks
// that arrive with it are one character ("e" + U+0301 is "é"); so is pasted text.
//
// KeyReader holds the bytes read so far and hands out one key at a time; the terminal
// backend feeds it and waits for more bytes until the reader's decision time when it holds
// only the start of a sequence. It also collects a bracketed paste (ESC [ 200 ~ ... ESC [ 201 ~)
// into one kPaste.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/key.h"

namespace tembrola::platform {

// Sequences the terminal description names, tried where the built-in forms know none.
using KeySequences = std::vector<std::pair<std::string, Key>>;

struct DecodedKey {
  enum class Kind {
    kKey,         // `key` arrived
    kRefused,     // typed text with no code page 437 form, or bytes that are no UTF-8: the bell
    kIgnored,     // nothing for the screens (a NUL)
    kIncomplete,  // the start of a longer key: wait for the rest
    kPaste,       // text the user pasted, in `text` (KeyReader only)
  };
  Kind kind = Kind::kIncomplete;
  Key key{};
  std::size_t length = 0;  // bytes taken from the input (of decodeKey)
  std::string text;        // of a kPaste: code page 437, control characters as blanks
};

// The first key in `bytes` (not empty). `complete`: no more bytes are coming for it (the
// escape delay has passed), so the start of a sequence is decided as it stands: Esc alone
// is Esc, any other cut-off sequence is kUnknown. `context`: what Esc and a letter in one
// read mean.
DecodedKey decodeKey(std::string_view bytes, bool complete, const KeySequences& described = {},
                     KeyContext context = KeyContext::kCommands);

// Pasted text as the screens take it: UTF-8 composed, then code page 437 (a character
// without a form, or no UTF-8 at all, becomes '?'), a line end (CR LF, CR or LF) and every
// other control character a blank.
std::string pastedText(std::string_view utf8);

class KeyReader {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  // How long the reader waits for the rest of what it holds: a lone Esc is Esc after the
  // escape delay; once ESC [ or ESC O (or any other start of a longer key) has arrived, the
  // rest may come much later (a sequence cut across reads over a slow line); a paste whose
  // end never comes ends after the paste delay of silence.
  static constexpr std::chrono::milliseconds kEscapeDelay{25};
  static constexpr std::chrono::milliseconds kSequenceDelay{500};
  static constexpr std::chrono::milliseconds kPasteDelay{2000};
  // The longest paste kept; the rest of a longer one is dropped (a field holds a row at most).
  static constexpr std::size_t kLongestPaste = 4096;

  explicit KeyReader(KeySequences described = {}) : described_(std::move(described)) {}

  // Bytes just read from the keyboard at time `now`. An Esc that arrived on its own stays
  // Esc when what follows is no CSI or SS3 sequence: Esc typed quickly before Alt+D's
  // letter or before another Esc is Esc and what follows.
  void add(std::string_view bytes, TimePoint now = {});
  // The next key, refusal, ignored byte or paste; nothing when no bytes wait, or when they
  // are the start of a sequence (or an unfinished paste) and `delayPassed` is false.
  std::optional<DecodedKey> next(bool delayPassed);
  // The same, deciding what is held once its decision time has come at `now`.
  std::optional<DecodedKey> next(TimePoint now);
  // When what is held is decided without more bytes (the delay counted from the last
  // bytes that arrived); nothing when nothing is held.
  std::optional<TimePoint> decisionTime() const;
  // Bytes wait that are not taken yet, or a paste is unfinished.
  bool waiting() const { return !bytes_.empty() || pasting_; }
  // What the next keys are read for; bytes held already are decoded in the new context.
  void setContext(KeyContext context) { context_ = context; }

 private:
  std::optional<DecodedKey> continuePaste(bool delayPassed);
  void takeIntoPaste(std::size_t count);  // moves the first bytes held into the paste
  DecodedKey endPaste();

  KeySequences described_;
  KeyContext context_ = KeyContext::kCommands;
  std::string bytes_;
  bool escapeAlone_ = false;  // bytes_ starts with an Esc that arrived by itself
  TimePoint lastArrival_{};
  bool pasting_ = false;      // inside a bracketed paste: bytes_ is pasted text
  std::string paste_;         // the paste's bytes taken so far (UTF-8)
};

}  // namespace tembrola::platform
