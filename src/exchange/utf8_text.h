// Event texts as characters: decoded, composed, and files in Windows-1252 made UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace tembrola::exchange {

using platform::kReplacementCharacter;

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
