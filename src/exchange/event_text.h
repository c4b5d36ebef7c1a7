// Event texts between a calendar and the outside world: entries hold 32 characters of code
// page 437, iCalendar files and terminals hold UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace tembrola::exchange {

// An entry's event text for the outside: trailing blanks removed, code page 437 in UTF-8.
std::string entryTextToUtf8(std::string_view cp437Text);

// A UTF-8 text as entry text: composed first (a letter and its combining accent become one
// letter), then each character in code page 437 where it has a form ("é" stays "é"), else
// its closest ASCII spelling ("ő" becomes "o", "œ" "oe"), else "?"; line breaks, tabs and
// other control characters become blanks. Not cut to length.
std::string utf8ToEntryText(std::string_view utf8);
// The same, counting in `replaced` the characters that did not stay as they were.
std::string utf8ToEntryText(std::string_view utf8, int& replaced);

// A text as a search compares it: composed, every letter in its closest ASCII spelling
// where it has one ("É" and "é" are "e", "ß" is "ss"), then in lower case. Characters
// without an ASCII spelling stay as they are.
std::string foldedForSearch(std::string_view utf8);

// The number of characters (code points) of a UTF-8 text.
std::size_t utf8Length(std::string_view utf8);

}  // namespace tembrola::exchange
