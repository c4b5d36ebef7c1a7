// The terminal backend's drawing: the visible page of the screen model goes to the
// terminal cell by cell, code page 437 mapped to Unicode and PC colours to the terminal's
// colours. Only the cells that differ from what the terminal shows are sent, and a list
// that moved by a row is moved by the terminal itself where it can. Curses sets up the
// terminal; the cells are written here (terminal_output.h), so that a frame sends no
// colour already in force and ends without an attribute reset, and every cell goes out
// with its own foreground and background.
//
// With fewer than 16 colours a bright foreground is bold + its dark colour. Without
// colours the attributes tell apart what the colours do: a coloured background is
// reverse, a bright foreground bold, a red one (the past entries) underlined.
//
// A blank shows only its background: where the terminal erases in the pen's background
// (bce), runs of blanks are erased instead of written, and a row scrolled in is known to
// be blank.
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
// Blanks to draw that are erased rather than written: a run inside a row (the erase and
// the move past it cost about ten bytes), and a run that reaches the row's end.
constexpr int kShortestErasedRun = 11;
constexpr int kShortestErasedEnd = 4;
// What lies beyond the 80 x 25 page on a larger terminal: white on black blanks.
constexpr std::uint8_t kBeyondPage = makeAttribute(kWhite, kBlack);

int cursorModeFor(const Cursor& cursor) {
  if (!cursor.visible) return kCursorHidden;
  const int height = cursor.lastScanLine - cursor.firstScanLine + 1;
  return height > kScanLinesPerCell / 2 ? kCursorVeryVisible : kCursorNormal;
}

constexpr std::uint16_t packCell(std::uint8_t character, std::uint8_t attribute) {
  return static_cast<std::uint16_t>(character | (attribute << 8));
}

constexpr std::uint16_t kBeyondPageBlank = packCell(' ', kBeyondPage);

std::size_t cellIndex(int row, int column) { return static_cast<std::size_t>(row * kColumns + column); }

}  // namespace

void TerminalConsole::startColours() {
  // The colours go out in the description's own sequences (terminal_output.cpp); curses'
  // colour support stays off, so it holds back no colour reset of its own to send later.
  const auto present = [](const char* name) {
    const char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<char*>(-1) && *value != '\0';
  };
  const int count = tigetnum("colors");
  colours_ = count >= kPcColours && present("setaf") && present("setab");
  brightColours_ = colours_ && count >= kBrightColourCount;
}

CellLook TerminalConsole::lookOf(std::uint8_t attribute) const {
  const int foreground = foregroundOf(attribute);
  const int background = backgroundOf(attribute);
  const bool bright = foreground >= kPcColours;
  CellLook look;
  look.blink = blinks(attribute);
  if (colours_) {
    look.foreground = cursesColour(brightColours_ ? foreground : foreground % kPcColours);
    look.background = cursesColour(background);
    look.bold = bright && !brightColours_;
  } else {
    // Without colours: a background shows reversed, a bright foreground bold, a red one
    // underlined. A red background under other text than the title bars' bright white (the
    // month view's days with entries) is underlined too, so it differs from a white one.
    look.reverse = background != kBlack;
    look.bold = bright;
    look.underline = foreground % kPcColours == kRed || (background == kRed && foreground != kBrightWhite);
  }
  return look;
}

std::optional<short> TerminalConsole::erasableBackground(std::uint16_t cell) const {
  if (cp437ToUnicode(static_cast<std::uint8_t>(cell & 0xFF)) != U' ') return std::nullopt;
  const CellLook look = lookOf(static_cast<std::uint8_t>(cell >> 8));
  if (look.reverse || look.underline) return std::nullopt;  // these show on a blank too
  return look.background;
}

