// What the terminal backend sends to draw: cursor moves, colours and attributes, characters
// and the scrolling of a band of rows, in the control sequences the terminal description
// gives. It remembers the terminal's cursor and pen, so a sequence already in force is not
// sent again and a frame ends without resetting anything; a frame's bytes are collected and
// written at once.
//
// REQUIRES: the terminal was set up by curses (the capabilities are read from it); load
// runs before the first use and again after the terminal changes size.
#pragma once

#include <string>
#include <string_view>

namespace tembrola::platform {

// Appends a capability's bytes to `out`, leaving out its padding delays ("$<5>").
void appendWithoutPadding(std::string& out, std::string_view sequence);

// How a cell is shown: curses colour numbers (-1: the terminal's own colour, when it has
// no colours) and the attributes that stand in for what colours cannot show.
struct CellLook {
  short foreground = -1;
  short background = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

class TerminalOutput {
 public:
  // Reads the capabilities and the terminal's size; forgets the cursor and the pen.
  void load(int rows, int columns);
  // The terminal's state is not known any more (after something else wrote to it).
  void forget();

  // Rows and columns count from 0.
  void moveTo(int row, int column);
  void setLook(const CellLook& look);
  // One character cell at the cursor, as UTF-8.
  void put(char32_t character);
  // Back to the terminal's plain pen: nothing of the drawing's colours stays in force.
  void resetLook();
  // Clears the whole terminal in the plain pen.
  void clearScreen();
  // The cursor hidden (0), as usual (1) or very visible (2, where the terminal has it).
  void setCursorVisibility(int mode);
  // The bell, or a flash where the terminal has no bell.
  void bell();

  // True when the terminal fills erased cells with the pen's background (bce): a run of
  // blanks can then be erased instead of written, and a row that moveBand brings in shows
  // blanks of the pen's background.
  bool backgroundErase() const { return backgroundErase_; }
  bool canEraseRun() const { return backgroundErase_ && eraseCharacters_ != nullptr; }
  bool canEraseToLineEnd() const { return backgroundErase_ && eraseLine_ != nullptr; }
  // Erases `count` cells from the cursor on, or all to the right edge; the cursor stays.
  void eraseRun(int count);
  void eraseToLineEnd();

  // True when the terminal can scroll a band of rows (a scrolling region, or deleting
  // and inserting lines).
  bool canScroll() const { return scrollRegion_ || (deleteLine_ && insertLine_); }
  // Moves rows top..bottom by one row: up (the top row leaves, a blank row comes in at
  // the bottom) or down. The row that comes in shows blanks of a colour not known here.
  void moveBand(int top, int bottom, bool up);
  // False on a terminal that scrolls the whole screen when its bottom right cell is written.
  bool canWriteLastCell() const { return !autoMargins_ || eatsNewline_; }

  // Writes what was collected; a terminal that is gone only loses the bytes.
  void flush();

 private:
  void send(const char* capability);
  void sendParameters(const char* capability, int first, int second = 0);

  std::string pending_;
  int rows_ = 0;
  int columns_ = 0;
  int row_ = -1;  // the cursor; -1: not known
  int column_ = -1;
  CellLook look_;
  bool lookKnown_ = false;
  bool autoMargins_ = false;    // writing the last column wraps the cursor
  bool eatsNewline_ = false;    // ... only once the next character comes
  bool backgroundErase_ = false;
  const char* moveCursor_ = nullptr;
  const char* moveRight_ = nullptr;
  const char* carriageReturn_ = nullptr;
  const char* plain_ = nullptr;
  const char* foreground_ = nullptr;
  const char* background_ = nullptr;
  const char* bold_ = nullptr;
  const char* blink_ = nullptr;
  const char* reverse_ = nullptr;
  const char* underline_ = nullptr;
  const char* cursorHidden_ = nullptr;
  const char* cursorNormal_ = nullptr;
  const char* cursorVeryVisible_ = nullptr;
  const char* bell_ = nullptr;
  const char* flash_ = nullptr;
  const char* eraseCharacters_ = nullptr;
  const char* eraseLine_ = nullptr;
  const char* clear_ = nullptr;
  const char* scrollRegion_ = nullptr;
  const char* scrollForward_ = nullptr;
  const char* scrollReverse_ = nullptr;
  const char* deleteLine_ = nullptr;
  const char* insertLine_ = nullptr;
};

}  // namespace tembrola::platform
