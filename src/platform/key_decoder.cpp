#include "platform/key_decoder.h"

#include <array>
#include <optional>

#include "platform/cp437.h"

namespace tembrola::platform {

namespace {

constexpr char kEsc = '\033';
constexpr unsigned char kDelete = 127;  // what most terminals send for Backspace
constexpr unsigned char kFirstPrintable = 32;
constexpr std::size_t kLongestSequence = 32;  // longer: not a key, taken as one unknown key

// The keys of the cursor block and the function keys, with the PC scan codes they give
// alone, with Shift, with Ctrl and with Alt (an enhanced PC keyboard's codes).
enum class Named { kHome, kUp, kPageUp, kLeft, kRight, kEnd, kDown, kPageDown, kInsert, kDelete,
                   kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12, kShiftTab, kNone };

struct Codes {
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<Codes, static_cast<std::size_t>(Named::kNone)> kCodes = {{
    {71, 71, 119, 151},   {72, 72, 141, 152},   {73, 73, 132, 153},   {75, 75, 115, 155},
    {77, 77, 116, 157},   {79, 79, 117, 159},   {80, 80, 145, 160},   {81, 81, 118, 161},
    {82, 82, 146, 162},   {83, 83, 147, 163},   {59, 84, 94, 104},    {60, 85, 95, 105},
    {61, 86, 96, 106},    {62, 87, 97, 107},    {63, 88, 98, 108},    {64, 89, 99, 109},
    {65, 90, 100, 110},   {66, 91, 101, 111},   {67, 92, 102, 112},   {68, 93, 103, 113},
    {133, 135, 137, 139}, {134, 136, 138, 140}, {15, 15, 0, 0},
}};

// The modifier bits of the xterm form (the parameter less one).
constexpr int kShiftBit = 1;
constexpr int kAltBit = 2;
constexpr int kCtrlBit = 4;

Key extendedKey(Named named, int modifiers) {
  if (named == Named::kNone) return Key::extended(ScanCode::kUnknown);
  const Codes& codes = kCodes[static_cast<std::size_t>(named)];
  std::uint8_t code = 0;
  if (modifiers == 0) code = codes.plain;
  else if (modifiers == kShiftBit) code = codes.shift;
  else if (modifiers == kCtrlBit) code = codes.ctrl;
  else if (modifiers == kAltBit) code = codes.alt;
  return Key::extended(code == 0 ? ScanCode::kUnknown : static_cast<ScanCode>(code));
}

// The key of a final letter that CSI and SS3 forms share.
Named letterKey(char final) {
  switch (final) {
    case 'A': return Named::kUp;
    case 'B': return Named::kDown;
    case 'C': return Named::kRight;
    case 'D': return Named::kLeft;
    case 'H': return Named::kHome;
    case 'F': return Named::kEnd;
    case 'P': return Named::kF1;
    case 'Q': return Named::kF2;
    case 'R': return Named::kF3;
    case 'S': return Named::kF4;
    default: return Named::kNone;
  }
}

// The key of ESC [ n ~ (VT220 and its followers; 7 and 8 are rxvt's Home and End).
Named tildeKey(int number) {
  switch (number) {
    case 1: case 7: return Named::kHome;
    case 2: return Named::kInsert;
    case 3: return Named::kDelete;
    case 4: case 8: return Named::kEnd;
    case 5: return Named::kPageUp;
    case 6: return Named::kPageDown;
    case 11: return Named::kF1;
    case 12: return Named::kF2;
    case 13: return Named::kF3;
    case 14: return Named::kF4;
    case 15: return Named::kF5;
    case 17: return Named::kF6;
    case 18: return Named::kF7;
    case 19: return Named::kF8;
    case 20: return Named::kF9;
    case 21: return Named::kF10;
    case 23: return Named::kF11;
    case 24: return Named::kF12;
    default: return Named::kNone;
  }
}

DecodedKey keyOf(Key key, std::size_t length) { return {DecodedKey::Kind::kKey, key, length}; }
DecodedKey unknown(std::size_t length) { return keyOf(Key::extended(ScanCode::kUnknown), length); }
DecodedKey incomplete() { return {DecodedKey::Kind::kIncomplete, {}, 0}; }
DecodedKey refused(std::size_t length) { return {DecodedKey::Kind::kRefused, {}, length}; }

// The numbers of a parameter string "1;5": empty ones are 0; nothing when it holds other
// characters (private forms such as "<0;3" of mouse reports).
std::optional<std::array<int, 2>> parameters(std::string_view text) {
  std::array<int, 2> numbers{0, 0};
  std::size_t index = 0;
  for (char c : text) {
    if (c == ';') {
      if (++index >= numbers.size()) return std::nullopt;
    } else if (c >= '0' && c <= '9') {
      numbers[index] = numbers[index] * 10 + (c - '0');
      if (numbers[index] > 999) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return numbers;
}

// The xterm modifier parameter (1 + bits) as bits; 0 when absent.
int modifierBits(int parameter) { return parameter > 1 ? parameter - 1 : 0; }

// ESC [ ...: parameters, intermediates, a final byte.
DecodedKey decodeCsi(std::string_view bytes, bool complete) {
  constexpr std::size_t kStart = 2;
  if (bytes.size() > kStart && bytes[kStart] == '[') {  // the Linux console's F1-F5: ESC [ [ A
    if (bytes.size() == kStart + 1) return complete ? unknown(bytes.size()) : incomplete();
    const char final = bytes[kStart + 1];
    const Named named = final >= 'A' && final <= 'E' ? static_cast<Named>(static_cast<int>(Named::kF1) + final - 'A')
                                                     : Named::kNone;
    return keyOf(extendedKey(named, 0), kStart + 2);
  }
  std::size_t end = kStart;
  while (end < bytes.size() && bytes[end] >= 0x30 && bytes[end] <= 0x3F) ++end;
  const std::string_view parameterText = bytes.substr(kStart, end - kStart);
  // rxvt marks Shift with '$' right after the number, where other forms have intermediates.
  const bool rxvtShift = end < bytes.size() && bytes[end] == '$' && end > kStart;
  if (!rxvtShift)
    while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] <= 0x2F) ++end;
  if (end >= bytes.size()) {
    if (end >= kLongestSequence) return unknown(end);
    return complete ? unknown(end) : incomplete();
  }
  const auto c = static_cast<unsigned char>(bytes[end]);
  if (!rxvtShift && (c < 0x40 || c > 0x7E)) return unknown(end);  // cut off by another key
  const std::size_t length = end + 1;
  const auto numbers = parameters(parameterText);
  const bool intermediates = !rxvtShift && end > kStart + parameterText.size();
  if (!numbers || intermediates) return unknown(length);
  const char final = bytes[end];
  switch (final) {
    case '~': return keyOf(extendedKey(tildeKey((*numbers)[0]), modifierBits((*numbers)[1])), length);
    case '$': return keyOf(extendedKey(tildeKey((*numbers)[0]), kShiftBit), length);  // rxvt
    case '^': return keyOf(extendedKey(tildeKey((*numbers)[0]), kCtrlBit), length);   // rxvt
    case 'Z': return keyOf(extendedKey(Named::kShiftTab, modifierBits((*numbers)[1])), length);
    case 'a': case 'b': case 'c': case 'd':  // rxvt's Shift + arrows
      return keyOf(extendedKey(letterKey(static_cast<char>(final - 'a' + 'A')), kShiftBit), length);
    default: return keyOf(extendedKey(letterKey(final), modifierBits((*numbers)[1])), length);
  }
}

// ESC O ...: the cursor keys and F1-F4 in keypad mode, and the keypad itself.
DecodedKey decodeSs3(std::string_view bytes, bool complete) {
  constexpr std::size_t kStart = 2;
  constexpr std::string_view kKeypad = "*+,-./0123456789";  // ESC O j ... ESC O y
  std::size_t end = kStart;
  while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) ++end;
  if (end >= bytes.size()) {
    if (end == kStart) return complete ? keyOf(Key::extended(altLetterScanCode('O')), kStart) : incomplete();
    return complete ? unknown(end) : incomplete();
  }
  const std::size_t length = end + 1;
  const auto numbers = parameters(bytes.substr(kStart, end - kStart));
  if (!numbers) return unknown(length);
  const char final = bytes[end];
  // Old xterm forms put the modifier alone: ESC O 5 P.
  const int modifiers = modifierBits((*numbers)[1] != 0 ? (*numbers)[1] : (*numbers)[0]);
  if (final == 'M') return keyOf(Key::character(kEnter), length);
  if (final >= 'j' && final <= 'y') return keyOf(Key::character(static_cast<std::uint8_t>(kKeypad[final - 'j'])), length);
  if (final >= 'a' && final <= 'd')  // rxvt's Ctrl + arrows
    return keyOf(extendedKey(letterKey(static_cast<char>(final - 'a' + 'A')), kCtrlBit), length);
  const auto c = static_cast<unsigned char>(final);
  if (c < 0x40 || c > 0x7E) return unknown(end);
  return keyOf(extendedKey(letterKey(final), modifiers), length);
}

// The sequence of the terminal description that starts `bytes`, the longest one.
std::optional<DecodedKey> describedKey(std::string_view bytes, bool complete, const KeySequences& described) {
  std::optional<DecodedKey> best;
  bool longerPossible = false;
  for (const auto& [sequence, key] : described) {
    if (bytes.starts_with(sequence)) {
      if (!best || sequence.size() > best->length) best = keyOf(key, sequence.size());
    } else if (std::string_view(sequence).starts_with(bytes)) {
      longerPossible = true;
    }
  }
  if (longerPossible && !complete) return incomplete();
  return best;
}

DecodedKey decodeEscape(std::string_view bytes, bool complete, const KeySequences& described) {
  if (bytes.size() == 1) return complete ? keyOf(Key::character(kEscape), 1) : incomplete();
  const char second = bytes[1];
  if (second == '[' || second == 'O') {
    const DecodedKey builtIn = second == '[' ? decodeCsi(bytes, complete) : decodeSs3(bytes, complete);
    const bool undecided = builtIn.kind == DecodedKey::Kind::kIncomplete || builtIn.key.is(ScanCode::kUnknown);
    if (undecided && !described.empty())
      if (auto key = describedKey(bytes, complete, described)) return *key;
    return builtIn;
  }
  // Alt + a letter arrives as Esc and the letter; Esc before anything else is Esc alone.
  const ScanCode alt = altLetterScanCode(second);
  if (alt != ScanCode::kNone) return keyOf(Key::extended(alt), 2);
  return keyOf(Key::character(kEscape), 1);
}

std::size_t utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;  // a byte no character starts with
}

DecodedKey decodeText(std::string_view bytes, bool complete) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead == 0) return {DecodedKey::Kind::kIgnored, {}, 1};
  if (lead == kDelete) return keyOf(Key::character(kBackspace), 1);
  if (lead < 0x80) return keyOf(Key::character(lead), 1);
  const std::size_t length = utf8Length(lead);
  if (length == 0) return refused(1);
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return complete ? refused(i) : incomplete();
    if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return refused(i);
  }
  const std::string_view character = bytes.substr(0, length);
  if (!isValidUtf8(character)) return refused(length);
  char32_t codePoint = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) codePoint = (codePoint << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
  const auto byte = unicodeToCp437(codePoint);
  if (!byte || *byte < kFirstPrintable || *byte == kDelete) return refused(length);
  return keyOf(Key::character(*byte), length);
}

}  // namespace

DecodedKey decodeKey(std::string_view bytes, bool complete, const KeySequences& described) {
  if (bytes.empty()) return incomplete();
  if (bytes[0] == kEsc) return decodeEscape(bytes, complete, described);
  return decodeText(bytes, complete);
}

void KeyReader::add(std::string_view bytes) {
  if (bytes.empty()) return;
  if (bytes_.size() == 1 && bytes_[0] == kEsc && bytes[0] != '[' && bytes[0] != 'O') escapeAlone_ = true;
  bytes_ += bytes;
}

std::optional<DecodedKey> KeyReader::next(bool delayPassed) {
  if (bytes_.empty()) return std::nullopt;
  DecodedKey decoded;
  if (escapeAlone_) {
    escapeAlone_ = false;
    decoded = keyOf(Key::character(kEscape), 1);
  } else {
    decoded = decodeKey(bytes_, delayPassed, described_);
    if (decoded.kind == DecodedKey::Kind::kIncomplete) return std::nullopt;
  }
  bytes_.erase(0, decoded.length);
  return decoded;
}

}  // namespace tembrola::platform
