// The shape of a record table image (key length, slot count, size, record
// length) and the checks that decide whether a block of bytes can be worked on
// as a table. The engine relies on these checks: once an image has passed
// checkImage, every slot from 1 to the slot count lies wholly inside it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tembrola::tables {

// The four header fields that fix a table's shape; they never change after
// the table file is made.
struct TableShape {
  int keyLength = 0;     // leading bytes of a record that form its key
  int slotCount = 0;     // number of slots
  int paragraphs = 0;    // size of the whole image in 16-byte paragraphs
  int recordLength = 0;  // bytes per slot, key included
};

// The shape stored in an image's table header.
// REQUIRES: image.size() >= layout::kTableHeaderSize.
TableShape shapeOf(std::span<const std::uint8_t> image);

// True when a table of this shape can be made: 1 <= key length <= record
// length <= 47, a size of 2 to 4095 paragraphs, and slots that fit the image.
bool isUsableShape(const TableShape& shape);

// 0 when the image describes a usable table whose size field matches the
// image's length; EINVAL otherwise (too short for a header, or a header that
// lies about the image).
int checkImage(std::span<const std::uint8_t> image);

// Size in paragraphs for a new table by the sizing rule: room for the table
// header, the slots and one spare slot that stays filler, rounded half to
// even, plus one paragraph. 500 slots of 40 bytes give 1255.
int paragraphsFor(int slotCount, int recordLength);

// A fresh image of the shape: table header with the dirty flag set, every
// slot never used, filler to the end.
// REQUIRES: isUsableShape(shape).
std::vector<std::uint8_t> makeEmptyImage(const TableShape& shape);

}  // namespace tembrola::tables
