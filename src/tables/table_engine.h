// The record table engine: up to eight fixed-slot keyed tables held in memory
// as images, worked on by numbered operations. There is no index and no
// sorting; ordered access comes from a mark bit in each record's first byte
// (next smallest hands out the unmarked record with the smallest key and marks
// it; clear marks ends the pass).
//
// One engine state serves all tables: the 48-byte key buffer (every operation
// that takes a string first copies it there, key bytes 'a'..'z' folded to
// upper case, with a terminating zero; it also carries the running minimum of
// next smallest from one call to the next) and the 7-byte file header buffer
// of load and save. Calls must not overlap.
//
// Both faces share one implementation: call() takes the operation code and
// the four by-reference arguments the callers hold; the named operations
// return what call() would leave in the slot number (for write slot, delete
// slot and read slot: the slot given, or 0 when refused).
//
// Guards the callers may rely on:
//   - a table number outside 1..8, or one not loaded, does nothing and gives
//     0 (load opens any number in 1..8);
//   - an operation that takes a string refuses (does nothing, gives 0) a
//     string of length 0 or above 47; write slot also refuses one shorter
//     than the record length, find key and mark below key one shorter than
//     the key length (nothing, not even the key buffer, changes then);
//   - operations that hand back a record copy at most the string's length;
//   - no slot number reads or writes outside the image: read slot and find
//     key accept any slot that lies wholly inside the image (slot count + 1,
//     the spare slot, included) and give 0 for any other; scans stop at the
//     end marker or at the last whole slot of the image.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tables/table_file.h"
#include "tables/table_slots.h"
#include "tables/table_layout.h"

namespace tembrola::tables {

// Table numbers the program uses.
inline constexpr int kCalendarTable = 1;   // the open calendar
inline constexpr int kDirectoryTable = 2;  // the calendar directory
inline constexpr int kMergeTable = 3;      // the second calendar of a merge

// Operation codes of the numbered entry point.
enum class TableOp : std::int16_t {
  ClearMarks = 1,
  FindFreeSlot = 2,
  WriteSlot = 3,
  FindKey = 4,
  DeleteSlot = 5,
  NextUnmarked = 6,
  MarkBelowKey = 7,
  NextSmallest = 8,
  Load = 9,
  Save = 10,
  ReadSlot = 11,
};

class TableEngine {
 public:
  // Table files are named relative to `directory`.
  explicit TableEngine(std::filesystem::path directory = ".");

  // The numbered entry point. op and table are read only; slot carries the
  // slot addressed in and the result out; s carries a key, a record or a file
  // name and never changes length. An unknown op code gives 0.
  void call(std::int16_t& op, std::int16_t& table, std::int16_t& slot, std::string& s);

  // Unmarks every record before the end marker; the number of live records.
  int clearMarks(int table);
  // The first slot (1..slot count) that is never used or deleted, or 0 when full.
  int findFreeSlot(int table, const std::string& s);
  // Stores s in the slot: its key part case-folded, its data part as it is.
  // Sets the dirty flag, even for a slot outside 1..slot count (which gives 0).
  int writeSlot(int table, int slot, const std::string& s);
  // From fromSlot on, the first unmarked live record whose key equals s's key,
  // copied into s; its slot number, or 0.
  int findKey(int table, int fromSlot, std::string& s);
  // Marks the slot deleted; sets the dirty flag (also when refused with 0).
  int deleteSlot(int table, int slot);
  // The first unmarked live record, copied into s and marked; its slot, or 0.
  int nextUnmarked(int table, std::string& s);
  // Marks every unmarked live record whose key is below s's key; gives 0.
  int markBelowKey(int table, const std::string& s);
  // The unmarked live record with the smallest key (lowest slot among equal
  // keys), copied into s and marked; its slot, or 0.
  int nextSmallest(int table, std::string& s);
  // Reads the named table file into the table number; 0 or a result code
  // (table_file.h). A failed load leaves the table number closed. File names
  // are case folded like keys, lose their trailing blanks and name a file of
  // directory(); a name of blanks only is a missing file (1002, and 2002 for
  // save).
  int load(int table, const std::string& fileName);
  // Writes the table to the named existing file if it changed (clearing the
  // dirty flag first), then closes the table number; 0 or a result code. A
  // failed write leaves the table loaded and still dirty, so it can be saved again.
  int save(int table, const std::string& fileName);
  // Copies the slot's bytes as they stand (markers and marks too) into s.
  int readSlot(int table, int slot, std::string& s);
  // Closes the table number without writing anything, whatever its dirty flag
  // says: for a table that was only read. Not one of the numbered operations.
  void release(int table);

  bool isOpen(int table) const;
  // The image of an open table, or an empty view.
  std::span<const std::uint8_t> image(int table) const;
  const std::filesystem::path& directory() const { return directory_; }

  // Writes a new empty table of the given shape into the existing file "TEMPKEY.KEY" of
  // directory() (createTableFile), through the same file calls as save; 0 or a result code.
  int createFile(const TableShape& shape);

  // Test seam: the file system calls that save and createFile go through.
  void setFileCalls(FileCalls calls) { fileCalls_ = std::move(calls); }
  // The errno value behind the last save or createFile that failed (its result code may not
  // tell it).
  int lastSaveCause() const { return lastSaveCause_; }

 private:
  OpenTable* openTable(int table);
  static bool isValidString(const std::string& s);
  void fillKeyBuffer(const std::string& s);
  std::filesystem::path fileNameFromKeyBuffer() const;
  int dispatch(int op, int table, int slot, std::string& s);

  std::filesystem::path directory_;
  std::array<std::optional<OpenTable>, layout::kTableCount> tables_;
  std::array<std::uint8_t, layout::kKeyBufferSize> keyBuffer_{};
  FileHeader fileHeader_{};
  FileCalls fileCalls_ = FileCalls::system();
  int lastSaveCause_ = 0;
};

}  // namespace tembrola::tables