bool TerminalConsole::looksSame(std::uint16_t wanted, std::uint16_t drawn) const {
  if (wanted == drawn) return true;
  // Only where blanks are erased do they keep no foreground; elsewhere each cell keeps
  // exactly what it was written with.
  if (!output_.backgroundErase()) return false;
  const auto background = erasableBackground(wanted);
  return background && background == erasableBackground(drawn);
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
  if (rows_ < kMinimumRows || columns_ < kMinimumColumns) {
    showTooSmallNotice();
    return;
  }
  const int mode = cursorModeFor(wanted_.cursor);
  if (!drawnValid_) {
    // The terminal may hold anything (at the start, after a resize or a stop): every
    // cell is written once, over whatever is there, instead of clearing the screen first
    // and then writing each cell that is not a default blank.
    noticeShown_ = false;
    output_.load(rows_, columns_);
    unknownRows_.set();
  }
  if (mode == kCursorHidden) setCursorMode(mode);  // hidden before anything moves
  if (drawnValid_ && changedRows_.count() > 1) scrollWhereItPays();
  paintCells();
  if (mode != kCursorHidden) {
    output_.moveTo(wanted_.cursor.row - 1, wanted_.cursor.column - 1);
    setCursorMode(mode);
  }
  output_.flush();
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
  const int incoming = best.up ? best.bottom : best.top;
  // Where the terminal fills the row that comes in with the pen's background, the pen takes
  // the background most of that row's blanks want, and the row is known to be blank.
  const std::optional<std::uint16_t> fill = blankFor(incoming);
  if (fill) output_.setLook(lookOf(static_cast<std::uint8_t>(*fill >> 8)));
  output_.moveBand(best.top, best.bottom, best.up);
  if (best.up) {
    for (int row = best.top; row < best.bottom; ++row) copyDrawnRow(row + 1, row);
  } else {
    for (int row = best.bottom; row > best.top; --row) copyDrawnRow(row - 1, row);
  }
  if (fill) {
    std::fill_n(drawn_.cells.begin() + static_cast<std::ptrdiff_t>(cellIndex(incoming, 0)), kColumns, *fill);
    unknownRows_.reset(static_cast<std::size_t>(incoming));
  } else {
    unknownRows_.set(static_cast<std::size_t>(incoming));
  }
  for (int row = best.top; row <= best.bottom; ++row) changedRows_.set(static_cast<std::size_t>(row));
}

std::optional<std::uint16_t> TerminalConsole::blankFor(int row) const {
  if (!output_.backgroundErase()) return std::nullopt;
  std::optional<std::uint16_t> best;
  int bestCount = 0;
  for (int column = 0; column < kColumns; ++column) {
    const std::uint16_t cell = wanted_.cells[cellIndex(row, column)];
    const auto background = erasableBackground(cell);
    if (!background) continue;
    int count = 0;
    for (int other = 0; other < kColumns; ++other)
      count += erasableBackground(wanted_.cells[cellIndex(row, other)]) == background;
    if (count > bestCount) best = cell, bestCount = count;
  }
  // Beyond the page the row must stay as blank as the page's edge.
  if (best && columns_ > kColumns && erasableBackground(*best) != erasableBackground(kBeyondPageBlank))
    return std::nullopt;
  return best;
}

void TerminalConsole::copyDrawnRow(int from, int to) {
  std::copy_n(drawn_.cells.begin() + static_cast<std::ptrdiff_t>(cellIndex(from, 0)), kColumns,
              drawn_.cells.begin() + static_cast<std::ptrdiff_t>(cellIndex(to, 0)));
  unknownRows_.set(static_cast<std::size_t>(to), unknownRows_.test(static_cast<std::size_t>(from)));
}

void TerminalConsole::paintCells() {
  for (int row = 0; row < kRows; ++row) {
    const auto rowBit = static_cast<std::size_t>(row);
    if (unknownRows_.test(rowBit) || changedRows_.test(rowBit)) paintRow(row, unknownRows_.test(rowBit));
  }
  if (unknownRows_.all())
    for (int row = kRows; row < rows_; ++row) blankBeyondPage(row, 0);
}

void TerminalConsole::paintRow(int row, bool whole) {
  int written = -1;  // the last column written on this row
  bool edgeErased = false;
  for (int column = 0; column < kColumns; ++column) {
    const std::size_t index = cellIndex(row, column);
    const std::uint16_t cell = wanted_.cells[index];
    if (!whole && looksSame(cell, drawn_.cells[index])) continue;
    if (const int erased = eraseBlanks(row, column, whole, edgeErased)) {
      column += erased - 1;
      written = -1;
      continue;
    }
    drawn_.cells[index] = cell;
    // A short gap of unchanged cells in the pen already in force is written again:
    // that is shorter than moving the cursor over it.
    if (written >= 0 && column - written - 1 <= kShortGap && sameAttribute(row, written, column))
      for (int gap = written + 1; gap < column; ++gap) {
        const std::uint16_t gapCell = wanted_.cells[cellIndex(row, gap)];
        drawn_.cells[cellIndex(row, gap)] = gapCell;
        output_.put(cp437ToUnicode(static_cast<std::uint8_t>(gapCell & 0xFF)));
      }
    written = column;
    if (row == rows_ - 1 && column == columns_ - 1 && !output_.canWriteLastCell()) continue;
    output_.moveTo(row, column);
    output_.setLook(lookOf(static_cast<std::uint8_t>(cell >> 8)));
    output_.put(cp437ToUnicode(static_cast<std::uint8_t>(cell & 0xFF)));
  }
  if (whole && !edgeErased) blankBeyondPage(row, kColumns);
}

