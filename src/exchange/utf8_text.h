// Reading UTF-8 text character by character, for the conversions of event texts and the
// messages that quote them.
#pragma once

#include <string>
#include <string_view>

namespace tembrola::exchange {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The character that begins at `at`, moving `at` past it. A byte that does not begin a
// well-formed sequence gives kReplacementCharacter and moves `at` by one.
char32_t nextCharacter(std::string_view text, std::size_t& at);

// The characters of a text; malformed bytes become kReplacementCharacter.
std::u32string decodeUtf8(std::string_view text);

// A file's text that is not UTF-8 read as Windows-1252 (which holds Latin-1 and the
// characters Windows puts at 0x80..0x9F), in UTF-8. Bytes Windows-1252 leaves undefined
// become kReplacementCharacter.
std::string windows1252ToUtf8(std::string_view bytes);

// The text composed (Unicode normalization form C) as far as the letters a calendar can
// show go: a letter followed by combining marks becomes the precomposed letter where one
// exists ("e" + U+0301 is "é"); marks that compose with nothing stay as they are.
std::u32string composed(std::u32string text);

}  // namespace tembrola::exchange
