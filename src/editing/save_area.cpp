/*
 * Copies rows of work-page cells into numbered string elements and back, one element per row,
 * through the screen's own save and restore of cell runs. Each row starts platform::kColumns cells
 * after the one before, so the rows are consecutive and share one left column.
 */
#include "editing/save_area.h"

#include <cassert>

namespace tembrola::editing {

namespace {
// Both checks are assertions and vanish when NDEBUG is defined, which is why the parameters are
// marked maybe-unused. For example, firstElement 20 with 5 rows uses elements 20 to 24, within the
// limit of 39.
void checkRange([[maybe_unused]] int firstElement, [[maybe_unused]] int rows, [[maybe_unused]] int cells) {
  assert(firstElement >= 1 && firstElement + rows - 1 <= SaveArea::kElements);
  assert(cells >= 0 && cells <= SaveArea::kCellsPerElement);
}
}  // namespace

void SaveArea::saveRows(const platform::Screen& screen, int firstElement, int top, int left, int rows,
                        int cells) {
  checkRange(firstElement, rows, cells);
  // This is the linear cell position of (top, left) on the work page; each loop step adds one
  // screen width to reach the next row.
  int position = platform::Screen::position(kWorkPage, top, left);
  for (int k = 0; k < rows; ++k, position += platform::kColumns)
    screen.saveScreenCells(position, cells, elements_[static_cast<std::size_t>(firstElement + k)]);
}

void SaveArea::restoreRows(platform::Screen& screen, int firstElement, int top, int left, int rows,
                           int cells) const {
  checkRange(firstElement, rows, cells);
  int position = platform::Screen::position(kWorkPage, top, left);
  for (int k = 0; k < rows; ++k, position += platform::kColumns)
    screen.restoreScreenCells(position, cells, elements_[static_cast<std::size_t>(firstElement + k)]);
}

}  // namespace tembrola::editing
