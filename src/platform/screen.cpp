/*
 * Keeps the text pages as one array of character and attribute byte pairs, with the cursor, text
 * window, colour and page state that writing goes through. Writing, clearing and scrolling act on
 * the active page inside the window's rows. Reads and the cell save and restore address a cell by
 * one position number, which offsetOfPosition turns into a byte offset. Each changed cell marks
 * its row through markRow, so that rowRevision can tell which rows changed; touch is called once
 * an operation is done.
 */
#include "platform/screen.h"

#include <algorithm>
#include <cstring>

namespace tembrola::platform {

namespace {
constexpr std::uint8_t kBlank = ' ';

bool onScreen(int row, int column) { return row >= 1 && row <= kRows && column >= 1 && column <= kColumns; }
bool validPage(int page) { return page >= 0 && page < kPages; }
}  // namespace

Screen::Screen() {
  // Every cell, including the unused ones behind a page's last row, starts blank in the starting
  // attribute.
  for (int i = 0; i < kMemoryBytes; i += kBytesPerCell) {
    memory_[i] = kBlank;
    memory_[i + 1] = attribute_;
  }
}

int Screen::offsetOf(int page, int row, int column) {
  return ((row - 1) * kColumns + (column - 1) + page * kCellsPerPage) * kBytesPerCell;
}

// Row 1, column 1 of page 0 is position 81, which gives offset 0. Row 2, column 3 is position 163:
// 82 cells in, at byte 164.
int Screen::offsetOfPosition(int position) {
  // position = page x 2048 + row x 80 + column addresses the same cell as offsetOf.
  return (position - kColumns - 1) * kBytesPerCell;
}

void Screen::selectPages(int active, int visible) {
  // Each number is checked on its own, so an invalid one leaves only that page as it was.
  if (validPage(active)) active_ = active;
  if (validPage(visible)) visible_ = visible;
  touch();
}

void Screen::copyPage(int source, int target) {
  if (!validPage(source) || !validPage(target) || source == target) return;
  const int bytes = kCellsPerPage * kBytesPerCell;
  // The whole page is copied, including the cells behind its last row.
  std::memcpy(&memory_[target * bytes], &memory_[source * bytes], bytes);
  for (int row = 1; row <= kRows; ++row) markRow(target, row);
  touch();
}

void Screen::setTextWindow(int top, int bottom) {
  top = std::clamp(top, 1, kRows);
  // The bottom is never above the top: (20, 5) gives a window of row 20 alone.
  bottom = std::clamp(bottom, top, kRows);
  windowTop_ = top;
  windowBottom_ = bottom;
}

void Screen::clear() {
  // Only the window's rows of the active page are blanked, in the current colour. The cursor then
  // goes to the window's first row.
  for (int row = windowTop_; row <= windowBottom_; ++row)
    for (int column = 1; column <= kColumns; ++column) putCell(active_, row, column, kBlank, attribute_);
  cursor_.row = windowTop_;
  cursor_.column = 1;
  touch();
}

void Screen::locate(int row, int column) {
  cursor_.row = std::clamp(row, 1, kRows);
  cursor_.column = std::clamp(column, 1, kColumns);
  touch();
}

void Screen::locate(int row, int column, bool visible) {
  locate(row, column);
  cursor_.visible = visible;
}

void Screen::showCursor(bool visible) {
  cursor_.visible = visible;
  touch();
}

void Screen::setCursorShape(int firstScanLine, int lastScanLine) {
  cursor_.firstScanLine = firstScanLine;
  cursor_.lastScanLine = lastScanLine;
  touch();
}

void Screen::setColour(int foreground, int background) { attribute_ = makeAttribute(foreground, background); }

void Screen::write(std::string_view text) {
  for (char c : text) {
    // Wrapping waits for the next character, so text that ends at column 80 leaves the cursor past
    // it without scrolling. A cursor below the window on the last row stays there, and that row is
    // written over.
    if (cursor_.column > kColumns) {  // the previous character filled column 80
      cursor_.column = 1;
      if (cursor_.row == windowBottom_)
        scrollWindow();
      else if (cursor_.row < kRows)
        ++cursor_.row;
    }
    // Control characters are stored as cells, not acted on.
    putCell(active_, cursor_.row, cursor_.column, static_cast<std::uint8_t>(c), attribute_);
    ++cursor_.column;
  }
  touch();
}

void Screen::endLine() {
  cursor_.column = 1;
  if (cursor_.row == windowBottom_)
    scrollWindow();
  else if (cursor_.row < kRows)
    ++cursor_.row;
  touch();
}

void Screen::scrollWindow() {
  // The rows are marked before they move. touch is left to the caller, which calls it once its
  // whole operation is done.
  for (int row = windowTop_; row <= windowBottom_; ++row) markRow(active_, row);
  for (int row = windowTop_; row < windowBottom_; ++row)
    std::memcpy(&memory_[offsetOf(active_, row, 1)], &memory_[offsetOf(active_, row + 1, 1)],
                kColumns * kBytesPerCell);
  for (int column = 1; column <= kColumns; ++column) putCell(active_, windowBottom_, column, kBlank, attribute_);
}

void Screen::writeNumber(long number) {
  // 42 is written as " 42 ", and -7 as "-7 ".
  std::string text = number < 0 ? "-" + std::to_string(-number) : " " + std::to_string(number);
  write(text + " ");
}

std::uint8_t Screen::readCharacter(int row, int column) const { return characterAt(active_, row, column); }

std::string Screen::readText(int row, int column, int count) const {
  std::string text;
  readScreenText(position(active_, row, column), count, text);
  return text;
}

int Screen::readScreenText(int position, int count, std::string& out) const {
  // Positions outside the memory stay blank. The returned length runs to the last non-blank cell,
  // so "AB  " gives 2, and a count of zero or below gives 0.
  out.assign(static_cast<std::size_t>(std::max(count, 0)), static_cast<char>(kBlank));
  int length = 0;
  for (int i = 0; i < count; ++i) {
    const int offset = offsetOfPosition(position + i);
    if (offset < 0 || offset >= kMemoryBytes) continue;
    out[i] = static_cast<char>(memory_[offset]);
    if (memory_[offset] != kBlank) length = i + 1;
  }
  return length;
}

void Screen::saveScreenCells(int position, int count, std::string& out) const {
  // Each cell takes two bytes, character then attribute. A cell outside the memory comes back as
  // two zero bytes.
  out.assign(static_cast<std::size_t>(std::max(count, 0)) * kBytesPerCell, '\0');
  for (int i = 0; i < count; ++i) {
    const int offset = offsetOfPosition(position + i);
    if (offset < 0 || offset >= kMemoryBytes) continue;
    out[2 * i] = static_cast<char>(memory_[offset]);
    out[2 * i + 1] = static_cast<char>(memory_[offset + 1]);
  }
}

void Screen::restoreScreenCells(int position, int count, std::string_view cells) {
  // The loop ends at the end of `cells`, so a shorter save restores only the cells it holds.
  for (int i = 0; i < count && 2 * i + 1 < static_cast<int>(cells.size()); ++i) {
    const int offset = offsetOfPosition(position + i);
    if (offset < 0 || offset >= kMemoryBytes) continue;
    memory_[offset] = static_cast<std::uint8_t>(cells[2 * i]);
    memory_[offset + 1] = static_cast<std::uint8_t>(cells[2 * i + 1]);
    markPosition(offset);
  }
  touch();
}

std::uint8_t Screen::characterAt(int page, int row, int column) const {
  if (!validPage(page) || !onScreen(row, column)) return kBlank;
  return memory_[offsetOf(page, row, column)];
}

std::uint8_t Screen::attributeAt(int page, int row, int column) const {
  if (!validPage(page) || !onScreen(row, column)) return 0;
  return memory_[offsetOf(page, row, column) + 1];
}

void Screen::putCell(int page, int row, int column, std::uint8_t character, std::uint8_t attribute) {
  // A cell off the page or off the screen is neither written nor marked.
  if (!validPage(page) || !onScreen(row, column)) return;
  const int offset = offsetOf(page, row, column);
  memory_[offset] = character;
  memory_[offset + 1] = attribute;
  markRow(page, row);
}

void Screen::markPosition(int offset) {
  const int cell = offset / kBytesPerCell;
  const int page = cell / kCellsPerPage;
  const int row = cell % kCellsPerPage / kColumns + 1;
  if (row <= kRows) markRow(page, row);  // the unused cells behind a page show nowhere
}

std::uint64_t Screen::rowRevision(int page, int row) const {
  // A page or row out of range gives 0.
  if (!validPage(page) || row < 1 || row > kRows) return 0;
  return rowRevisions_[static_cast<std::size_t>(page * kRows + row - 1)];
}

}  // namespace tembrola::platform