int TerminalConsole::eraseBlanks(int row, int column, bool whole, bool& edgeErased) {
  const std::uint16_t first = wanted_.cells[cellIndex(row, column)];
  const auto background = erasableBackground(first);
  if (!background || !output_.backgroundErase()) return 0;
  // The run of blanks of this background from here, and how many of them need drawing.
  int end = column;
  int toDraw = 0;
  for (; end < kColumns; ++end) {
    const std::size_t index = cellIndex(row, end);
    if (erasableBackground(wanted_.cells[index]) != background) break;
    if (whole || !looksSame(wanted_.cells[index], drawn_.cells[index])) ++toDraw;
  }
  // Erasing to the row's end also erases what lies beyond the page.
  const bool beyondAlike = columns_ == kColumns || background == erasableBackground(kBeyondPageBlank);
  const bool toEdge = end == kColumns && beyondAlike && output_.canEraseToLineEnd() && toDraw >= kShortestErasedEnd;
  if (!toEdge && !(output_.canEraseRun() && toDraw >= kShortestErasedRun)) return 0;
  output_.moveTo(row, column);
  output_.setLook(lookOf(static_cast<std::uint8_t>(first >> 8)));
  if (toEdge) {
    output_.eraseToLineEnd();
    edgeErased = true;
  } else {
    output_.eraseRun(end - column);
  }
  std::copy(wanted_.cells.begin() + static_cast<std::ptrdiff_t>(cellIndex(row, column)),
            wanted_.cells.begin() + static_cast<std::ptrdiff_t>(cellIndex(row, end)),
            drawn_.cells.begin() + static_cast<std::ptrdiff_t>(cellIndex(row, column)));
  return end - column;
}

bool TerminalConsole::sameAttribute(int row, int from, int to) const {
  const std::uint16_t attribute = wanted_.cells[cellIndex(row, from)] >> 8;
  for (int column = from + 1; column < to; ++column)
    if (wanted_.cells[cellIndex(row, column)] >> 8 != attribute) return false;
  return true;
}

void TerminalConsole::blankBeyondPage(int row, int fromColumn) {
  if (fromColumn >= columns_) return;
  output_.moveTo(row, fromColumn);
  output_.setLook(lookOf(kBeyondPage));
  const bool lastRow = row == rows_ - 1;
  if (output_.canEraseToLineEnd()) {
    output_.eraseToLineEnd();
    return;
  }
  for (int column = fromColumn; column < columns_; ++column) {
    if (lastRow && column == columns_ - 1 && !output_.canWriteLastCell()) continue;
    output_.put(U' ');
  }
}

void TerminalConsole::setCursorMode(int mode) {
  if (mode == cursorMode_) return;
  output_.setCursorVisibility(mode);
  cursorMode_ = mode;
}

void TerminalConsole::showTooSmallNotice() {
  drawnValid_ = false;
  if (noticeShown_) return;
  output_.load(rows_, columns_);
  setCursorMode(kCursorHidden);
  for (int row = 0; row < rows_; ++row) blankBeyondPage(row, 0);
  output_.moveTo(0, 0);
  for (int column = 0; column < std::min<int>(columns_, static_cast<int>(kTooSmallNotice.size())); ++column)
    output_.put(static_cast<char32_t>(kTooSmallNotice[static_cast<std::size_t>(column)]));
  output_.flush();
  noticeShown_ = true;
}

void TerminalConsole::bell() {
  if (!usable() || terminalGone()) return;
  output_.bell();
  output_.flush();
}

}  // namespace tembrola::platform
