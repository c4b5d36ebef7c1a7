// The table of canonical compositions a calendar text needs: a base letter and one
// combining mark, and the precomposed letter they make.
#pragma once

#include <array>

namespace tembrola::platform {

struct Composition {
  char32_t base;
  char32_t mark;
  char32_t composed;
};

// Sorted by base, then mark.
extern const std::array<Composition, 572> kCompositions;

}  // namespace tembrola::platform
