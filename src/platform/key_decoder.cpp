#include "platform/key_decoder.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/composition.h"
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

DecodedKey keyOf(Key key, std::size_t length) { return {DecodedKey::Kind::kKey, key, length, {}}; }
DecodedKey unknown(std::size_t length) { return keyOf(Key::extended(ScanCode::kUnknown), length); }
DecodedKey incomplete() { return {DecodedKey::Kind::kIncomplete, {}, 0, {}}; }
DecodedKey refused(std::size_t length) { return {DecodedKey::Kind::kRefused, {}, length, {}}; }
DecodedKey ignored(std::size_t length) { return {DecodedKey::Kind::kIgnored, {}, length, {}}; }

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

// An X10 mouse report: ESC [ M and three bytes (button, column, row), whatever their values.
constexpr std::size_t kX10MouseLength = 6;

// ESC [ ...: parameters, intermediates, a final byte. `alt`: the modifier bits a leading Esc
// adds (rxvt and PuTTY send Alt + a key as Esc and the key's sequence).
DecodedKey decodeCsi(std::string_view bytes, bool complete, int alt) {
  constexpr std::size_t kStart = 2;
  if (bytes.size() > kStart && bytes[kStart] == '[') {  // the Linux console's F1-F5: ESC [ [ A
    if (bytes.size() == kStart + 1) return complete ? unknown(bytes.size()) : incomplete();
    const char final = bytes[kStart + 1];
    const Named named = final >= 'A' && final <= 'E' ? static_cast<Named>(static_cast<int>(Named::kF1) + final - 'A')
                                                     : Named::kNone;
    return keyOf(extendedKey(named, alt), kStart + 2);
  }
  if (bytes.size() > kStart && bytes[kStart] == 'M') {  // left on by an earlier program: swallowed whole
    if (bytes.size() >= kX10MouseLength) return unknown(kX10MouseLength);
    return complete ? unknown(bytes.size()) : incomplete();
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
    case '~': return keyOf(extendedKey(tildeKey((*numbers)[0]), modifierBits((*numbers)[1]) | alt), length);
    case '$': return keyOf(extendedKey(tildeKey((*numbers)[0]), kShiftBit | alt), length);  // rxvt
    case '^': return keyOf(extendedKey(tildeKey((*numbers)[0]), kCtrlBit | alt), length);   // rxvt
    case 'Z': return keyOf(extendedKey(Named::kShiftTab, modifierBits((*numbers)[1]) | alt), length);
    case 'a': case 'b': case 'c': case 'd':  // rxvt's Shift + arrows
      return keyOf(extendedKey(letterKey(static_cast<char>(final - 'a' + 'A')), kShiftBit | alt), length);
    default: return keyOf(extendedKey(letterKey(final), modifierBits((*numbers)[1]) | alt), length);
  }
}

// ESC O ...: the cursor keys and F1-F4 in keypad mode, and the keypad itself. `alt` as for
// decodeCsi.
DecodedKey decodeSs3(std::string_view bytes, bool complete, int alt) {
  constexpr std::size_t kStart = 2;
  constexpr std::string_view kKeypad = "*+,-./0123456789";  // ESC O j ... ESC O y
  std::size_t end = kStart;
  while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) ++end;
  if (end >= bytes.size()) {
    // Esc and a capital O that stayed alone: Esc, then the letter.
    if (end == kStart) return complete ? keyOf(Key::character(kEscape), 1) : incomplete();
    return complete ? unknown(end) : incomplete();
  }
  const std::size_t length = end + 1;
  const auto numbers = parameters(bytes.substr(kStart, end - kStart));
  if (!numbers) return unknown(length);
  const char final = bytes[end];
  // Old xterm forms put the modifier alone: ESC O 5 P.
  const int modifiers = modifierBits((*numbers)[1] != 0 ? (*numbers)[1] : (*numbers)[0]) | alt;
  const bool keypad = final == 'M' || (final >= 'j' && final <= 'y');
  if (keypad && alt != 0) return unknown(length);  // Alt + a keypad key: no PC code the screens use
  if (final == 'M') return keyOf(Key::character(kEnter), length);
  if (final >= 'j' && final <= 'y') return keyOf(Key::character(static_cast<std::uint8_t>(kKeypad[final - 'j'])), length);
  if (final >= 'a' && final <= 'd')  // rxvt's Ctrl + arrows
    return keyOf(extendedKey(letterKey(static_cast<char>(final - 'a' + 'A')), kCtrlBit | alt), length);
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

