// The paper of PDF pages, always used in landscape: A4 unless the environment variable
// TEMBROLA_PAPER says "letter" (any case) for US Letter. Sizes in PostScript points
// (1/72 inch).
#pragma once

#include <string_view>

namespace tembrola::monthprint {

struct Paper {
  std::string_view name;
  double width;   // landscape: the long side
  double height;
};

inline constexpr double kPointsPerInch = 72.0;
inline constexpr double kPointsPerMillimetre = kPointsPerInch / 25.4;
inline constexpr Paper kA4{"A4", 297 * kPointsPerMillimetre, 210 * kPointsPerMillimetre};
inline constexpr Paper kLetter{"Letter", 11 * kPointsPerInch, 8.5 * kPointsPerInch};

// The paper a TEMBROLA_PAPER value asks for (nullptr: not set).
Paper paperNamed(const char* value);
// The paper TEMBROLA_PAPER asks for now.
Paper paperFromEnvironment();

}  // namespace tembrola::monthprint
