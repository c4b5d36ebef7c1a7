#include "tables/table_engine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tables/table_image.h"

namespace tembrola::tables {

using namespace layout;

namespace {

// An open image seen as slots. Every slot it hands out lies wholly inside the
// image, whatever the header claims beyond what checkImage guarantees.
class Slots {
 public:
  explicit Slots(std::vector<std::uint8_t>& image)
      : image_(image),
        shape_(shapeOf(image)),
        inImage_(static_cast<int>((image.size() - kFirstSlotOffset) /
                                  static_cast<std::size_t>(shape_.recordLength))) {}

  int keyLength() const { return shape_.keyLength; }
  int recordLength() const { return shape_.recordLength; }
  int slotCount() const { return shape_.slotCount; }
  // Slots from 1 to this lie wholly inside the image (the spare slot too).
  int slotsInImage() const { return inImage_; }
  bool isInImage(int slot) const { return slot >= 1 && slot <= inImage_; }
  bool isWritable(int slot) const { return slot >= 1 && slot <= shape_.slotCount; }

  // REQUIRES: isInImage(slot).
  std::uint8_t* at(int slot) {
    return image_.data() + kFirstSlotOffset +
           static_cast<std::size_t>(slot - 1) * static_cast<std::size_t>(shape_.recordLength);
  }

  // The slots visited by a scan from `first`: up to the end marker (exclusive)
  // or the last slot of the image. Gives the slot after the last one visited.
  int scanEnd(int first) {
    int slot = first;
    while (isInImage(slot) && at(slot)[0] != kNeverUsed) ++slot;
    return slot;
  }

  void setDirty() { image_[kDirtyOffset] = kDirty; }
  bool isDirty() const { return image_[kDirtyOffset] != kClean; }
  void setClean() { image_[kDirtyOffset] = kClean; }

