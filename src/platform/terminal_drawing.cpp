// The terminal backend's drawing: the visible page of the screen model goes to the
// terminal cell by cell, code page 437 mapped to Unicode and PC colours to the terminal's
// colours. Only the cells that differ from what the terminal shows are sent, and a list
// that moved by a row is moved by the terminal itself where it can. Curses sets up the
// terminal and reads the keys; the cells are written here (terminal_output.h), so that
// a frame sends no colour already in force and ends without an attribute reset.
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
// What moving a band of rows costs, in cells written instead: the scrolling sequences
// and the cursor moves around them.
constexpr int kScrollCostInCells = 24;
// Unchanged cells between two changed ones that are written again rather than stepped over.
constexpr int kShortGap = 3;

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
}

CellLook TerminalConsole::lookOf(std::uint8_t attribute) const {
  const int foreground = foregroundOf(attribute);
  const int background = backgroundOf(attribute);
  CellLook look;
  look.blink = blinks(attribute);
  if (!brightColours_ && foreground >= kPcColours) look.bold = true;
  if (colours_) {
    look.foreground = cursesColour(brightColours_ ? foreground : foreground % kPcColours);
    look.background = cursesColour(background);
  } else if (background != kBlack) {
    look.reverse = true;
  }
  return look;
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
  const int mode = cursorModeFor(wanted_.cursor);
  if (mode == kCursorHidden) setCursorMode(mode);  // hidden before anything moves
  if (!drawnValid_) {
    // The terminal may hold anything (at the start, after a resize): every cell is
    // written once, over whatever is there, instead of clearing the screen first and
    // then writing each cell that is not a default blank.
    noticeShown_ = false;
    output_.load(LINES, COLS);
    unknownRows_.set();
  } else if (changedRows_.count() > 1) {
    scrollWhereItPays();
  }
  paintCells();
  if (mode != kCursorHidden) output_.moveTo(wanted_.cursor.row - 1, wanted_.cursor.column - 1);
  output_.flush();
  if (mode != kCursorHidden) setCursorMode(mode);
  drawn_.cursor = wanted_.cursor;
  changedRows_.reset();
  unknownRows_.reset();
  drawnValid_ = true;
}

int TerminalConsole::sameCells(int wantedRow, int drawnRow) const {
  if (unknownRows_.test(static_cast<std::size_t>(drawnRow))) return 0;
  int same = 0;
  for (int column = 0; column < kColumns; ++column)
    same += wanted_.cells[cellIndex(wantedRow, column)] == drawn_.cells[cellIndex(drawnRow, column)];
  return same;
}

void TerminalConsole::scrollWhereItPays() {
  if (!output_.canScroll()) return;
  // A list that moved by a row: the band of rows whose new content stands one row lower
  // (up) or higher (down) on the terminal. Each row counts the cells it no longer needs
  // to write once the terminal has moved the band; the row that comes in is written whole.
  struct Band {
    int top = 0, bottom = 0, gain = 0;
    bool up = true;
  };
  Band best;
  for (const bool up : {true, false}) {
    const int step = up ? 1 : -1;
    int runStart = -1, runGain = 0;
    for (int row = 0; row <= kRows; ++row) {
      const int from = row + step;
      int gain = 0;
      if (row < kRows && from >= 0 && from < kRows && changedRows_.test(static_cast<std::size_t>(row)))
        gain = sameCells(row, from) - sameCells(row, row);
      if (gain > 0) {
        if (runStart < 0) runStart = row, runGain = 0;
        runGain += gain;
        continue;
      }
      if (runStart >= 0) {
        // The row that comes in: just past the run, on the side the band moves from.
        const int incoming = up ? row : runStart - 1;
        if (incoming >= 0 && incoming < kRows) {
          const int total = runGain - sameCells(incoming, incoming);
          const int top = up ? runStart : incoming;
          const int bottom = up ? incoming : row - 1;
          if (total > best.gain) best = Band{top, bottom, total, up};
        }
        runStart = -1;
      }
    }
  }
  if (best.gain <= kScrollCostInCells) return;
  output_.moveBand(best.top, best.bottom, best.up);
  const int incoming = best.up ? best.bottom : best.top;
  if (best.up) {
    for (int row = best.top; row < best.bottom; ++row) copyDrawnRow(row + 1, row);
  } else {
    for (int row = best.bottom; row > best.top; --row) copyDrawnRow(row - 1, row);
  }
  unknownRows_.set(static_cast<std::size_t>(incoming));
  for (int row = best.top; row <= best.bottom; ++row) changedRows_.set(static_cast<std::size_t>(row));
}

