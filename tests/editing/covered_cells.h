// For tests of pop-ups that cover part of the work page: fill a page with characters in
// many colours (every attribute value, blinking ones too) and take a copy of all its cells,
// so that any cell a pop-up fails to put back shows up.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/screen.h"

namespace tembrola::testing {

using PageCells = std::vector<std::pair<std::uint8_t, std::uint8_t>>;  // character, attribute

inline void fillWithColours(platform::Screen& screen, int page) {
  for (int row = 1; row <= platform::kRows; ++row)
    for (int column = 1; column <= platform::kColumns; ++column)
      screen.putCell(page, row, column, static_cast<std::uint8_t>(33 + (row * 7 + column) % 90),
                     static_cast<std::uint8_t>((row * 31 + column * 3) % 256));
}

inline PageCells cellsOf(const platform::Screen& screen, int page) {
  PageCells cells;
  for (int row = 1; row <= platform::kRows; ++row)
    for (int column = 1; column <= platform::kColumns; ++column)
      cells.emplace_back(screen.characterAt(page, row, column), screen.attributeAt(page, row, column));
  return cells;
}

}  // namespace tembrola::testing
