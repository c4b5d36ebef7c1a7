// The rows of screen cells that a pop-up (help box, month view) keeps while it covers the
// work page, so that closing it puts every character and colour back as it was.
//
// Elements are numbered 1 to 39, one per covered row, each up to 40 cells of character and
// attribute. The help boxes use elements 20 onwards and the month view elements 1 to 12.
// Each pop-up holds its own area while it is open, so the two never share cells.
#pragma once

#include <array>
#include <string>

#include "platform/screen.h"

namespace tembrola::editing {

// The page the user works on; pop-ups save, draw and restore there.
inline constexpr int kWorkPage = 2;

class SaveArea {
 public:
  static constexpr int kElements = 39;
  static constexpr int kCellsPerElement = 40;
  static constexpr int kHelpBoxFirstElement = 20;
  static constexpr int kMonthViewFirstElement = 1;

  // Copies `rows` rows of `cells` cells of the work page, the first at (top, left), into
  // elements firstElement, firstElement + 1, ...
  // REQUIRES: 1 <= firstElement, firstElement + rows - 1 <= 39, cells <= 40.
  void saveRows(const platform::Screen& screen, int firstElement, int top, int left, int rows, int cells);
  // Puts the same rows back onto the work page.
  void restoreRows(platform::Screen& screen, int firstElement, int top, int left, int rows, int cells) const;

 private:
  std::array<std::string, kElements + 1> elements_;  // index 0 unused
};

}  // namespace tembrola::editing
