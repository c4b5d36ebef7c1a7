// Texts from files and servers quoted in messages: a quote must never act on the terminal
// that shows it, and a cut must not split a character.
#pragma once

#include <string>
#include <string_view>

namespace tembrola::exchange {

// The text with every control character (C0, DEL, C1) and every byte that is not part of
// well-formed UTF-8 written visibly as "\xNN" (C1 characters as "\u00NN"; the line and
// paragraph separators and the direction controls U+061C, U+200E, U+200F, U+202A..U+202E
// and U+2066..U+2069 as "\uNNNN"), cut after
// `maxCharacters` characters with "..." behind. Nothing in it is a control byte.
std::string visibleText(std::string_view text, std::size_t maxCharacters);

}  // namespace tembrola::exchange
