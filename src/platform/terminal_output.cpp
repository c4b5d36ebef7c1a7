#include "platform/terminal_output.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "platform/cp437.h"
#include "platform/terminal_handover.h"

namespace tembrola::platform {

namespace {

const char* capability(const char* name) {
  const char* value = tigetstr(name);
  return value == nullptr || value == reinterpret_cast<char*>(-1) || *value == '\0' ? nullptr : value;
}

bool flag(const char* name) { return tigetflag(name) > 0; }
}  // namespace

// A capability's bytes without its padding delays ("$<5>"), which only matter to
// terminals slower than any in use today.
void appendWithoutPadding(std::string& out, std::string_view sequence) {
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    if (sequence.compare(i, 2, "$<") == 0) {
      const std::size_t end = sequence.find('>', i);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += sequence[i];
  }
}

void TerminalOutput::load(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  autoMargins_ = flag("am");
  eatsNewline_ = flag("xenl");
  moveCursor_ = capability("cup");
  moveRight_ = capability("cuf");
  carriageReturn_ = capability("cr");
  plain_ = capability("sgr0");
  foreground_ = capability("setaf");
  background_ = capability("setab");
  bold_ = capability("bold");
  blink_ = capability("blink");
  reverse_ = capability("rev");
  underline_ = capability("smul");
  cursorHidden_ = capability("civis");
  cursorNormal_ = capability("cnorm");
  cursorVeryVisible_ = capability("cvvis");
  bell_ = capability("bel");
  flash_ = capability("flash");
  backgroundErase_ = flag("bce");
  eraseCharacters_ = capability("ech");
  eraseLine_ = capability("el");
  clear_ = capability("clear");
  scrollRegion_ = capability("csr");
  scrollForward_ = capability("ind");
  scrollReverse_ = capability("ri");
  if (!scrollForward_ || !scrollReverse_) scrollRegion_ = nullptr;
  deleteLine_ = capability("dl1");
  insertLine_ = capability("il1");
  forget();
}

void TerminalOutput::forget() {
  row_ = column_ = -1;
  lookKnown_ = false;
}

void TerminalOutput::send(const char* sequence) {
  if (sequence != nullptr) appendWithoutPadding(pending_, sequence);
}

void TerminalOutput::sendParameters(const char* sequence, int first, int second) {
  if (sequence != nullptr) send(tiparm(sequence, first, second));
}

void TerminalOutput::moveTo(int row, int column) {
  if (row == row_ && column == column_) return;
  // The shortest of: a carriage return, a move right along the row, a move to the cell.
  std::string best;
  if (moveCursor_ != nullptr) appendWithoutPadding(best, tiparm(moveCursor_, row, column));
  if (row == row_ && column_ >= 0) {
    std::string along;
    if (column == 0 && carriageReturn_ != nullptr)
      appendWithoutPadding(along, carriageReturn_);
    else if (column > column_ && moveRight_ != nullptr)
      appendWithoutPadding(along, tiparm(moveRight_, column - column_));
    if (!along.empty() && (best.empty() || along.size() < best.size())) best = along;
  }
  pending_ += best;
  row_ = row;
  column_ = column;
}

void TerminalOutput::setLook(const CellLook& look) {
  if (lookKnown_ && look == look_) return;
  // Attributes are turned off only all at once, which takes the colours with them.
  const bool turnOff = !lookKnown_ || (look_.bold && !look.bold) || (look_.blink && !look.blink) ||
                       (look_.reverse && !look.reverse) || (look_.underline && !look.underline);
  if (turnOff) resetLook();
  if (look.bold && !look_.bold) send(bold_);
  if (look.blink && !look_.blink) send(blink_);
  if (look.reverse && !look_.reverse) send(reverse_);
  if (look.underline && !look_.underline) send(underline_);
  if (look.foreground >= 0 && look.foreground != look_.foreground) sendParameters(foreground_, look.foreground);
  if (look.background >= 0 && look.background != look_.background) sendParameters(background_, look.background);
  look_ = look;
}

void TerminalOutput::resetLook() {
  send(plain_);
  look_ = CellLook{};
  lookKnown_ = true;
}

void TerminalOutput::put(char32_t character) {
  appendUtf8(pending_, character);
  if (column_ >= 0 && ++column_ >= columns_) row_ = column_ = -1;  // waiting to wrap, or wrapped
}

void TerminalOutput::clearScreen() {
  resetLook();
  send(clear_);
  row_ = column_ = -1;
}

void TerminalOutput::setCursorVisibility(int mode) {
  constexpr int kHidden = 0;
  constexpr int kVeryVisible = 2;
  if (mode == kHidden) send(cursorHidden_);
  else if (mode == kVeryVisible && cursorVeryVisible_ != nullptr) send(cursorVeryVisible_);
  else send(cursorNormal_);
}

void TerminalOutput::bell() { send(bell_ != nullptr ? bell_ : flash_); }

void TerminalOutput::eraseRun(int count) { sendParameters(eraseCharacters_, count); }

void TerminalOutput::eraseToLineEnd() { send(eraseLine_); }

void TerminalOutput::moveBand(int top, int bottom, bool up) {
  if (scrollRegion_ != nullptr) {
    // Setting the region may move the cursor anywhere: it is placed afresh after it.
    sendParameters(scrollRegion_, top, bottom);
    row_ = column_ = -1;
    moveTo(up ? bottom : top, 0);
    send(up ? scrollForward_ : scrollReverse_);
    sendParameters(scrollRegion_, 0, rows_ - 1);
  } else {
    // Deleting a line pulls the rows below up and inserting one pushes them down again,
    // so the rows outside the band end where they were.
    moveTo(up ? top : bottom, 0);
    send(deleteLine_);
    moveTo(up ? bottom : top, 0);
    send(insertLine_);
  }
  row_ = column_ = -1;
}

void TerminalOutput::flush() {
  const handover::StopsHeld held;  // a stop waits until the frame is out whole
  if (handover::leftForStop()) {   // the terminal is the shell's now: the frame comes after
    pending_.clear();
    return;
  }
  const char* bytes = pending_.data();
  std::size_t left = pending_.size();
  while (left > 0) {
    const ssize_t n = ::write(handover::kTerminalFd, bytes, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes += n;
    left -= static_cast<std::size_t>(n);
  }
  pending_.clear();
}

}  // namespace tembrola::platform
