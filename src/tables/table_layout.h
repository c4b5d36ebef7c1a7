// Byte layout of a record table: the image held in memory and the table file
// that stores it. The image goes to disk byte for byte, so these offsets are a
// file format; every other file of this folder takes them from here.
//
// Table file:
//   offset 0  u8    file marker 0xFD (written, never checked on reading)
//   offset 1  u16   zero
//   offset 3  u16   zero
//   offset 5  u16   image length in bytes (= size in paragraphs * 16)
//   offset 7  ...   the image, then any bytes a longer file carries (kept, ignored)
//
// Table image (all 16-bit fields little-endian):
//   offset 0  u16   key length: leading bytes of a slot that form its key
//   offset 2  u16   slot count
//   offset 4  u16   size in paragraphs of the whole image, header included
//   offset 6  u16   record length: bytes per slot, key included
//   offset 8  u8    dirty flag: nonzero once the table changed since loading
//   offset 9  7*u8  zero
//   offset 16 ...   slot n at 16 + (n - 1) * record length, n = 1 .. slot count
//   then            filler 0xFF up to the end of the image
//
// First byte of a slot: 0xFF never used (the first one ends every scan),
// 0xFA deleted, bit 7 set a marked live record, bit 7 clear a live record.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tembrola::tables::layout {

// File header.
inline constexpr std::size_t kFileMarkerOffset = 0;
inline constexpr std::uint8_t kFileMarker = 0xFD;
inline constexpr std::size_t kFileLengthOffset = 5;
inline constexpr std::size_t kFileHeaderSize = 7;

// Table header at the start of the image.
inline constexpr std::size_t kKeyLengthOffset = 0;
inline constexpr std::size_t kSlotCountOffset = 2;
inline constexpr std::size_t kParagraphsOffset = 4;
inline constexpr std::size_t kRecordLengthOffset = 6;
inline constexpr std::size_t kDirtyOffset = 8;
inline constexpr std::size_t kTableHeaderSize = 16;
inline constexpr std::size_t kFirstSlotOffset = kTableHeaderSize;

// Sizes and limits.
inline constexpr std::size_t kParagraph = 16;
inline constexpr int kMinParagraphs = 2;
inline constexpr int kMaxParagraphs = 4095;  // image length must fit the u16 field
inline constexpr std::size_t kMaxImageLength = kMaxParagraphs * kParagraph;
inline constexpr int kMaxRecordLength = 47;  // a record travels in a string of at most 47
inline constexpr std::size_t kKeyBufferSize = kMaxRecordLength + 1;  // + terminating zero

// Slot markers and flag values.
inline constexpr std::uint8_t kNeverUsed = 0xFF;
inline constexpr std::uint8_t kDeleted = 0xFA;
inline constexpr std::uint8_t kMark = 0x80;
inline constexpr std::uint8_t kFiller = 0xFF;
inline constexpr std::uint8_t kDirty = 1;
inline constexpr std::uint8_t kClean = 0;
// next smallest starts from a key above every key whose first byte is below it.
inline constexpr std::uint8_t kAboveEveryKey = 0x7F;

// Case folding of key bytes: 'a'..'z' lose this bit.
inline constexpr std::uint8_t kFoldFirst = 0x61;
inline constexpr std::uint8_t kFoldLast = 0x7A;
inline constexpr std::uint8_t kFoldBit = 0x20;

// Table numbers.
inline constexpr int kFirstTable = 1;
inline constexpr int kTableCount = 8;

// Reads a little-endian 16-bit field; REQUIRES: offset + 2 bytes lie inside p's buffer.
inline constexpr int readU16(const std::uint8_t* p, std::size_t offset) {
  return p[offset] | (p[offset + 1] << 8);
}

// Writes the low 16 bits of value little-endian.
inline constexpr void writeU16(std::uint8_t* p, std::size_t offset, int value) {
  p[offset] = static_cast<std::uint8_t>(value & 0xFF);
  p[offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

}  // namespace tembrola::tables::layout
