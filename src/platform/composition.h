// Composing text (Unicode normalization form C) as far as the letters a calendar can show
// go: a letter followed by a combining mark becomes the precomposed letter where one exists
// ("e" + U+0301 is "é"). Typed and pasted text, imported events and search terms all pass
// through it before they are turned into code page 437 or compared.
#pragma once

#include <optional>
#include <string>

namespace tembrola::platform {

// True for the combining marks a composition may take (U+0300..U+036F).
bool isCombiningMark(char32_t c);
// The precomposed letter that `base` and `mark` make, or nothing.
std::optional<char32_t> composedPair(char32_t base, char32_t mark);
// The text composed: each letter takes the marks after it that compose with it; marks that
// compose with nothing stay as they are.
std::u32string composedText(std::u32string text);

}  // namespace tembrola::platform
