// A day cell of the printed month: the day line, then up to eight entry lines filled from
// the top. An entry whose text fits in 21 characters takes one line; a longer one takes
// two, split at a blank (searched from character 21 down to 12, the blank itself dropped)
// or, without such a blank, cut after character 20 with a hyphen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "monthprint/cell_grid.h"

namespace tembrola::monthprint {

namespace day_cell {
inline constexpr char kBullet = '\xFE';  // ■, code page 437
inline constexpr std::string_view kBulletLead = "\xFE ";
inline constexpr std::string_view kContinuationLead = "  ";
inline constexpr std::string_view kOverflowMark = "<OVERFLOW>";
inline constexpr int kOverflowMarkCharacter = 7;
inline constexpr int kEntryLines = 8;       // lines 2 to 9 of the cell
inline constexpr int kOneLineWidth = 21;    // characters of text on a one-line entry
inline constexpr int kLastSplitPlace = 21;  // a blank is searched from here ...
inline constexpr int kFirstSplitPlace = 12; // ... down to here
inline constexpr int kCutWidth = 20;        // without a blank: 20 characters and "-"
}  // namespace day_cell

// The cell lines of one entry, from its 32 characters of event text.
struct EntryLines {
  std::string first;
  std::string second;  // empty for a one-line entry
  bool twoLines() const { return !second.empty(); }
  int count() const { return twoLines() ? 2 : 1; }
};
EntryLines cellLinesOf(std::string_view eventText);

// How the overflow dialog lists an entry that did not fit: a one-line entry with all 32
// characters of its text, any other as the two lines it would have had in the cell.
std::vector<std::string> overflowLinesOf(std::string_view eventText);

// Fills one day's cell of a grid.
class DayCell {
 public:
  // Writes the day line: a blank, the day as two digits, a blank.
  DayCell(CellGrid& grid, int cell, int day);

  // Places the entry's lines below those already used; false, with nothing placed, when
  // they would pass the eighth entry line.
  bool place(const EntryLines& lines);
  // "<OVERFLOW>" from character 7 of the day line.
  void markOverflow();

  int firstLine() const { return firstLine_; }

 private:
  CellGrid& grid_;
  int firstLine_;
  int linesUsed_ = 0;
};

}  // namespace tembrola::monthprint
