// Key folding and the signed byte order of keys, on both the word-at-a-time
// and the byte-at-a-time paths.
#include "tables/key_order.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace tembrola::tables {
namespace {

struct OrderCase {
  const char* name;
  std::string a;
  std::string b;
  bool below;  // a sorts below b over a's length
};

class KeyOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(KeyOrder, BytesCompareAsSignedValues) {
  const OrderCase& c = GetParam();
  // n is a's length, so only the first n bytes of b take part; "AB" against "ABZ" compares equal
  // and is not below.
  const int n = static_cast<int>(c.a.size());
  std::array<std::uint8_t, 48> buffer{};
  std::copy(c.b.begin(), c.b.end(), buffer.begin());
  // The slot key once with room for a whole word behind it, once without.
  std::array<std::uint8_t, 64> roomy{};
  std::copy(c.a.begin(), c.a.end(), roomy.begin());
  std::array<std::uint8_t, 64> tight{};
  // tight puts a flush against the array's end, so any read past a's n bytes would leave the
  // array; roomy has 64 - n zero bytes behind a.
  std::copy(c.a.begin(), c.a.end(), tight.end() - n);
  EXPECT_EQ(isKeyBelow(roomy.data(), roomy.data() + roomy.size(), buffer.data(), n), c.below);
  // The second argument of isKeyBelow is the end of the slot's memory, which is what separates the
  // two paths.
  EXPECT_EQ(isKeyBelow(tight.end() - n, tight.end(), buffer.data(), n), c.below);
  // compareKeys takes no end pointer, so it runs only on roomy.
  EXPECT_EQ(compareKeys(roomy.data(), buffer.data(), n) < 0, c.below);
}

// Bytes compare signed: 0x90 is -112 and sorts below 0x00, 0x81 below 0x01, and 0x7F is the
// highest; the nine-byte cases put the deciding byte after the first eight.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyOrder,
    ::testing::Values(OrderCase{"Equal", "AB", "AB", false},
                      OrderCase{"FirstByteLower", "AZ", "BA", true},
                      OrderCase{"FirstByteHigher", "BA", "AZ", false},
                      OrderCase{"HighByteSortsBelowZero", std::string("A\x90", 2),
                                std::string("A\x00", 2), true},
                      OrderCase{"ZeroAboveHighByte", std::string("A\x00", 2),
                                std::string("A\x90", 2), false},
                      OrderCase{"7FAboveEveryKeyByte", "A\x7F", "A\x7E", false},
                      OrderCase{"OnlyKeyLengthCounts", "AB", "ABZ", false},
                      OrderCase{"DateKeys", std::string("\x2C" "03/05"), std::string("\x2C" "03/15"), true},
                      OrderCase{"EightBytes", "ABCDEFGH", "ABCDEFGI", true},
                      OrderCase{"NineBytesLastDecides", "ABCDEFGHI", "ABCDEFGHJ", true},
                      OrderCase{"NineBytesSigned", "ABCDEFGH\x81", "ABCDEFGH\x01", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FoldKeyByte, OnlySmallLettersChange) {
  for (int byte = 0; byte < 256; ++byte) {
    // Exactly the 26 values 'a'..'z' move down by 32; every other value, high bytes included,
    // stays.
    const int expected = (byte >= 'a' && byte <= 'z') ? byte - 32 : byte;
    EXPECT_EQ(foldKeyByte(static_cast<std::uint8_t>(byte)), expected) << byte;
  }
}

TEST(FoldKeyBytes, FoldsEveryByteAsFoldKeyByteDoesAtEveryLengthAndOffset) {
  std::array<std::uint8_t, 256> all{};
  for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  // Offsets 0 to 7 and lengths 0, 7, 14 and on give unaligned starts and ragged ends; the 0xEE
  // fill shows any byte written past n.
  for (std::size_t offset = 0; offset < 8; ++offset) {
    for (std::size_t n = 0; n + offset <= all.size(); n += 7) {
      std::array<std::uint8_t, 256> folded{};
      folded.fill(0xEE);
      foldKeyBytes(all.data() + offset, folded.data(), n);
      for (std::size_t i = 0; i < folded.size(); ++i) {
        // The guard keeps the read inside all once offset + i passes 255; those positions lie past
        // n and expect 0xEE anyway.
        const int in = all[offset + i < all.size() ? offset + i : 0];
        const int expected = i >= n ? 0xEE : (in >= 'a' && in <= 'z') ? in - 32 : in;
        ASSERT_EQ(folded[i], expected) << "offset " << offset << " length " << n << " at " << i;
      }
    }
  }
}

}  // namespace
}  // namespace tembrola::tables