// A CSI or SS3 sequence at the start of `bytes`; `alt` as for decodeCsi.
DecodedKey decodeSequence(std::string_view bytes, bool complete, const KeySequences& described, int alt) {
  const DecodedKey builtIn = bytes[1] == '[' ? decodeCsi(bytes, complete, alt) : decodeSs3(bytes, complete, alt);
  const bool undecided = builtIn.kind == DecodedKey::Kind::kIncomplete || builtIn.key.is(ScanCode::kUnknown);
  if (undecided && !described.empty() && alt == 0)
    if (auto key = describedKey(bytes, complete, described)) return *key;
  return builtIn;
}

bool startsSequence(char c) { return c == '[' || c == 'O'; }

// ESC ] (OSC), ESC P (DCS), ESC _ (APC) and ESC ^ (PM) start a string that runs to BEL or
// ESC \ (ST): a terminal's answer to a question another program asked (a colour, a
// clipboard, a version), never typed by anyone.
bool startsString(char c) { return c == ']' || c == 'P' || c == '_' || c == '^'; }
constexpr char kBell = '\a';
constexpr std::string_view kStringTerminator = "\033\\";
// Longer without its end: no answer is that long; what arrived is dropped.
constexpr std::size_t kLongestString = 4096;

// A string at the start of `bytes` taken whole, as nothing for the screens. Nothing when no
// end came before the delay passed: no terminal answers so, so the bytes are what someone
// typed (Esc, or Alt + the introducer, and the keys after it).
std::optional<DecodedKey> decodeString(std::string_view bytes, bool complete) {
  constexpr std::size_t kStart = 2;
  for (std::size_t at = kStart; at < bytes.size(); ++at) {
    if (bytes[at] == kBell) return ignored(at + 1);
    if (bytes.substr(at).starts_with(kStringTerminator)) return ignored(at + kStringTerminator.size());
  }
  if (bytes.size() >= kLongestString) return ignored(bytes.size());
  if (!complete) return incomplete();
  return std::nullopt;
}

// Esc and a printable character in one read, how most terminals send Alt + the key: while
// typing, Alt + the key (the scan code of Alt + a letter, an unknown key for any other
// character); elsewhere Esc, and the character is the next key (a quick Esc, y answers the
// leave box).
DecodedKey escapeAndCharacter(char second, KeyContext context) {
  if (context != KeyContext::kTyping) return keyOf(Key::character(kEscape), 1);
  const ScanCode alt = altLetterScanCode(second);
  return keyOf(Key::extended(alt == ScanCode::kNone ? ScanCode::kUnknown : alt), 2);
}

DecodedKey decodeEscape(std::string_view bytes, bool complete, const KeySequences& described, KeyContext context) {
  if (bytes.size() == 1) return complete ? keyOf(Key::character(kEscape), 1) : incomplete();
  const char second = bytes[1];
  if (startsSequence(second)) {
    const DecodedKey sequence = decodeSequence(bytes, complete, described, 0);
    // Esc and a capital O alone: Alt+O while typing.
    if (sequence.key == Key::character(kEscape) && bytes.size() == 2) return escapeAndCharacter(second, context);
    return sequence;
  }
  if (startsString(second))
    if (auto string = decodeString(bytes, complete)) return *string;
  if (second == kEsc) {
    // Alt + a cursor or function key as rxvt and PuTTY send it: Esc before the key's sequence.
    if (bytes.size() == 2) return complete ? keyOf(Key::character(kEscape), 1) : incomplete();
    if (!startsSequence(bytes[2])) return keyOf(Key::character(kEscape), 1);
    const DecodedKey inner = decodeSequence(bytes.substr(1), complete, described, kAltBit);
    if (inner.kind == DecodedKey::Kind::kIncomplete) return inner;
    if (inner.key == Key::character(kEscape)) return keyOf(Key::character(kEscape), 1);  // Esc Esc O cut off
    return {inner.kind, inner.key, inner.length + 1, {}};
  }
  const auto c = static_cast<unsigned char>(second);
  if (c >= kFirstPrintable && c < kDelete) return escapeAndCharacter(second, context);
  return keyOf(Key::character(kEscape), 1);
}

