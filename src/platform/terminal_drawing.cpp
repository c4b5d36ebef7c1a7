// The terminal backend's drawing: the visible page of the screen model goes to curses
// cell by cell, code page 437 mapped to Unicode and PC colours to curses colour pairs, and
// curses sends the terminal only what changed.
#include "platform/terminal_console.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <algorithm>
#include <csignal>

#include "platform/colour.h"
#include "platform/cp437.h"

namespace tembrola::platform {

namespace {


constexpr int kPcColours = 8;  // dark colours; the bright ones are these + 8
constexpr int kBrightColourCount = 16;
// The curses colour of each PC colour (blue and red, cyan and brown swap places).
constexpr short kCursesColour[kPcColours] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                              COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
constexpr short cursesColour(int pc) {
  return static_cast<short>(kCursesColour[pc % kPcColours] + (pc >= kPcColours ? kPcColours : 0));
}

constexpr int kCursorHidden = 0;
constexpr int kCursorNormal = 1;      // an underline on most terminals
constexpr int kCursorVeryVisible = 2; // a block where the terminal can
constexpr int kScanLinesPerCell = 8;

int cursorModeFor(const Cursor& cursor) {
  if (!cursor.visible) return kCursorHidden;
  const int height = cursor.lastScanLine - cursor.firstScanLine + 1;
  return height > kScanLinesPerCell / 2 ? kCursorVeryVisible : kCursorNormal;
}

std::uint16_t packCell(std::uint8_t character, std::uint8_t attribute) {
  return static_cast<std::uint16_t>(character | (attribute << 8));
}

std::size_t cellIndex(int row, int column) { return static_cast<std::size_t>(row * kColumns + column); }

}  // namespace

void TerminalConsole::startColours() {
  if (!has_colors() || start_color() != OK) return;
  colours_ = true;
  brightColours_ = COLORS >= kBrightColourCount;
  // Every cell is drawn with a pair of its own colours, so pair 0 may be the terminal's
  // defaults: curses then ends each update with a plain attribute reset, not a reset
  // followed by white on black again. What curses blanks itself (the notice, the area
  // beyond 80 x 25) stays white on black through the window's background.
  if (use_default_colors() == OK) {
    const wchar_t blank[] = {L' ', L'\0'};
    cchar_t background{};
    setcchar(&background, blank, A_NORMAL, colourPairFor(kWhite, kBlack), nullptr);
    wbkgrndset(stdscr, &background);
  }
}

void TerminalConsole::present(const Screen& screen) {
  if (!usable() || terminalGone()) return;
  const int page = screen.visiblePage();
  const bool samePage = &screen == lastScreen_ && page == lastVisiblePage_;
  if (samePage && screen.revision() == lastRevision_) return;
  // Only the rows that changed since the last look are copied and, when painted, compared.
  for (int row = 1; row <= kRows; ++row) {
    if (samePage && screen.rowRevision(page, row) <= lastRevision_) continue;
    for (int column = 1; column <= kColumns; ++column)
      wanted_.cells[cellIndex(row - 1, column - 1)] =
          packCell(screen.characterAt(page, row, column), screen.attributeAt(page, row, column));
    changedRows_.set(static_cast<std::size_t>(row - 1));
  }
  lastScreen_ = &screen;
  lastRevision_ = screen.revision();
  lastVisiblePage_ = page;
  wanted_.cursor = screen.cursor();
  framePending_ = true;
  // A key already waiting will change the screen again: its frame would be sent for
  // nothing. The frame is held until no key is waiting (see paintHeldFrame).
  if (!keyWaiting()) paint();
}

void TerminalConsole::paintHeldFrame() {
  if (framePending_ && usable() && !terminalGone()) paint();
}

bool TerminalConsole::terminalGone() const { return endSignal() == SIGHUP; }

void TerminalConsole::paint() {
  framePending_ = false;
  if (LINES < kMinimumRows || COLS < kMinimumColumns) {
    showTooSmallNotice();
    return;
  }
  const bool everything = !drawnValid_;
  if (everything) {
    noticeShown_ = false;
    // The terminal may hold anything (at the start, after a resize): every cell is
    // written once, over whatever is there, instead of clearing the screen first and
    // then writing each cell that is not a default blank.
    werase(stdscr);
    redrawwin(stdscr);
    clearok(curscr, FALSE);
  }
  paintCells(everything);
  placeCursor();
  wrefresh(stdscr);
  drawn_.cursor = wanted_.cursor;
  changedRows_.reset();
  drawnValid_ = true;
}

void TerminalConsole::paintCells(bool everything) {
  for (int row = 0; row < kRows; ++row) {
    if (!everything && !changedRows_.test(static_cast<std::size_t>(row))) continue;
    for (int column = 0; column < kColumns; ++column) {
      const std::size_t index = cellIndex(row, column);
      const std::uint16_t cell = wanted_.cells[index];
      if (!everything && cell == drawn_.cells[index]) continue;
      drawn_.cells[index] = cell;
      const auto character = static_cast<std::uint8_t>(cell & 0xFF);
      const auto attribute = static_cast<std::uint8_t>(cell >> 8);
      const int foreground = foregroundOf(attribute);
      const int background = backgroundOf(attribute);
      attr_t attributes = A_NORMAL;
      if (blinks(attribute)) attributes |= A_BLINK;
      if (!brightColours_ && foreground >= kPcColours) attributes |= A_BOLD;
      if (!colours_ && background != kBlack) attributes |= A_REVERSE;
      const short pair = colours_ ? colourPairFor(foreground, background) : 0;
      const wchar_t text[] = {static_cast<wchar_t>(cp437ToUnicode(character)), L'\0'};
      cchar_t shown{};
      setcchar(&shown, text, attributes, pair, nullptr);
      // The bottom right cell reports an error (the cursor cannot move on) but is drawn.
      mvwadd_wch(stdscr, row, column, &shown);
    }
  }
}

short TerminalConsole::colourPairFor(int foreground, int background) {
  const int shown = brightColours_ ? foreground : foreground % kPcColours;
  short& pair = pairs_[static_cast<std::size_t>(background * kBrightColourCount + shown)];
  if (pair == 0 && nextPair_ < COLOR_PAIRS) {
    init_pair(nextPair_, cursesColour(shown), cursesColour(background));
    pair = nextPair_++;
  }
  return pair;
}

void TerminalConsole::placeCursor() {
  const int mode = cursorModeFor(wanted_.cursor);
  leaveok(stdscr, mode == kCursorHidden ? TRUE : FALSE);  // a hidden cursor is not moved
  wmove(stdscr, wanted_.cursor.row - 1, wanted_.cursor.column - 1);
  setCursorMode(mode);
}

void TerminalConsole::setCursorMode(int mode) {
  if (mode == cursorMode_) return;
  if (curs_set(mode) == ERR && mode == kCursorVeryVisible) curs_set(kCursorNormal);
  cursorMode_ = mode;
}

void TerminalConsole::showTooSmallNotice() {
  drawnValid_ = false;
  if (noticeShown_) return;
  werase(stdscr);
  setCursorMode(kCursorHidden);
  mvwaddnstr(stdscr, 0, 0, kTooSmallNotice.data(), std::min<int>(COLS, static_cast<int>(kTooSmallNotice.size())));
  wrefresh(stdscr);
  noticeShown_ = true;
}

void TerminalConsole::bell() {
  if (usable()) beep();
}

}  // namespace tembrola::platform
