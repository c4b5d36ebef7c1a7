// Taking the terminal for the program and giving it back; drawing is in
// terminal_drawing.cpp, the keyboard in terminal_keys.cpp and every way out in
// terminal_handover.cpp.
#include "platform/terminal_console.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <langinfo.h>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "platform/terminal_handover.h"

namespace tembrola::platform {

namespace {

constexpr int kEscapeDelayMs = 25;  // a lone Esc is told from an escape sequence this fast

// The screens draw line-drawing characters, so output must be UTF-8 even when the
// environment names no locale (terminals today all speak it). Only the character type
// is taken from the environment: numbers keep the "C" locale's form everywhere else.
void chooseUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::string_view(nl_langinfo(CODESET)) != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

TerminalConsole::TerminalConsole() {
  if (handover::taken()) throw std::runtime_error("the terminal is already in use");
  if (!stdioIsTerminal()) throw std::runtime_error("standard input and output must be a terminal");
  chooseUtf8Locale();
  handover::take();

  raw();     // keys one at a time; no key makes a signal or stops the output
  noecho();
  nonl();    // Enter arrives as 13, Ctrl+J as 10
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  wtimeout(stdscr, 0);  // reads never block: waiting happens in waitKey's poll
  typeahead(-1);        // finish every refresh even while keys arrive
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  startColours();
  learnExtendedKeys();
  // Curses draws nothing itself (the cells go out in terminal_drawing.cpp); what it sends
  // on taking the terminal goes out now, ahead of them.
  clearok(curscr, FALSE);
  untouchwin(stdscr);
}

TerminalConsole::~TerminalConsole() { restore(); }

void TerminalConsole::restore() noexcept {
  if (!active_) return;
  active_ = false;
  handover::giveBack();
}

bool TerminalConsole::usable() const { return active_ && handover::taken(); }

bool TerminalConsole::stdioIsTerminal() {
  return ::isatty(handover::kKeyboardFd) == 1 && ::isatty(handover::kTerminalFd) == 1;
}

void TerminalConsole::endFatally(std::string_view message, int status) {
  handover::giveBack();
  std::fflush(stdout);
  const std::string line = "tembrola: " + std::string(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::exit(status);
}

}  // namespace tembrola::platform