 private:
  std::vector<std::uint8_t>& image_;
  TableShape shape_;
  int inImage_;
};

bool isMarked(std::uint8_t first) { return (first & kMark) != 0; }

// Compares n key bytes, each taken as a signed 8-bit value.
int compareKeys(const std::uint8_t* a, const std::uint8_t* b, int n) {
  for (int i = 0; i < n; ++i) {
    const auto x = static_cast<std::int8_t>(a[i]);
    const auto y = static_cast<std::int8_t>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

std::uint8_t foldKeyByte(std::uint8_t byte) {
  return (byte >= kFoldFirst && byte <= kFoldLast) ? static_cast<std::uint8_t>(byte & ~kFoldBit)
                                                   : byte;
}

// Copies a record into the start of s, as much of it as s holds.
void copyRecordOut(const std::uint8_t* slot, int recordLength, std::string& s) {
  const std::size_t n = std::min(static_cast<std::size_t>(recordLength), s.size());
  std::memcpy(s.data(), slot, n);
}

}  // namespace

TableEngine::TableEngine(std::filesystem::path directory) : directory_(std::move(directory)) {}

TableEngine::Image* TableEngine::openImage(int table) {
  if (table < kFirstTable || table >= kFirstTable + kTableCount) return nullptr;
  Image& image = images_[static_cast<std::size_t>(table - kFirstTable)];
  return image.empty() ? nullptr : &image;
}

bool TableEngine::isOpen(int table) const {
  return !image(table).empty();
}

std::span<const std::uint8_t> TableEngine::image(int table) const {
  if (table < kFirstTable || table >= kFirstTable + kTableCount) return {};
  return images_[static_cast<std::size_t>(table - kFirstTable)];
}

bool TableEngine::isValidString(const std::string& s) {
  return !s.empty() && s.size() <= static_cast<std::size_t>(kMaxRecordLength);
}

void TableEngine::fillKeyBuffer(const std::string& s) {
  std::size_t i = 0;
  for (; i < s.size(); ++i) keyBuffer_[i] = foldKeyByte(static_cast<std::uint8_t>(s[i]));
  keyBuffer_[i] = 0;
}

std::filesystem::path TableEngine::fileNameFromKeyBuffer() const {
  const auto* begin = reinterpret_cast<const char*>(keyBuffer_.data());
  std::string name(begin, ::strnlen(begin, keyBuffer_.size()));
  const auto last = name.find_last_not_of(' ');
  name.erase(last == std::string::npos ? 0 : last + 1);
  return name;
}

int TableEngine::clearMarks(int table) {
  Image* image = openImage(table);
  if (image == nullptr) return 0;
  Slots slots(*image);
  const int end = slots.scanEnd(1);
  int count = 0;
  for (int j = 1; j < end; ++j) {
    std::uint8_t& first = slots.at(j)[0];
    if (first == kDeleted) continue;
    first = static_cast<std::uint8_t>(first & ~kMark);
    ++count;
  }
  return count;
}

int TableEngine::findFreeSlot(int table, const std::string& s) {
  Image* image = openImage(table);
  if (image == nullptr || !isValidString(s)) return 0;
  fillKeyBuffer(s);
  Slots slots(*image);
  for (int j = 1; j <= slots.slotCount(); ++j) {
    const std::uint8_t first = slots.at(j)[0];
    if (first == kDeleted || first == kNeverUsed) return j;
  }
  return 0;
}

int TableEngine::writeSlot(int table, int slot, const std::string& s) {
  Image* image = openImage(table);
  if (image == nullptr || !isValidString(s)) return 0;
  Slots slots(*image);
  if (s.size() < static_cast<std::size_t>(slots.recordLength())) return 0;
  fillKeyBuffer(s);
  slots.setDirty();
  if (!slots.isWritable(slot)) return 0;
  std::uint8_t* p = slots.at(slot);
  const auto keyLength = static_cast<std::size_t>(slots.keyLength());
  const auto recordLength = static_cast<std::size_t>(slots.recordLength());
  std::memcpy(p, keyBuffer_.data(), keyLength);
  std::memcpy(p + keyLength, s.data() + keyLength, recordLength - keyLength);
  return slot;
}

int TableEngine::findKey(int table, int fromSlot, std::string& s) {
  Image* image = openImage(table);
  if (image == nullptr || !isValidString(s)) return 0;
  Slots slots(*image);
  if (s.size() < static_cast<std::size_t>(slots.keyLength())) return 0;
  fillKeyBuffer(s);
  if (!slots.isInImage(fromSlot)) return 0;
  const int end = slots.scanEnd(fromSlot);
  for (int j = fromSlot; j < end; ++j) {
    const std::uint8_t* p = slots.at(j);
    if (p[0] == kDeleted) continue;
    if (std::memcmp(p, keyBuffer_.data(), static_cast<std::size_t>(slots.keyLength())) != 0)
      continue;
    if (slots.recordLength() != slots.keyLength()) copyRecordOut(p, slots.recordLength(), s);
    return j;
  }
  return 0;
}

int TableEngine::deleteSlot(int table, int slot) {
  Image* image = openImage(table);
  if (image == nullptr) return 0;
  Slots slots(*image);
  slots.setDirty();
  if (!slots.isWritable(slot)) return 0;
  slots.at(slot)[0] = kDeleted;
  return slot;
}

int TableEngine::nextUnmarked(int table, std::string& s) {
  Image* image = openImage(table);
  if (image == nullptr) return 0;
  Slots slots(*image);
  const int end = slots.scanEnd(1);
  for (int j = 1; j < end; ++j) {
    std::uint8_t* p = slots.at(j);
    if (isMarked(p[0])) continue;
    copyRecordOut(p, slots.recordLength(), s);
    p[0] = static_cast<std::uint8_t>(p[0] | kMark);
    return j;
  }
  return 0;
}

int TableEngine::markBelowKey(int table, const std::string& s) {
  Image* image = openImage(table);
  if (image == nullptr || !isValidString(s)) return 0;
  Slots slots(*image);
  if (s.size() < static_cast<std::size_t>(slots.keyLength())) return 0;
  fillKeyBuffer(s);
  const int end = slots.scanEnd(1);
  for (int j = 1; j < end; ++j) {
    std::uint8_t* p = slots.at(j);
    if (isMarked(p[0])) continue;
    if (compareKeys(p, keyBuffer_.data(), slots.keyLength()) < 0)
      p[0] = static_cast<std::uint8_t>(p[0] | kMark);
  }
  return 0;
}

int TableEngine::nextSmallest(int table, std::string& s) {
  Image* image = openImage(table);
  if (image == nullptr) return 0;
  Slots slots(*image);
  // The key buffer holds the running minimum; only its first byte is reset,
  // the rest carries over from the previous call.
  keyBuffer_[0] = kAboveEveryKey;
  int found = 0;
  const int end = slots.scanEnd(1);
  for (int j = 1; j < end; ++j) {
    const std::uint8_t* p = slots.at(j);
    if (isMarked(p[0])) continue;
    if (compareKeys(p, keyBuffer_.data(), slots.keyLength()) < 0) {
      found = j;
      std::memcpy(keyBuffer_.data(), p, static_cast<std::size_t>(slots.keyLength()));
    }
  }
  if (found == 0) return 0;
  std::uint8_t* p = slots.at(found);
  copyRecordOut(p, slots.recordLength(), s);
  p[0] = static_cast<std::uint8_t>(p[0] | kMark);
  return found;
}

int TableEngine::load(int table, const std::string& fileName) {
  if (table < kFirstTable || table >= kFirstTable + kTableCount) return 0;
  if (!isValidString(fileName)) return 0;
  fillKeyBuffer(fileName);
  Image& slot = images_[static_cast<std::size_t>(table - kFirstTable)];
  Image().swap(slot);
  const std::filesystem::path name = fileNameFromKeyBuffer();
  if (name.empty()) return kLoadOpenFailed + ENOENT;
  Image image;
  const int code = loadTableFile(directory_ / name, fileHeader_, image);
  if (code == 0) slot = std::move(image);
  return code;
}

int TableEngine::save(int table, const std::string& fileName) {
  Image* image = openImage(table);
  if (image == nullptr || !isValidString(fileName)) return 0;
  fillKeyBuffer(fileName);
  Slots slots(*image);
  if (slots.isDirty()) {
    slots.setClean();
    const std::filesystem::path name = fileNameFromKeyBuffer();
    if (name.empty()) return kSaveOpenFailed + ENOENT;
    const int code = saveTableFile(directory_ / name, fileHeader_, *image, fileCalls_);
    if (code != 0) return code;
  }
  Image().swap(*image);
  return 0;
}

int TableEngine::readSlot(int table, int slot, std::string& s) {
  Image* image = openImage(table);
  if (image == nullptr || !isValidString(s)) return 0;
  fillKeyBuffer(s);
  Slots slots(*image);
  if (!slots.isInImage(slot)) return 0;
  copyRecordOut(slots.at(slot), slots.recordLength(), s);
  return slot;
}

int TableEngine::dispatch(int op, int table, int slot, std::string& s) {
  switch (static_cast<TableOp>(op)) {
    case TableOp::ClearMarks: return clearMarks(table);
    case TableOp::FindFreeSlot: return findFreeSlot(table, s);
    case TableOp::WriteSlot: return writeSlot(table, slot, s);
    case TableOp::FindKey: return findKey(table, slot, s);
    case TableOp::DeleteSlot: return deleteSlot(table, slot);
    case TableOp::NextUnmarked: return nextUnmarked(table, s);
    case TableOp::MarkBelowKey: return markBelowKey(table, s);
    case TableOp::NextSmallest: return nextSmallest(table, s);
    case TableOp::Load: return load(table, s);
    case TableOp::Save: return save(table, s);
    case TableOp::ReadSlot: return readSlot(table, slot, s);
  }
  // Any other code takes the string like the others and does nothing with it.
  if (openImage(table) != nullptr && isValidString(s)) fillKeyBuffer(s);
  return 0;
}

void TableEngine::call(std::int16_t& op, std::int16_t& table, std::int16_t& slot,
                       std::string& s) {
  slot = static_cast<std::int16_t>(dispatch(op, table, slot, s));
}

}  // namespace tembrola::tables
