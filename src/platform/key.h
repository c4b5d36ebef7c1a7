// A key as the screens see it: one character, or the character 0 followed by a PC scan
// code for an extended key (function keys, cursor keys, Alt+letters).
#pragma once

#include <cstdint>

namespace tembrola::platform {

enum class ScanCode : std::uint8_t {
  kNone = 0,
  kShiftTab = 15,
  kAltD = 32,
  kAltC = 46,
  kF1 = 59,
  kF2 = 60,
  kF3 = 61,
  kF4 = 62,
  kF5 = 63,
  kF6 = 64,
  kF7 = 65,
  kF8 = 66,
  kF9 = 67,
  kF10 = 68,
  kHome = 71,
  kUp = 72,
  kPageUp = 73,
  kLeft = 75,
  kRight = 77,
  kEnd = 79,
  kDown = 80,
  kPageDown = 81,
  kInsert = 82,
  kDelete = 83,
  kCtrlEnd = 117,
  kCtrlHome = 119,
  kF11 = 133,
  kF12 = 134,
  // Not a key: text the user pasted has arrived (see Console::takePaste); only the places
  // that take typed text accept it.
  kPaste = 254,
  // An extended key the terminal sent that no PC key stands for: every screen answers it
  // as any other key it does not use.
  kUnknown = 255,
};

// Character codes of the keys the screens name.
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;  // Ctrl+Enter
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEscape = 27;

struct Key {
  std::uint8_t code = 0;              // the character; 0 for an extended key
  ScanCode scan = ScanCode::kNone;    // the scan code of an extended key

  static constexpr Key character(std::uint8_t c) { return Key{c, ScanCode::kNone}; }
  static constexpr Key extended(ScanCode s) { return Key{0, s}; }
  constexpr bool isExtended() const { return code == 0; }
  constexpr bool is(ScanCode s) const { return code == 0 && scan == s; }
  constexpr bool is(std::uint8_t c) const { return code == c && c != 0; }
  friend constexpr bool operator==(const Key&, const Key&) = default;
};

// What the keyboard is read for. Most terminals send Alt + a letter as Esc and the letter
// together; the two are told apart from Esc typed before a letter only where it matters:
// while a field is being edited (kTyping) Esc and a letter in one read are Alt + the letter,
// since Esc there would throw the typing away; everywhere else (kCommands: lists, prompts,
// y/N questions) they are Esc and then the letter, so a quick Esc, y still answers.
enum class KeyContext : std::uint8_t { kCommands, kTyping };

// The PC scan code that Alt plus a letter gives ('a'..'z' or 'A'..'Z'); kNone for others.
ScanCode altLetterScanCode(char letter);

}  // namespace tembrola::platform
