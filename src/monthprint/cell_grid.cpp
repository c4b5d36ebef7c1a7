/*
 * Copies text into one line of the in-memory page and clips it at the right edge of the cell.
 */
#include "monthprint/cell_grid.h"

#include <algorithm>
#include <cassert>

namespace tembrola::monthprint {

void CellGrid::put(int number, int character, std::string_view text) {
  assert(number >= 1 && number <= kLines && character >= 1);
  if (character > kCellWidth) return;
  // Character 20 leaves room for 4 characters, so "<OVERFLOW>" written there would keep only
  // "<OVE".
  const std::size_t room = static_cast<std::size_t>(kCellWidth - character + 1);
  std::copy_n(text.begin(), std::min(text.size(), room), characters_.begin() + static_cast<std::ptrdiff_t>(offset(number)) + character - 1);
}

}  // namespace tembrola::monthprint
