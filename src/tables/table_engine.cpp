/*
 * Keeps the open tables as in-memory images, one place for each table number from kFirstTable.
 * Callers drive them through call or dispatch with an op code, a table, a slot and a string, and
 * the result replaces the slot: a slot number, or 0 for not found, refused or done. Many
 * operations fold the string into the shared key buffer in upper case. Later steps read that
 * buffer back: load and save take the file name from it, and nextSmallest keeps its running
 * minimum in it. A mark bit in each record's first byte lets scans return each record once, until
 * clearMarks resets the bits.
 */
#include "tables/table_engine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tables/key_order.h"
#include "tables/table_image.h"

namespace tembrola::tables {

using namespace layout;

namespace {

// The mark sits in the first byte, the same byte that reads kDeleted or kNeverUsed for a slot with
// no record.
bool isMarked(std::uint8_t first) { return (first & kMark) != 0; }

// Copies a record into the start of s, as much of it as s holds.
void copyRecordOut(const std::uint8_t* slot, int recordLength, std::string& s) {
  // The string is never resized, so its size limits the copy: a 10-byte string gets the first 10
  // bytes of a 40-byte record.
  const std::size_t n = std::min(static_cast<std::size_t>(recordLength), s.size());
  std::memcpy(s.data(), slot, n);
}

}  // namespace

TableEngine::TableEngine(std::filesystem::path directory) : directory_(std::move(directory)) {}

OpenTable* TableEngine::openTable(int table) {
  // A table number out of range and a table that is not loaded both give nullptr, so each
  // operation returns 0 for either.
  if (table < kFirstTable || table >= kFirstTable + kTableCount) return nullptr;
  auto& entry = tables_[static_cast<std::size_t>(table - kFirstTable)];
  return entry ? &*entry : nullptr;
}

bool TableEngine::isOpen(int table) const {
  // A table whose image is empty also counts as not open.
  return !image(table).empty();
}

std::span<const std::uint8_t> TableEngine::image(int table) const {
  if (table < kFirstTable || table >= kFirstTable + kTableCount) return {};
  const auto& entry = tables_[static_cast<std::size_t>(table - kFirstTable)];
  if (!entry) return {};
  return entry->image;
}

bool TableEngine::isValidString(const std::string& s) {
  // Empty strings and strings longer than kMaxRecordLength are refused; the operations that check
  // this then return 0.
  return !s.empty() && s.size() <= static_cast<std::size_t>(kMaxRecordLength);
}

void TableEngine::fillKeyBuffer(const std::string& s) {
  // One byte is kept for the terminating zero, so a longer string is cut to the buffer size less
  // one.
  const std::size_t n = std::min(s.size(), keyBuffer_.size() - 1);
  foldKeyBytes(reinterpret_cast<const std::uint8_t*>(s.data()), keyBuffer_.data(), n);
  keyBuffer_[n] = 0;
}

std::filesystem::path TableEngine::fileNameFromKeyBuffer() const {
  const auto* begin = reinterpret_cast<const char*>(keyBuffer_.data());
  std::string name(begin, ::strnlen(begin, keyBuffer_.size()));
  const auto last = name.find_last_not_of(' ');
  // Trailing blanks are dropped: "data.tbl  " gives "DATA.TBL" once folded. An all-blank name
  // gives an empty path, which load and save report as ENOENT.
  name.erase(last == std::string::npos ? 0 : last + 1);
  return name;
}

int TableEngine::clearMarks(int table) {
  OpenTable* open = openTable(table);
  if (open == nullptr) return 0;
  Slots slots(*open);
  int count = 0;
  // Deleted slots are left untouched and not counted; every other slot up to the scan end loses
  // its mark and counts toward the result.
  for (int j = 1; !slots.isScanEnd(j); ++j) {
    std::uint8_t& first = slots.at(j)[0];
    if (first == kDeleted) continue;
    first = static_cast<std::uint8_t>(first & ~kMark);
    ++count;
  }
  return count;
}

int TableEngine::findFreeSlot(int table, const std::string& s) {
  OpenTable* open = openTable(table);
  if (open == nullptr || !isValidString(s)) return 0;
  fillKeyBuffer(s);
  Slots slots(*open);
  // Unlike the scans, this runs over every slot up to slotCount and takes the first deleted or
  // never-used one; a full table gives 0.
  for (int j = 1; j <= slots.slotCount(); ++j) {
    const std::uint8_t first = slots.at(j)[0];
    if (first == kDeleted || first == kNeverUsed) return j;
  }
  return 0;
}

int TableEngine::writeSlot(int table, int slot, const std::string& s) {
  OpenTable* open = openTable(table);
  if (open == nullptr || !isValidString(s)) return 0;
  Slots slots(*open);
  // The string must hold a whole record, because the part after the key is copied straight from
  // it.
  if (s.size() < static_cast<std::size_t>(slots.recordLength())) return 0;
  fillKeyBuffer(s);
  slots.setDirty();
  if (!slots.isWritable(slot)) return 0;
  std::uint8_t* p = slots.at(slot);
  const auto keyLength = static_cast<std::size_t>(slots.keyLength());
  const auto recordLength = static_cast<std::size_t>(slots.recordLength());
  // The key part is stored folded from the key buffer, the rest as given: with key length 4 and
  // record length 10, bytes 0..3 are upper-cased and bytes 4..9 are raw.
  std::memcpy(p, keyBuffer_.data(), keyLength);
  std::memcpy(p + keyLength, s.data() + keyLength, recordLength - keyLength);
  return slot;
}

int TableEngine::findKey(int table, int fromSlot, std::string& s) {
  OpenTable* open = openTable(table);
  if (open == nullptr || !isValidString(s)) return 0;
  Slots slots(*open);
  // The string must cover the key. When the record is longer than its key, the matching record is
  // copied back into the string.
  if (s.size() < static_cast<std::size_t>(slots.keyLength())) return 0;
  fillKeyBuffer(s);
  if (!slots.isInImage(fromSlot)) return 0;
  // The search starts at the given slot, so passing the last found slot plus one goes on to the
  // next record with the same key.
  for (int j = fromSlot; !slots.isScanEnd(j); ++j) {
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
  OpenTable* open = openTable(table);
  if (open == nullptr) return 0;
  Slots slots(*open);
  slots.setDirty();
  if (!slots.isWritable(slot)) return 0;
  // Only the first byte changes; the slot becomes reusable through findFreeSlot.
  slots.at(slot)[0] = kDeleted;
  return slot;
}

int TableEngine::nextUnmarked(int table, std::string& s) {
  OpenTable* open = openTable(table);
  if (open == nullptr) return 0;
  Slots slots(*open);
  for (int j = 1; !slots.isScanEnd(j); ++j) {
    std::uint8_t* p = slots.at(j);
    // Each call returns the first unmarked record in slot order and marks it, so repeated calls
    // walk the table until 0.
    if (isMarked(p[0])) continue;
    copyRecordOut(p, slots.recordLength(), s);
    p[0] = static_cast<std::uint8_t>(p[0] | kMark);
    return j;
  }
  return 0;
}

int TableEngine::markBelowKey(int table, const std::string& s) {
  OpenTable* open = openTable(table);
  if (open == nullptr || !isValidString(s)) return 0;
  Slots slots(*open);
  if (s.size() < static_cast<std::size_t>(slots.keyLength())) return 0;
  fillKeyBuffer(s);
  // Marks every unmarked record whose key sorts below the given key in signed byte order, so that
  // later nextSmallest and nextUnmarked calls skip them. The result is always 0.
  for (int j = 1; !slots.isScanEnd(j); ++j) {
    std::uint8_t* p = slots.at(j);
    if (isMarked(p[0])) continue;
    if (isKeyBelow(p, slots.end(), keyBuffer_.data(), slots.keyLength()))
      p[0] = static_cast<std::uint8_t>(p[0] | kMark);
  }
  return 0;
}

int TableEngine::nextSmallest(int table, std::string& s) {
  OpenTable* open = openTable(table);
  if (open == nullptr) return 0;
  Slots slots(*open);
  // The key buffer holds the running minimum; only its first byte is reset,
  // the rest carries over from the previous call.
  keyBuffer_[0] = kAboveEveryKey;
  // isKeyBelow is strict, so among equal keys the earliest slot wins: with keys B, A, A in slots
  // 1..3, slot 2 is chosen.
  int found = 0;
  for (int j = 1; !slots.isScanEnd(j); ++j) {
    const std::uint8_t* p = slots.at(j);
    if (isMarked(p[0])) continue;
    if (isKeyBelow(p, slots.end(), keyBuffer_.data(), slots.keyLength())) {
      found = j;
      std::memcpy(keyBuffer_.data(), p, static_cast<std::size_t>(slots.keyLength()));
    }
  }
  if (found == 0) return 0;
  std::uint8_t* p = slots.at(found);
  copyRecordOut(p, slots.recordLength(), s);
  // Marking the chosen record makes repeated calls return records in ascending key order until
  // none is left unmarked.
  p[0] = static_cast<std::uint8_t>(p[0] | kMark);
  return found;
}

int TableEngine::load(int table, const std::string& fileName) {
  if (table < kFirstTable || table >= kFirstTable + kTableCount) return 0;
  if (!isValidString(fileName)) return 0;
  fillKeyBuffer(fileName);
  auto& entry = tables_[static_cast<std::size_t>(table - kFirstTable)];
  // The table is dropped before the file is read, so a failed load leaves it closed.
  entry.reset();
  const std::filesystem::path name = fileNameFromKeyBuffer();
  if (name.empty()) return kLoadOpenFailed + ENOENT;
  std::vector<std::uint8_t> image;
  const int code = loadTableFile(directory_ / name, fileHeader_, image);
  if (code != 0) return code;
  entry = OpenTable::adopt(std::move(image));
  return 0;
}

int TableEngine::save(int table, const std::string& fileName) {
  OpenTable* open = openTable(table);
  if (open == nullptr || !isValidString(fileName)) return 0;
  fillKeyBuffer(fileName);
  Slots slots(*open);
  // A clean table is not written. After a successful write, or when nothing needed writing, the
  // table is released; after a failure it stays open and dirty.
  if (slots.isDirty()) {
    slots.setClean();
    const std::filesystem::path name = fileNameFromKeyBuffer();
    if (name.empty()) {
      slots.setDirty();
      lastSaveCause_ = ENOENT;
      return kSaveOpenFailed + ENOENT;
    }
    const int code = saveTableFile(directory_ / name, fileHeader_, open->image, fileCalls_, &lastSaveCause_);
    if (code != 0) {
      slots.setDirty();  // still unsaved: a later save must write it
      return code;
    }
  }
  // Reached only when no write failed, so a saved table must be loaded again before further use.
  tables_[static_cast<std::size_t>(table - kFirstTable)].reset();
  return 0;
}

int TableEngine::createFile(const TableShape& shape) {
  // Shares the file calls and the last cause with save, so lastSaveCause_ tells why whichever of
  // the two ran last failed.
  return createTableFile(directory_, shape, fileCalls_, &lastSaveCause_);
}

int TableEngine::readSlot(int table, int slot, std::string& s) {
  OpenTable* open = openTable(table);
  if (open == nullptr || !isValidString(s)) return 0;
  fillKeyBuffer(s);
  Slots slots(*open);
  if (!slots.isInImage(slot)) return 0;
  // Reading changes no mark, so it does not disturb an ongoing scan.
  copyRecordOut(slots.at(slot), slots.recordLength(), s);
  return slot;
}

void TableEngine::release(int table) {
  if (table < kFirstTable || table >= kFirstTable + kTableCount) return;
  // Drops the image without saving, dirty or not.
  tables_[static_cast<std::size_t>(table - kFirstTable)].reset();
}

int TableEngine::dispatch(int op, int table, int slot, std::string& s) {
  // For FindKey, the slot argument is the slot the search starts from.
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
  if (openTable(table) != nullptr && isValidString(s)) fillKeyBuffer(s);
  return 0;
}

void TableEngine::call(std::int16_t& op, std::int16_t& table, std::int16_t& slot,
                       std::string& s) {
  // The result overwrites the caller's slot, so the found slot or 0 comes back in the same
  // variable; op and table are left as they were.
  slot = static_cast<std::int16_t>(dispatch(op, table, slot, s));
}

}  // namespace tembrola::tables
