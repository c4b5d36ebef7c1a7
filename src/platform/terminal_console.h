// The terminal backend: shows the visible page of the screen model in a real terminal
// (curses sets the terminal up and reads its description) and reads the keyboard as the
// screens expect it (one character, or 0 + PC scan code; see key_decoder.h). Its files
// (terminal_*.cpp) are the only place in the program that talks to curses.
//
// Constructing a TerminalConsole takes the terminal over (alternate screen, no echo, the
// keyboard raw: Ctrl+C, Ctrl+\, Ctrl+Z, Ctrl+S and Ctrl+Q arrive as keys 3, 28, 26, 19
// and 17); destroying it gives the terminal back as it was. The terminal is given back on
// every other way out too: std::exit, endFatally and crashes (SIGSEGV, SIGABRT, SIGBUS,
// SIGFPE, SIGILL, SIGQUIT: the signal is raised again once the terminal is back). SIGTERM,
// SIGHUP and SIGINT do not end the program by themselves: they are reported by endSignal
// and end the key waits, so the program can save and end in its own time.
//
// A stop (SIGTSTP, or the program finding itself in the background) gives the terminal back,
// stops the whole job (a launcher in it too, also when the signal went to the program
// alone) and takes the terminal again when the shell continues the job, which then draws
// the whole screen again. Where no job-control shell would
// continue it, the program does not stop and its screen stays. Stops, continues and resizes
// are answered at the next key wait or key poll.
//
// Bracketed paste is on while the program has the terminal: a paste arrives as one key,
// ScanCode::kPaste, whose text takePaste gives.
//
// REQUIRES: standard input and output are a terminal (see stdioIsTerminal); at most one
// TerminalConsole exists at a time.
#pragma once

#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/key.h"
#include "platform/key_decoder.h"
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

  // Why the terminal named by TERM cannot show the screens (unknown, or unable to place
  // the cursor), or nothing when it can. Touches no terminal and no file.
  static std::optional<std::string> terminalTypeProblem();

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
  void setKeyContext(KeyContext context) override { reader_.setContext(context); }
  std::string takePaste() override;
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
  // The key sequences the terminal description names.
  static KeySequences describedKeys();
  bool usable() const;                       // taken and not yet given back
  void measureTerminal();                    // rows_ and columns_ from the terminal
  void answerNotices();                      // a resize, a stop or a continue that arrived
  void stopForTheShell();                    // a stop asked: given back, stopped, taken again
  void repaintAll();                         // every cell again (the terminal shows nothing known)
  void readKeyboard();                       // what has arrived, without waiting
  bool keyboardReadable(int timeoutMs);      // input arrives within the time
  std::optional<Key> nextKey();              // decodes what is waiting; empty when nothing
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
  void paintRow(int row, bool whole);
  // Erases the blanks from `column` on at once where that pays; the cells it took, or 0.
  // `edgeErased` is set when the erase reached the terminal's right edge.
  int eraseBlanks(int row, int column, bool whole, bool& edgeErased);
  // A blank of the background most blanks of the row want, where a row the terminal
  // scrolls in is filled with the pen's background; nothing elsewhere.
  std::optional<std::uint16_t> blankFor(int row) const;
  void blankBeyondPage(int row, int fromColumn);
  bool sameAttribute(int row, int from, int to) const;  // cells from..to of wanted_ share one
  bool looksSame(std::uint16_t wanted, std::uint16_t drawn) const;
  // The background a blank cell shows when erasing can draw it, or nothing.
  std::optional<short> erasableBackground(std::uint16_t cell) const;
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
  int cursorMode_ = -1;                // cursor visibility in force (0, 1, 2); -1 unknown
  bool brightColours_ = false;         // the terminal has 16 colours, not 8
  bool colours_ = false;
  int rows_ = 0;                       // the terminal's size
  int columns_ = 0;
  KeyReader reader_;
  bool hungUp_ = false;                // the keyboard reported the terminal gone
  std::string pasted_;                 // the text of the last paste, until taken
};

}  // namespace tembrola::platform