std::size_t utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;  // a byte no character starts with
}

// One UTF-8 character at the start of `bytes` (not empty, not ASCII).
struct Utf8Character {
  DecodedKey::Kind kind;  // kKey: whole and well-formed; kRefused: malformed; kIncomplete
  char32_t codePoint;
  std::size_t length;     // bytes it takes (of a malformed one: the bytes to drop)
};

Utf8Character nextCharacter(std::string_view bytes, bool complete) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const std::size_t length = utf8Length(lead);
  if (length == 0) return {DecodedKey::Kind::kRefused, 0, 1};
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= bytes.size()) return {complete ? DecodedKey::Kind::kRefused : DecodedKey::Kind::kIncomplete, 0, i};
    if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return {DecodedKey::Kind::kRefused, 0, i};
  }
  if (!isValidUtf8(bytes.substr(0, length))) return {DecodedKey::Kind::kRefused, 0, length};
  char32_t codePoint = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) codePoint = (codePoint << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
  return {DecodedKey::Kind::kKey, codePoint, length};
}

DecodedKey decodeText(std::string_view bytes, bool complete) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead == 0) return ignored(1);
  if (lead == kDelete) return keyOf(Key::character(kBackspace), 1);
  char32_t codePoint = lead;
  std::size_t length = 1;
  if (lead >= 0x80) {
    const Utf8Character first = nextCharacter(bytes, complete);
    if (first.kind == DecodedKey::Kind::kIncomplete) return incomplete();
    if (first.kind == DecodedKey::Kind::kRefused) return refused(first.length);
    codePoint = first.codePoint;
    length = first.length;
  }
  // A letter and the combining marks that came with it are one character (composed, as
  // text is kept): "e" and U+0301 typed by an input method are "é".
  while (codePoint >= kFirstPrintable && length < bytes.size() && static_cast<unsigned char>(bytes[length]) >= 0x80) {
    const Utf8Character next = nextCharacter(bytes.substr(length), complete);
    if (next.kind == DecodedKey::Kind::kIncomplete) return incomplete();  // a mark may be on its way
    if (next.kind != DecodedKey::Kind::kKey || !isCombiningMark(next.codePoint)) break;
    const auto composed = composedPair(codePoint, next.codePoint);
    if (!composed) break;
    codePoint = *composed;
    length += next.length;
  }
  if (codePoint < 0x80) return keyOf(Key::character(static_cast<std::uint8_t>(codePoint)), length);
  const auto byte = unicodeToCp437(codePoint);
  if (!byte || *byte < kFirstPrintable || *byte == kDelete) return refused(length);
  return keyOf(Key::character(*byte), length);
}

}  // namespace

DecodedKey decodeKey(std::string_view bytes, bool complete, const KeySequences& described, KeyContext context) {
  if (bytes.empty()) return incomplete();
  if (bytes[0] == kEsc) return decodeEscape(bytes, complete, described, context);
  return decodeText(bytes, complete);
}

namespace {
constexpr std::string_view kPasteStart = "\033[200~";
constexpr std::string_view kPasteEnd = "\033[201~";
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeedByte = '\n';
constexpr char32_t kLastC1 = 0x9F;
constexpr char32_t kFirstC1 = 0x80;
}  // namespace

