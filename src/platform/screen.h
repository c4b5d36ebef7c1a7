// The program's own text screen: four pages of 80 x 25 cells of code page 437 characters
// with an attribute byte each, the active page that receives all writing, the visible page
// that a backend shows, a text window, the cursor and the current colour.
//
// Every screen draws into this model only; backends (terminal, headless) show the visible
// page. Rows and columns count from 1. The model never touches memory outside its pages:
// positions off the screen are ignored.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/colour.h"

namespace tembrola::platform {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kPages = 4;
constexpr int kCellsPerPage = 2048;  // 2000 visible cells, then unused ones
constexpr int kBytesPerCell = 2;     // character, then attribute

struct Cursor {
  int row = 1;
  int column = 1;
  bool visible = false;
  int firstScanLine = 6;  // shape: a low underline
  int lastScanLine = 7;
};

class Screen {
 public:
  Screen();

  // Pages.
  void selectPages(int active, int visible);
  void copyPage(int source, int target);
  int activePage() const { return active_; }
  int visiblePage() const { return visible_; }

  // Text window: the rows that clear and end of line act on.
  void setTextWindow(int top, int bottom);
  void setWholeScreen() { setTextWindow(1, kRows); }
  int windowTop() const { return windowTop_; }
  int windowBottom() const { return windowBottom_; }

  // Blanks the text window's rows in the current colour; cursor to the window's first row.
  void clear();

  // Cursor placement; the overloads change only what they are given.
  void locate(int row, int column);
  void locate(int row, int column, bool visible);
  void showCursor(bool visible);
  void setCursorShape(int firstScanLine, int lastScanLine);
  const Cursor& cursor() const { return cursor_; }

  // Colour for later writing: foreground 0..31 (16 and up blink), background 0..7.
  void setColour(int foreground, int background);
  std::uint8_t currentAttribute() const { return attribute_; }

  // Stores characters at the cursor in the current colour, moving the cursor right.
  // Past column 80 writing goes on at column 1 of the next row.
  void write(std::string_view text);
  void write(char c) { write(std::string_view(&c, 1)); }
  // Cursor to column 1 of the next row; on the window's last row the window scrolls up.
  void endLine();
  // A number as the screens print it: a blank (the sign place), the digits, one blank.
  void writeNumber(long number);

  // The character code in a cell of the active page.
  std::uint8_t readCharacter(int row, int column) const;
  // The characters of a run of cells of the active page, e.g. a form field.
  std::string readText(int row, int column, int count) const;

  // Direct access by position = page x 2048 + row x 80 + column. Runs past column 80
  // continue on the next row. These neither move the cursor nor change the colour.
  // read: copies count characters into out and returns the length up to the last non-blank.
  int readScreenText(int position, int count, std::string& out) const;
  // save: copies count cells (character, attribute) into out, 2 x count bytes.
  void saveScreenCells(int position, int count, std::string& out) const;
  // restore: copies 2 x count bytes from cells back onto the screen.
  void restoreScreenCells(int position, int count, std::string_view cells);

  // Cell access for backends and tests.
  std::uint8_t characterAt(int page, int row, int column) const;
  std::uint8_t attributeAt(int page, int row, int column) const;
  void putCell(int page, int row, int column, std::uint8_t character, std::uint8_t attribute);

  // Grows whenever something on the visible page or the cursor may have changed, so a
  // backend can skip work when nothing did.
  std::uint64_t revision() const { return revision_; }
  // The revision by which a row of a page last changed: a backend that has shown the
  // screen as of revision R needs to look again only at rows whose rowRevision exceeds R
  // (every row when the visible page changed). 0 for rows off the screen.
  std::uint64_t rowRevision(int page, int row) const;

  static int position(int page, int row, int column) { return page * kCellsPerPage + row * kColumns + column; }

 private:
  static constexpr int kMemoryBytes = kPages * kCellsPerPage * kBytesPerCell;
  static int offsetOf(int page, int row, int column);
  static int offsetOfPosition(int position);
  void scrollWindow();
  void touch() { ++revision_; }
  // Notes that a row changes; the revision that follows the change covers it.
  void markRow(int page, int row) { rowRevisions_[static_cast<std::size_t>(page * kRows + row - 1)] = revision_ + 1; }
  void markPosition(int offset);

  std::array<std::uint8_t, kMemoryBytes> memory_{};
  int active_ = 0;
  int visible_ = 0;
  int windowTop_ = 1;
  int windowBottom_ = kRows;
  Cursor cursor_;
  std::uint8_t attribute_ = makeAttribute(kWhite, kBlack);
  std::uint64_t revision_ = 0;
  std::array<std::uint64_t, kPages * kRows> rowRevisions_{};
};

}  // namespace tembrola::platform
