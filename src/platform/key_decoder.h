// Turns the bytes a terminal sends for the keyboard into the screens' keys (one character,
// or 0 + PC scan code), whatever TERM says: UTF-8 text and control characters, and the
// escape sequences of the terminals in use (CSI and SS3 forms; the xterm, VT220, Linux
// console, rxvt, screen and tmux variants of the cursor block and F1-F12; xterm and rxvt
// modifier forms such as ESC[1;5H for Ctrl+Home). A sequence the terminal sent that names
// no PC key is one key, ScanCode::kUnknown, never Esc and its characters.
//
// KeyReader holds the bytes read so far and hands out one key at a time; the terminal
// backend feeds it and waits the escape delay when it holds only the start of a sequence.
#pragma once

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
  };
  Kind kind = Kind::kIncomplete;
  Key key{};
  std::size_t length = 0;  // bytes taken from the input
};

// The first key in `bytes` (not empty). `complete`: no more bytes are coming for it (the
// escape delay has passed), so the start of a sequence is decided as it stands: Esc alone
// is Esc, any other cut-off sequence is kUnknown.
DecodedKey decodeKey(std::string_view bytes, bool complete, const KeySequences& described = {});

class KeyReader {
 public:
  explicit KeyReader(KeySequences described = {}) : described_(std::move(described)) {}

  // Bytes just read from the keyboard. An Esc that arrived on its own stays Esc when what
  // follows is no escape sequence: Esc typed quickly before a letter is Esc and the letter,
  // while Alt+letter (the terminal sends Esc and the letter at once) is one key.
  void add(std::string_view bytes);
  // The next key, refusal or ignored byte; nothing when no bytes wait, or when they are the
  // start of a sequence and `delayPassed` is false.
  std::optional<DecodedKey> next(bool delayPassed);
  // Bytes wait that are not taken yet.
  bool waiting() const { return !bytes_.empty(); }

 private:
  KeySequences described_;
  std::string bytes_;
  bool escapeAlone_ = false;  // bytes_ starts with an Esc that arrived by itself
};

}  // namespace tembrola::platform
