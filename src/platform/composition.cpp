/*
 * Folds letters and the combining marks after them into precomposed letters. It finds each pair by
 * binary search in the composition table, which only works while the table stays sorted by base,
 * then mark.
 */
#include "platform/composition.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "platform/composition_table.h"

namespace tembrola::platform {

namespace {
constexpr char32_t kFirstMark = 0x0300, kLastMark = 0x036F;
}  // namespace

bool isCombiningMark(char32_t c) { return c >= kFirstMark && c <= kLastMark; }

std::optional<char32_t> composedPair(char32_t base, char32_t mark) {
  const auto found = std::lower_bound(kCompositions.begin(), kCompositions.end(), std::pair{base, mark},
                                      [](const Composition& c, const std::pair<char32_t, char32_t>& wanted) {
                                        return std::tie(c.base, c.mark) < std::tie(wanted.first, wanted.second);
                                      });
  // lower_bound gives the first entry not below the pair; only an exact match of both fields
  // counts.
  if (found == kCompositions.end() || found->base != base || found->mark != mark) return std::nullopt;
  return found->composed;
}

std::u32string composedText(std::u32string text) {
  std::u32string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (isCombiningMark(c) && !out.empty()) {
      // Only the last output character is tried, and it may already be a composed letter. A letter
      // can therefore take a second mark where the table pairs the composed letter with it.
      if (const auto letter = composedPair(out.back(), c)) {
        out.back() = *letter;
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace tembrola::platform