std::string pastedText(std::string_view utf8) {
  std::u32string characters;
  std::size_t at = 0;
  while (at < utf8.size()) {
    if (utf8[at] == kCarriageReturn && at + 1 < utf8.size() && utf8[at + 1] == kLineFeedByte) ++at;  // one line end
    characters.push_back(nextUtf8Character(utf8, at));
  }
  std::string text;
  for (const char32_t c : composedText(std::move(characters))) {
    if (c < kFirstPrintable || c == kDelete || (c >= kFirstC1 && c <= kLastC1)) {
      text += ' ';
      continue;
    }
    const auto byte = unicodeToCp437(c);
    text += byte && *byte >= kFirstPrintable && *byte != kDelete ? static_cast<char>(*byte) : '?';
  }
  return text;
}

namespace {
// What may follow an Esc that arrived by itself as the rest of one sequence (a terminal's
// sequence cut across two reads); no letter, so Esc typed before a letter stays Esc.
bool continuesEscape(char c) { return c == '[' || c == 'O' || c == ']' || c == '_' || c == '^'; }
}  // namespace

void KeyReader::add(std::string_view bytes, TimePoint now) {
  if (bytes.empty()) return;
  lastArrival_ = now;
  if (!pasting_ && bytes_.size() == 1 && bytes_[0] == kEsc && !continuesEscape(bytes[0])) escapeAlone_ = true;
  bytes_ += bytes;
}

std::optional<KeyReader::TimePoint> KeyReader::decisionTime() const {
  if (pasting_) return lastArrival_ + kPasteDelay;
  if (bytes_.empty()) return std::nullopt;
  const bool loneEscape = bytes_.size() == 1 && bytes_[0] == kEsc;
  return lastArrival_ + (loneEscape ? kEscapeDelay : kSequenceDelay);
}

std::optional<DecodedKey> KeyReader::next(TimePoint now) {
  const auto decide = decisionTime();
  return next(decide.has_value() && now >= *decide);
}

std::optional<DecodedKey> KeyReader::next(bool delayPassed) {
  if (pasting_) return continuePaste(delayPassed);
  if (bytes_.empty()) return std::nullopt;
  DecodedKey decoded;
  if (escapeAlone_) {
    escapeAlone_ = false;
    decoded = keyOf(Key::character(kEscape), 1);
  } else if (bytes_.starts_with(kPasteStart)) {
    bytes_.erase(0, kPasteStart.size());
    pasting_ = true;
    paste_.clear();
    return continuePaste(delayPassed);
  } else {
    decoded = decodeKey(bytes_, delayPassed, described_, context_);
    if (decoded.kind == DecodedKey::Kind::kIncomplete) return std::nullopt;
  }
  bytes_.erase(0, decoded.length);
  return decoded;
}

void KeyReader::takeIntoPaste(std::size_t count) {
  // Room for the longest paste in UTF-8 (four bytes a character at most); the rest is dropped.
  constexpr std::size_t kLongestPasteBytes = kLongestPaste * 4;
  const std::size_t room = kLongestPasteBytes - std::min(paste_.size(), kLongestPasteBytes);
  paste_.append(bytes_, 0, std::min(count, room));
  bytes_.erase(0, count);
}

std::optional<DecodedKey> KeyReader::continuePaste(bool delayPassed) {
  if (const auto end = bytes_.find(kPasteEnd); end != std::string::npos) {
    takeIntoPaste(end);
    bytes_.erase(0, kPasteEnd.size());
    return endPaste();
  }
  // What may be the start of the end mark stays back; the rest is pasted text.
  std::size_t keep = 0;
  if (const auto escape = bytes_.rfind(kEsc);
      escape != std::string::npos && kPasteEnd.starts_with(std::string_view(bytes_).substr(escape)))
    keep = bytes_.size() - escape;
  takeIntoPaste(bytes_.size() - keep);
  if (!delayPassed) return std::nullopt;
  takeIntoPaste(bytes_.size());  // the end mark never came: the paste ends with what arrived
  return endPaste();
}

DecodedKey KeyReader::endPaste() {
  pasting_ = false;
  DecodedKey decoded{DecodedKey::Kind::kPaste, Key::extended(ScanCode::kPaste), 0, pastedText(paste_)};
  if (decoded.text.size() > kLongestPaste) decoded.text.resize(kLongestPaste);
  paste_.clear();
  return decoded;
}

}  // namespace tembrola::platform
