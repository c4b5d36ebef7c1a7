/*
 * Reads a typed number by hand in one left-to-right pass, then rounds the result to a long with
 * nearbyint.
 */
#include "shell/numeric_value.h"

#include <cmath>

namespace tembrola::shell {

namespace {
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

double numericValue(std::string_view text) {
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && isBlank(text[i])) ++i;
  };
  // Blanks are skipped before the sign and again before every character, so "- 3" reads as -3 and
  // "1 2" as 12.
  skipBlanks();
  double sign = 1;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    if (text[i] == '-') sign = -1;
    ++i;
  }
  double value = 0;
  bool fraction = false;
  double scale = 1;
  for (;; ++i) {
    skipBlanks();
    if (i >= text.size()) break;
    const char c = text[i];
    if (isDigit(c)) {
      // After the point each digit counts a tenth of the one before: "2.35" adds 3 × 0.1, then 5 ×
      // 0.01.
      if (fraction) {
        scale /= 10;
        value += (c - '0') * scale;
      } else {
        value = value * 10 + (c - '0');
      }
    } else if (c == '.' && !fraction) {
      fraction = true;
    } else {
      break;
    }
  }
  return sign * value;
}

long roundHalfEven(double value) {
  constexpr double kLimit = 1e15;  // far beyond any field; keeps the conversion defined
  // fmin and fmax return their other argument for a NaN, so without this check a NaN would come
  // out as 1e15.
  if (std::isnan(value)) return 0;
  // In the default round-to-nearest mode nearbyint sends halves to the even neighbour.
  return static_cast<long>(std::nearbyint(std::fmax(-kLimit, std::fmin(kLimit, value))));
}

}  // namespace tembrola::shell
