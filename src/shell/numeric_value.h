// Numbers typed on the screen, read the way the screens read them: blanks anywhere are
// ignored, an optional sign, digits with an optional decimal point; reading stops at the
// first character that cannot continue the number; no number at all gives 0. The value is
// then taken to the nearest integer, halves to the even neighbour (2.5 gives 2, 3.5 gives 4).
#pragma once

#include <string_view>

namespace tembrola::shell {

// The numeric value of a text: " 3" and "3 " give 3, "12x" gives 12, "abc" gives 0.
double numericValue(std::string_view text);

// The nearest integer, halves to the even neighbour.
long roundHalfEven(double value);

// numericValue taken to the nearest integer.
inline long integerValue(std::string_view text) { return roundHalfEven(numericValue(text)); }

}  // namespace tembrola::shell
