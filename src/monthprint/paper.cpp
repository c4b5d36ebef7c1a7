/*
 * Maps a TEMBROLA_PAPER value to a paper size; any value but "letter" gives A4.
 */
#include "monthprint/paper.h"

#include <cctype>
#include <cstdlib>

namespace tembrola::monthprint {

Paper paperNamed(const char* value) {
  if (value == nullptr) return kA4;
  constexpr std::string_view kLetterName = "letter";
  const std::string_view given(value);
  // Only exactly six characters equal to "letter" in any case give Letter, so "Letters" falls back
  // to A4.
  if (given.size() != kLetterName.size()) return kA4;
  for (std::size_t i = 0; i < given.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(given[i])) != kLetterName[i]) return kA4;
  return kLetter;
}

Paper paperFromEnvironment() { return paperNamed(std::getenv("TEMBROLA_PAPER")); }

}  // namespace tembrola::monthprint
