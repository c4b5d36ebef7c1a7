// How `search` compares texts: every code page 437 character of an entry folded through one
// table, case and accents at once: a letter becomes its lower-case ASCII spelling where it
// has one ("É" and "é" are "e", "ß" is "ss", "Æ" is "ae"), other characters keep their
// own form. The typed text is filed as an import would file it (so "ő" looks for the "o"
// it became) and folded once; an entry is folded into a buffer the search keeps, so looking
// through a calendar makes no copy of any entry.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "shell/entry_record.h"

namespace tembrola::exchange {

// The folded form of one code page 437 byte.
std::string_view foldedCp437(unsigned char byte);

class TextSearch {
 public:
  // `typed`: UTF-8, as given on the command line.
  explicit TextSearch(std::string_view typed);

  // The folded text looked for; blank when there is nothing to look for.
  const std::string& wanted() const { return wanted_; }

  // True when the code page 437 text (trailing blanks aside) holds the wanted text.
  bool isFoundIn(std::string_view cp437Text);

 private:
  static constexpr std::size_t kLongestFold = 5;  // " 1/2 "
  static constexpr std::size_t kFoldSlot = 8;     // bytes copied for each character
  std::string wanted_;
  std::array<char, shell::entry_layout::kEventTextWidth * kLongestFold + kFoldSlot> folded_{};
};

}  // namespace tembrola::exchange
