// Assertion helpers for screens under the headless backend: the text of a run of cells as
// UTF-8 (so expectations can be written with box characters), and cell colours.
#pragma once

#include <string>

#include "platform/colour.h"
#include "platform/cp437.h"
#include "platform/screen.h"

namespace tembrola::testing {

// The characters of row `row`, columns first..last of a page (default: the visible one).
inline std::string rowText(const platform::Screen& screen, int row, int first = 1, int last = platform::kColumns,
                           int page = -1) {
  if (page < 0) page = screen.visiblePage();
  std::string bytes;
  for (int c = first; c <= last; ++c) bytes.push_back(static_cast<char>(screen.characterAt(page, row, c)));
  return platform::cp437ToUtf8(bytes);
}

// Foreground (with 16 added when blinking) and background of a cell of the visible page.
struct CellColour {
  int foreground;
  int background;
  friend bool operator==(const CellColour&, const CellColour&) = default;
};

inline CellColour colourAt(const platform::Screen& screen, int row, int column, int page = -1) {
  if (page < 0) page = screen.visiblePage();
  const std::uint8_t attr = screen.attributeAt(page, row, column);
  return {platform::foregroundOf(attr) + (platform::blinks(attr) ? platform::kBlink : 0),
          platform::backgroundOf(attr)};
}

// True when every cell of row `row`, columns first..last has the given colour.
inline bool runHasColour(const platform::Screen& screen, int row, int first, int last, CellColour colour,
                         int page = -1) {
  for (int c = first; c <= last; ++c)
    if (!(colourAt(screen, row, c, page) == colour)) return false;
  return true;
}

}  // namespace tembrola::testing
