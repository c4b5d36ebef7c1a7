// Code page 437, the character set of the screen cells and the printer: the Unicode form of
// every byte, and the byte of a Unicode character where code page 437 has one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tembrola::platform {

// The Unicode code point shown for a cell character (0 shows as a blank; 1..31 and 127
// have their PC glyphs: arrows, bullet, faces).
char32_t cp437ToUnicode(std::uint8_t byte);
// The code page 437 byte for a typed character, or nothing where it has no form there.
std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint);

// Converts between code page 437 byte strings and UTF-8 (tests and the terminal use it).
std::string cp437ToUtf8(std::string_view bytes);
std::string utf8ToCp437(std::string_view utf8);  // characters without a form become '?'
// The same, with the bytes `fallback` gives for a character without a form.
std::string utf8ToCp437(std::string_view utf8, const std::function<std::string(char32_t)>& fallback);
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// The character that begins at `at` in UTF-8 text, moving `at` past it. A byte that does
// not begin a well-formed sequence (overlong forms and surrogates included) gives
// kReplacementCharacter and moves `at` by one.
char32_t nextUtf8Character(std::string_view text, std::size_t& at);
// True when the text is well-formed UTF-8 (no overlong forms, no surrogates).
bool isValidUtf8(std::string_view text);
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace tembrola::platform
