// The terminal backend: shows the visible page of the screen model in a real terminal
// through ncursesw and reads the keyboard as the screens expect it (one character, or 0 +
// PC scan code). Its files (terminal_*.cpp) are the only place in the program that talks
// to curses.
//
// Constructing a TerminalConsole takes the terminal over (alternate screen, no echo, the
// keyboard raw: Ctrl+C, Ctrl+\, Ctrl+Z, Ctrl+S and Ctrl+Q arrive as keys 3, 28, 26, 19
// and 17); destroying it gives the terminal back as it was. The terminal is given back on
// every other way out too: std::exit, endFatally and crashes (SIGSEGV, SIGABRT, SIGBUS,
// SIGFPE, SIGILL, SIGQUIT: the signal is raised again once the terminal is back). SIGTERM,
// SIGHUP and SIGINT do not end the program by themselves: they are reported by endSignal
// and end the key waits, so the program can save and end in its own time.
//
// REQUIRES: standard input and output are a terminal (see stdioIsTerminal); at most one
// TerminalConsole exists at a time.
#pragma once

#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/console.h"
#include "platform/key.h"
#include "platform/screen.h"
#include "platform/terminal_output.h"

namespace tembrola::platform {

class TerminalConsole : public Console {
 public:
  // The smallest terminal the screens fit in; a smaller one shows kTooSmallNotice.
  static constexpr int kMinimumColumns = kColumns;
  static constexpr int kMinimumRows = kRows;
  static constexpr std::string_view kTooSmallNotice = "Tembrola needs a terminal of at least 80 x 25";

  // Takes the terminal over; throws std::runtime_error when it cannot (no terminal, unknown
  // TERM, another TerminalConsole active).
  TerminalConsole();
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Draws only the cells that differ from what was last drawn, looking only at the rows
  // that changed, and nothing at all when the screen's revision, the visible page and the
  // terminal size are unchanged. While a key is already waiting the frame is held back:
  // it is painted once no key is waiting (at the next pollKey or waitKey that finds none).
  void present(const Screen& screen) override;
  std::optional<Key> pollKey() override;
  // Sleeps in the kernel until input, a resize (redrawn here, not delivered), an end
  // signal or the timeout; never spins.
  std::optional<Key> waitKey(std::chrono::milliseconds timeout) override;
  void bell() override;
  // SIGHUP, SIGTERM or SIGINT once one has arrived (the first one counts), or 0. A
  // hangup seen on the keyboard counts as SIGHUP; after it nothing is drawn any more.
  int endSignal() const override;

  // Gives the terminal back now. Harmless when repeated. Afterwards nothing is drawn and
  // no key is read: pollKey and waitKey return nothing at once.
  void restore() noexcept;

  // True when standard input and standard output are both a terminal.
  static bool stdioIsTerminal();
  // Gives the terminal back (if taken), writes "tembrola: <message>" on standard error and
  // ends the program through std::exit with the status.
  [[noreturn]] static void endFatally(std::string_view message, int status = 1);

 private:
  // One cell as last drawn: the code page 437 character in the low byte, the attribute in
  // the high byte.
  using Cells = std::array<std::uint16_t, kRows * kColumns>;
  struct Frame {
    Cells cells{};
    Cursor cursor;
  };
  // What curses returned for one read: a character or a function key code.
  struct RawInput {
    bool functionKey = false;
    std::uint32_t code = 0;
  };

  bool usable() const;                       // taken and not yet given back
  void learnExtendedKeys();                  // curses codes of Ctrl+Home and Ctrl+End
  std::optional<RawInput> readRaw();         // never blocks beyond the escape delay
  std::optional<Key> nextKey();              // decodes what is waiting; empty when nothing
  std::optional<Key> decode(RawInput input); // empty: not a key for the screens
  std::optional<Key> afterEscape();          // Esc alone, or Alt + the letter behind it
  bool keyWaiting();                         // input is there that has not been read yet
  bool ending() const;                       // an end signal has arrived
  bool terminalGone() const;                 // hung up: writing would only fail
  void startColours();
  void paintHeldFrame();                     // paints a frame held back by present
  void paint();
  void scrollWhereItPays();                  // lets the terminal move a band of rows
  int sameCells(int wantedRow, int drawnRow) const;
  void copyDrawnRow(int from, int to);
  void paintCells();
  void blankBeyondPage(int row, int fromColumn);
  bool sameAttribute(int row, int from, int to) const;  // cells from..to of wanted_ share one
  CellLook lookOf(std::uint8_t attribute) const;
  void setCursorMode(int mode);
  void showTooSmallNotice();

  bool active_ = true;                 // false once restore() ran
  const Screen* lastScreen_ = nullptr; // revision_ belongs to this screen
  std::uint64_t lastRevision_ = 0;
  int lastVisiblePage_ = -1;
  Frame wanted_;                       // the last page the program presented
  Frame drawn_;                        // what the terminal shows now
  std::bitset<kRows> changedRows_;     // rows of wanted_ that may differ from drawn_
  std::bitset<kRows> unknownRows_;     // rows whose drawn_ cells the terminal may not show
  TerminalOutput output_;
  bool framePending_ = false;          // wanted_ is not painted yet
  bool drawnValid_ = false;            // false: repaint every cell next time
  bool noticeShown_ = false;
  int cursorMode_ = -1;                // curs_set value in force; -1 unknown
  bool brightColours_ = false;         // the terminal has 16 colours, not 8
  bool colours_ = false;
  int ctrlHomeCode_ = -1;              // curses codes of the extended keys
  int ctrlEndCode_ = -1;
  std::optional<RawInput> pending_;    // read while looking behind an Esc
};

}  // namespace tembrola::platform
