// The terminal backend's drawing: the visible page of the screen model goes to curses
// cell by cell, code page 437 mapped to Unicode and PC colours to curses colour pairs, and
// curses sends the terminal only what changed.
#include "platform/terminal_console.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <algorithm>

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

}  // namespace


void TerminalConsole::startColours() {
  if (has_colors() && start_color() == OK) {
    colours_ = true;
    brightColours_ = COLORS >= kBrightColourCount;
  }
}

void TerminalConsole::present(const Screen& screen) {
  if (!usable()) return;
  if (&screen == lastScreen_ && screen.revision() == lastRevision_ && screen.visiblePage() == lastVisiblePage_)
    return;
  lastScreen_ = &screen;
  lastRevision_ = screen.revision();
  lastVisiblePage_ = screen.visiblePage();
  for (int row = 1; row <= kRows; ++row)
    for (int column = 1; column <= kColumns; ++column)
      wanted_.cells[(row - 1) * kColumns + (column - 1)] =
          packCell(screen.characterAt(lastVisiblePage_, row, column), screen.attributeAt(lastVisiblePage_, row, column));
  wanted_.cursor = screen.cursor();
  paint();
}

void TerminalConsole::paint() {
  if (LINES < kMinimumRows || COLS < kMinimumColumns) {
    showTooSmallNotice();
    return;
  }
  const bool everything = !drawnValid_;
  if (everything) {
    noticeShown_ = false;
    werase(stdscr);
    clearok(curscr, TRUE);  // the terminal may hold anything after a resize
  }
  paintCells(everything);
  placeCursor();
  wrefresh(stdscr);
  drawn_ = wanted_;
  drawnValid_ = true;
}

void TerminalConsole::paintCells(bool everything) {
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const std::size_t index = static_cast<std::size_t>(row * kColumns + column);
      const std::uint16_t cell = wanted_.cells[index];
      if (!everything && cell == drawn_.cells[index]) continue;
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
  wmove(stdscr, wanted_.cursor.row - 1, wanted_.cursor.column - 1);
  setCursorMode(cursorModeFor(wanted_.cursor));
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
