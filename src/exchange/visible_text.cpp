/*
 * visibleText walks UTF-8 one character at a time, counting characters. It copies each character
 * either as its original bytes or as an escape built by escaped. When maxCharacters have been
 * taken and text remains, "..." ends the output.
 */
#include "exchange/visible_text.h"

#include <cstdio>

#include "exchange/utf8_text.h"

namespace tembrola::exchange {

namespace {
constexpr char32_t kFirstPrintable = 0x20, kDelete = 0x7F, kLastC1 = 0x9F;
constexpr char32_t kLineSeparator = 0x2028, kParagraphSeparator = 0x2029;
constexpr std::string_view kCut = "...";

// The controls that turn the direction of what follows: a quote holding one could make the
// terminal show a message other than it is.
bool isDirectionControl(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// snprintf cuts to 15 characters plus the terminator rather than writing past the 16-byte buffer.
std::string escaped(const char* format, unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  return text;
}
}  // namespace

std::string visibleText(std::string_view text, std::size_t maxCharacters) {
  std::string out;
  std::size_t characters = 0;
  for (std::size_t at = 0; at < text.size();) {
    // The check comes before decoding, so "..." is added only when text remains. A text of exactly
    // maxCharacters gets no mark, and a maxCharacters of 0 with any text gives just "...".
    if (characters == maxCharacters) {
      out += kCut;
      break;
    }
    const std::size_t begin = at;
    const char32_t c = platform::nextUtf8Character(text, at);
    ++characters;
    // A replacement character read from a single byte is escaped with that byte's own value. One
    // spanning several bytes is copied like any other character.
    if (c == kReplacementCharacter && at == begin + 1) {
      out += escaped("\\x%02x", static_cast<unsigned char>(text[begin]));
    } else if (c < kFirstPrintable || c == kDelete) {
      out += escaped("\\x%02x", static_cast<unsigned>(c));
    } else if (c <= kLastC1 && c > kDelete) {
      out += escaped("\\u%04x", static_cast<unsigned>(c));
    } else if (c == kLineSeparator || c == kParagraphSeparator || isDirectionControl(c)) {
      out += escaped("\\u%04x", static_cast<unsigned>(c));
    } else {
      // The original bytes are copied, not re-encoded.
      out.append(text.substr(begin, at - begin));
    }
  }
  return out;
}

}  // namespace tembrola::exchange
