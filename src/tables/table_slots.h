// A loaded table as the engine holds it, and a view of it as numbered slots.
// Every slot the view hands out lies wholly inside the image, whatever slot
// number a caller gives or a file's header claims beyond what checkImage
// guarantees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "tables/table_image.h"
#include "tables/table_layout.h"

namespace tembrola::tables {

// A loaded table: its image and the shape read from it once at loading (the
// header fields never change while the table is open).
struct OpenTable {
  std::vector<std::uint8_t> image;
  TableShape shape;
  int slotsInImage = 0;  // slots lying wholly inside the image, spare slots included

  // REQUIRES: checkImage(image) == 0.
  static OpenTable adopt(std::vector<std::uint8_t> image) {
    const TableShape shape = shapeOf(image);
    const auto whole = (image.size() - layout::kFirstSlotOffset) /
                       static_cast<std::size_t>(shape.recordLength);
    return OpenTable{std::move(image), shape, static_cast<int>(whole)};
  }
};

class Slots {
 public:
  explicit Slots(OpenTable& table) : table_(table) {}

  int keyLength() const { return table_.shape.keyLength; }
  int recordLength() const { return table_.shape.recordLength; }
  int slotCount() const { return table_.shape.slotCount; }
  // Readable: any slot from 1 to the last whole slot of the image.
  bool isInImage(int slot) const { return slot >= 1 && slot <= table_.slotsInImage; }
  // Writable: slots 1 to slot count.
  bool isWritable(int slot) const { return slot >= 1 && slot <= table_.shape.slotCount; }

  // REQUIRES: isInImage(slot).
  std::uint8_t* at(int slot) {
    return table_.image.data() + layout::kFirstSlotOffset +
           static_cast<std::size_t>(slot - 1) * static_cast<std::size_t>(recordLength());
  }
  // One past the last byte of the image.
  const std::uint8_t* end() const { return table_.image.data() + table_.image.size(); }

  // Where every scan stops: at the end marker, or behind the last whole slot
  // when a file left no end marker.
  bool isScanEnd(int slot) { return !isInImage(slot) || at(slot)[0] == layout::kNeverUsed; }

  bool isDirty() const { return table_.image[layout::kDirtyOffset] != layout::kClean; }
  void setDirty() { table_.image[layout::kDirtyOffset] = layout::kDirty; }
  void setClean() { table_.image[layout::kDirtyOffset] = layout::kClean; }

 private:
  OpenTable& table_;
};

}  // namespace tembrola::tables
