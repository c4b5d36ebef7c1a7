#include "tables/table_image.h"

#include <cerrno>

#include "tables/table_layout.h"

namespace tembrola::tables {

using namespace layout;

TableShape shapeOf(std::span<const std::uint8_t> image) {
  const std::uint8_t* p = image.data();
  return TableShape{readU16(p, kKeyLengthOffset), readU16(p, kSlotCountOffset),
                    readU16(p, kParagraphsOffset), readU16(p, kRecordLengthOffset)};
}

bool isUsableShape(const TableShape& shape) {
  if (shape.recordLength < 1 || shape.recordLength > kMaxRecordLength) return false;
  if (shape.keyLength < 1 || shape.keyLength > shape.recordLength) return false;
  if (shape.paragraphs < kMinParagraphs || shape.paragraphs > kMaxParagraphs) return false;
  if (shape.slotCount < 0) return false;
  const long slotsEnd = static_cast<long>(kFirstSlotOffset) +
                        static_cast<long>(shape.slotCount) * shape.recordLength;
  return slotsEnd <= static_cast<long>(shape.paragraphs) * static_cast<long>(kParagraph);
}

int checkImage(std::span<const std::uint8_t> image) {
  if (image.size() < kTableHeaderSize) return EINVAL;
  const TableShape shape = shapeOf(image);
  if (!isUsableShape(shape)) return EINVAL;
  if (static_cast<std::size_t>(shape.paragraphs) * kParagraph != image.size()) return EINVAL;
  return 0;
}

int paragraphsFor(int slotCount, int recordLength) {
  // ((slots + 1) * record length + 16) / 16 to the nearest integer, a half
  // going to the even neighbour, done exactly in integers.
  const int bytes = (slotCount + 1) * recordLength + static_cast<int>(kTableHeaderSize);
  const int para = static_cast<int>(kParagraph);
  int whole = bytes / para;
  const int rest = bytes % para;
  const int half = para / 2;
  if (rest > half || (rest == half && whole % 2 != 0)) ++whole;
  return whole + 1;
}

std::vector<std::uint8_t> makeEmptyImage(const TableShape& shape) {
  std::vector<std::uint8_t> image(static_cast<std::size_t>(shape.paragraphs) * kParagraph,
                                  kFiller);
  std::uint8_t* p = image.data();
  for (std::size_t i = 0; i < kTableHeaderSize; ++i) p[i] = 0;
  writeU16(p, kKeyLengthOffset, shape.keyLength);
  writeU16(p, kSlotCountOffset, shape.slotCount);
  writeU16(p, kParagraphsOffset, shape.paragraphs);
  writeU16(p, kRecordLengthOffset, shape.recordLength);
  p[kDirtyOffset] = kDirty;
  return image;
}

}  // namespace tembrola::tables
