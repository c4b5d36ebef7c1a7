// How keys are folded and ordered. Key bytes 'a'..'z' are stored and searched
// in upper case; keys compare byte by byte with every byte taken as a signed
// 8-bit value (0x80..0xFF sort below 0x00), over the key length only.
// Inline: these run once per slot in every ordered scan.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "tables/table_layout.h"

namespace tembrola::tables {

// The key byte in upper case: 'a'..'z' lose bit 5, every other byte stays.
// Branch-free, so that folding a block of bytes compiles to vector steps.
inline std::uint8_t foldKeyByte(std::uint8_t byte) {
  const bool isSmallLetter =
      static_cast<std::uint8_t>(byte - layout::kFoldFirst) <= layout::kFoldLast - layout::kFoldFirst;
  return static_cast<std::uint8_t>(byte & ~(isSmallLetter ? layout::kFoldBit : 0));
}

// Compares n key bytes taken as signed values: negative, zero or positive.
inline int compareKeys(const std::uint8_t* a, const std::uint8_t* b, int n) {
  for (int i = 0; i < n; ++i) {
    const auto x = static_cast<std::int8_t>(a[i]);
    const auto y = static_cast<std::int8_t>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

inline constexpr int kKeyWordBytes = 8;

// Eight key bytes as one number whose unsigned order is the order of the
// bytes taken as signed values (flipping each sign bit maps one onto the other).
inline std::uint64_t orderedKeyWord(const std::uint8_t* p) {
  constexpr std::uint64_t kSignBits = 0x8080808080808080ULL;
  std::uint64_t word = 0;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word ^ kSignBits;
}

// True when the n-byte key at a sorts below the one at b.
// REQUIRES: b is readable for max(n, 8) bytes (the key buffer is); a for n
// bytes up to aEnd. Keys of up to 8 bytes compare as one word when 8 bytes
// can be read from a before aEnd, others byte by byte; the result is the same.
inline bool isKeyBelow(const std::uint8_t* a, const std::uint8_t* aEnd, const std::uint8_t* b,
                       int n) {
  if (n <= kKeyWordBytes && aEnd - a >= kKeyWordBytes) {
    const int unusedBits = (kKeyWordBytes - n) * 8;
    return (orderedKeyWord(a) >> unusedBits) < (orderedKeyWord(b) >> unusedBits);
  }
  return compareKeys(a, b, n) < 0;
}

}  // namespace tembrola::tables
