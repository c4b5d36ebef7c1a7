// How keys are folded and ordered. Key bytes 'a'..'z' are stored and searched
// in upper case; keys compare byte by byte with every byte taken as a signed
// 8-bit value (0x80..0xFF sort below 0x00), over the key length only.
// Inline: these run once per slot in every ordered scan.
#pragma once

#include <bit>
#include <cstddef>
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

// Folds n bytes from `from` into `to`, eight at a time where it can: in each
// byte, bit 7 of x + 0x1F says x >= 0x61 and bit 7 of x + 0x05 says
// x >= 0x7B (x is the byte without bit 7, so no sum carries into the next
// byte); a byte with bit 7 clear in range loses bit 5.
inline void foldKeyBytes(const std::uint8_t* from, std::uint8_t* to, std::size_t n) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  constexpr std::uint64_t kToAtLeastSmallA = 0x1F1F1F1F1F1F1F1FULL;  // 0x80 - 0x61
  constexpr std::uint64_t kToAboveSmallZ = 0x0505050505050505ULL;    // 0x80 - 0x7B
  constexpr int kHighToFoldBit = 2;                                   // 0x80 >> 2 == 0x20
  std::size_t i = 0;
  for (; i + sizeof(std::uint64_t) <= n; i += sizeof(std::uint64_t)) {
    std::uint64_t word = 0;
    std::memcpy(&word, from + i, sizeof word);
    const std::uint64_t low = word & kLow7;
    const std::uint64_t inRange =
        (low + kToAtLeastSmallA) & ~(low + kToAboveSmallZ) & ~word & kHigh;
    word ^= inRange >> kHighToFoldBit;
    std::memcpy(to + i, &word, sizeof word);
  }
  for (; i < n; ++i) to[i] = foldKeyByte(from[i]);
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