void TerminalConsole::copyDrawnRow(int from, int to) {
  std::copy_n(drawn_.cells.begin() + static_cast<std::ptrdiff_t>(cellIndex(from, 0)), kColumns,
              drawn_.cells.begin() + static_cast<std::ptrdiff_t>(cellIndex(to, 0)));
  unknownRows_.set(static_cast<std::size_t>(to), unknownRows_.test(static_cast<std::size_t>(from)));
}

void TerminalConsole::paintCells() {
  for (int row = 0; row < kRows; ++row) {
    const auto rowBit = static_cast<std::size_t>(row);
    const bool whole = unknownRows_.test(rowBit);
    if (!whole && !changedRows_.test(rowBit)) continue;
    int written = -1;  // the last column written on this row
    for (int column = 0; column < kColumns; ++column) {
      const std::size_t index = cellIndex(row, column);
      const std::uint16_t cell = wanted_.cells[index];
      if (!whole && cell == drawn_.cells[index]) continue;
      drawn_.cells[index] = cell;
      // A short gap of unchanged cells in the pen already in force is written again:
      // that is shorter than moving the cursor over it.
      if (written >= 0 && column - written - 1 <= kShortGap && sameAttribute(row, written, column))
        for (int gap = written + 1; gap < column; ++gap)
          output_.put(cp437ToUnicode(static_cast<std::uint8_t>(wanted_.cells[cellIndex(row, gap)] & 0xFF)));
      written = column;
      if (row == LINES - 1 && column == COLS - 1 && !output_.canWriteLastCell()) continue;
      output_.moveTo(row, column);
      output_.setLook(lookOf(static_cast<std::uint8_t>(cell >> 8)));
      output_.put(cp437ToUnicode(static_cast<std::uint8_t>(cell & 0xFF)));
    }
    if (whole) blankBeyondPage(row, kColumns);
  }
  if (unknownRows_.all())
    for (int row = kRows; row < LINES; ++row) blankBeyondPage(row, 0);
}

bool TerminalConsole::sameAttribute(int row, int from, int to) const {
  const std::uint16_t attribute = wanted_.cells[cellIndex(row, from)] >> 8;
  for (int column = from + 1; column < to; ++column)
    if (wanted_.cells[cellIndex(row, column)] >> 8 != attribute) return false;
  return true;
}

void TerminalConsole::blankBeyondPage(int row, int fromColumn) {
  // What lies beyond the 80 x 25 page on a larger terminal shows white on black blanks.
  for (int column = fromColumn; column < COLS; ++column) {
    if (row == LINES - 1 && column == COLS - 1 && !output_.canWriteLastCell()) continue;
    output_.moveTo(row, column);
    output_.setLook(lookOf(makeAttribute(kWhite, kBlack)));
    output_.put(U' ');
  }
}

void TerminalConsole::setCursorMode(int mode) {
  if (mode == cursorMode_) return;
  if (curs_set(mode) == ERR && mode == kCursorVeryVisible) curs_set(kCursorNormal);
  cursorMode_ = mode;
}

void TerminalConsole::showTooSmallNotice() {
  drawnValid_ = false;
  if (noticeShown_) return;
  setCursorMode(kCursorHidden);
  output_.load(LINES, COLS);
  for (int row = 0; row < LINES; ++row) blankBeyondPage(row, 0);
  output_.moveTo(0, 0);
  for (int column = 0; column < std::min<int>(COLS, static_cast<int>(kTooSmallNotice.size())); ++column)
    output_.put(static_cast<char32_t>(kTooSmallNotice[static_cast<std::size_t>(column)]));
  output_.flush();
  noticeShown_ = true;
}

void TerminalConsole::bell() {
  if (usable()) beep();
}

}  // namespace tembrola::platform
