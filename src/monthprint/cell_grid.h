// One month page as it is composed in memory before any of it is printed: 42 day cells of
// ten lines of 23 characters, 420 lines in all. Cells are numbered row by row, cell
// 7w + x + 1 for week row w (0 to 5) and weekday column x (0 Sunday to 6 Saturday); cell q
// holds lines 10q - 9 to 10q. Only the first nine lines of a cell are printed.
#pragma once

#include <array>
#include <string_view>

namespace tembrola::monthprint {

class CellGrid {
 public:
  static constexpr int kCellWidth = 23;
  static constexpr int kLinesPerCell = 10;
  static constexpr int kPrintedLinesPerCell = 9;
  static constexpr int kWeekRows = 6;
  static constexpr int kWeekdays = 7;
  static constexpr int kCells = kWeekRows * kWeekdays;
  static constexpr int kLines = kCells * kLinesPerCell;
  static constexpr int kPreviousMonthCell = 41;  // Friday of the sixth week row
  static constexpr int kNextMonthCell = 42;      // Saturday of the sixth week row

  CellGrid() { clear(); }

  // Every line back to 23 blanks.
  void clear() { characters_.fill(' '); }

  // REQUIRES for the line accessors: 1 <= number <= 420.
  std::string_view line(int number) const {
    return {&characters_[offset(number)], static_cast<std::size_t>(kCellWidth)};
  }
  // Writes text into a line from character `character` (1-based); what would pass the
  // line's end is cut off.
  void put(int number, int character, std::string_view text);

  static constexpr int cellOf(int weekRow, int weekday) { return kWeekdays * weekRow + weekday + 1; }
  static constexpr int firstLineOf(int cell) { return kLinesPerCell * cell - (kLinesPerCell - 1); }

 private:
  static std::size_t offset(int number) { return static_cast<std::size_t>(number - 1) * kCellWidth; }
  std::array<char, static_cast<std::size_t>(kLines) * kCellWidth> characters_;
};

}  // namespace tembrola::monthprint
