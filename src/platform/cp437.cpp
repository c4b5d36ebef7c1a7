/*
 * Maps between code page 437 bytes and Unicode through two tables: control bytes 0..31 and bytes
 * 128..255. Bytes 32..126 keep their ASCII values, and 127 has its own glyph. UTF-8 is layered on
 * top: appendUtf8 encodes, utf8ToCp437 decodes loosely and looks each character up, and
 * nextUtf8Character decodes strictly for isValidUtf8.
 */
#include "platform/cp437.h"

#include <array>

namespace tembrola::platform {

namespace {
// Glyphs of the control codes 0..31.
constexpr std::array<char32_t, 32> kLow = {
    U' ',    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC'};

// Characters 128..255.
constexpr std::array<char32_t, 128> kHigh = {
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', U'\u00A0'};

constexpr char32_t kHouse = U'\u2302';  // 127
constexpr std::uint8_t kFirstHigh = 128;
constexpr std::uint8_t kDelete = 127;
}  // namespace

// Bytes 32 to 126 fall through to the last line and keep their ASCII value.
char32_t cp437ToUnicode(std::uint8_t byte) {
  if (byte < kLow.size()) return kLow[byte];
  if (byte == kDelete) return kHouse;
  if (byte >= kFirstHigh) return kHigh[byte - kFirstHigh];
  return byte;
}

std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint) {
  // Printable ASCII maps to itself, which also sends a blank to 32 rather than to byte 0.
  if (codePoint >= 32 && codePoint < kDelete) return static_cast<std::uint8_t>(codePoint);
  // These are linear searches, at most 128 plus 31 comparisons per character, and the high table
  // is tried before the control glyphs.
  for (std::size_t i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == codePoint) return static_cast<std::uint8_t>(kFirstHigh + i);
  // Index 0 is skipped, so this search never yields byte 0.
  for (std::size_t i = 1; i < kLow.size(); ++i)
    if (kLow[i] == codePoint) return static_cast<std::uint8_t>(i);
  if (codePoint == kHouse) return kDelete;
  return std::nullopt;
}

void appendUtf8(std::string& out, char32_t c) {
  // Encodes one code point in 1 to 4 bytes. For example, U+00E9 gives 0xC3 from 0xC0 | (0xE9 >> 6)
  // and 0xA9 from 0x80 | (0xE9 & 0x3F).
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string cp437ToUtf8(std::string_view bytes) {
  std::string out;
  // Every value the tables give lies below U+10000, so no byte needs more than 3 UTF-8 bytes and
  // this reserve always suffices.
  out.reserve(bytes.size() * 3);
  for (char b : bytes) appendUtf8(out, cp437ToUnicode(static_cast<std::uint8_t>(b)));
  return out;
}

std::string utf8ToCp437(std::string_view utf8) {
  return utf8ToCp437(utf8, [](char32_t) { return std::string(1, '?'); });
}

std::string utf8ToCp437(std::string_view utf8, const std::function<std::string(char32_t)>& fallback) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // The length comes from the lead byte alone, and the bytes after it are taken as they are, so
    // a lone continuation byte counts as a two-byte lead. A sequence cut short at the end uses
    // whatever bytes remain, and i then passes the end, which stops the loop.
    int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    // For 0xC3 0xA9, the lead gives length 2 and c = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    for (int k = 1; k < length && i + k < utf8.size(); ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += static_cast<std::size_t>(length);
    // Control characters keep their own bytes, because unicodeToCp437 searches the control table
    // by glyph and would find no form for them.
    if (c < 32) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    const auto byte = unicodeToCp437(c);
    if (byte)
      out.push_back(static_cast<char>(*byte));
    else
      out += fallback(c);
  }
  return out;
}

char32_t nextUtf8Character(std::string_view text, std::size_t& at) {
  constexpr char32_t kSurrogateFirst = 0xD800, kSurrogateLast = 0xDFFF, kLastCodePoint = 0x10FFFF;
  // Requires at < text.size(), since text[at] is read without a check.
  const auto lead = static_cast<unsigned char>(text[at]);
  int length = 0;
  char32_t c = 0, least = 0;
  if (lead < 0x80) {
    ++at;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, least = 0x10000;
  } else {
    // A continuation byte, or a lead of 0xF8 and up, cannot start a sequence.
    ++at;
    return kReplacementCharacter;
  }
  if (at + static_cast<std::size_t>(length) > text.size()) {
    ++at;
    return kReplacementCharacter;
  }
  for (int k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(k)]);
    if ((next & 0xC0) != 0x80) {
      // Only one byte is consumed, so the byte that broke the sequence is read again as a possible
      // lead.
      ++at;
      return kReplacementCharacter;
    }
    c = (c << 6) | (next & 0x3F);
  }
  // Rejects overlong forms (0xC0 0x80 decodes to 0, below the least of 0x80), values past
  // U+10FFFF, and surrogates such as 0xED 0xA0 0x80, which gives 0xD800.
  if (c < least || c > kLastCodePoint || (c >= kSurrogateFirst && c <= kSurrogateLast)) {
    ++at;
    return kReplacementCharacter;
  }
  at += static_cast<std::size_t>(length);
  return c;
}

bool isValidUtf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {  // plain ASCII, most of any text
      ++at;
      continue;
    }
    const std::size_t begin = at;
    // A well-formed U+FFFD also returns kReplacementCharacter but advances three bytes, so only a
    // one-byte advance marks an error.
    if (nextUtf8Character(text, at) == kReplacementCharacter && at == begin + 1) return false;
  }
  return true;
}

}  // namespace tembrola::platform
