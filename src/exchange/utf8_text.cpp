/*
 * Converts event texts between bytes and characters using the platform helpers. decodeUtf8 reads
 * code points with nextUtf8Character, windows1252ToUtf8 maps each byte to a code point and writes
 * it with appendUtf8, and composed hands over to composedText.
 */
#include "exchange/utf8_text.h"

#include <array>
#include <utility>

#include "platform/composition.h"
#include "platform/cp437.h"

namespace tembrola::exchange {

namespace {
// Windows-1252 at 0x80..0x9F; 0 where it defines nothing.
constexpr std::array<char32_t, 32> kWindows1252High{
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
// Only bytes in 0x80..0x9F look in the table. Every other byte stands for the code point of the
// same value, so 0xE9 becomes U+00E9.
constexpr unsigned char kFirstHigh = 0x80, kLastHigh = 0x9F;
}  // namespace

std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) out.push_back(platform::nextUtf8Character(text, at));
  return out;
}

std::string windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  // A capacity hint only; out grows past it when more bytes become multi-byte sequences.
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    char32_t c = b;
    if (b >= kFirstHigh && b <= kLastHigh) {
      c = kWindows1252High[b - kFirstHigh];
      // Table slots holding 0 mark bytes that Windows-1252 leaves undefined.
      if (c == 0) c = kReplacementCharacter;
    }
    platform::appendUtf8(out, c);
  }
  return out;
}

std::u32string composed(std::u32string text) { return platform::composedText(std::move(text)); }

}  // namespace tembrola::exchange
