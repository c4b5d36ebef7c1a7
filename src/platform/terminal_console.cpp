// Taking the terminal for the program and giving it back; drawing is in
// terminal_drawing.cpp, the keyboard in terminal_keys.cpp and every way out in
// terminal_handover.cpp.
#include "platform/terminal_console.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <term.h>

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
  // The keys are read and decoded in terminal_keys.cpp, so curses' keypad mode stays off:
  // the terminal sends its usual sequences and the keypad types digits.
  startColours();
  measureTerminal();
  output_.load(rows_, columns_);
  reader_ = KeyReader(describedKeys());
  handover::rememberProgramModes();
  // Curses draws nothing itself (the cells go out in terminal_drawing.cpp); what it holds
  // back from taking the terminal goes out now, ahead of them, and nothing after.
  clearok(curscr, FALSE);
  untouchwin(stdscr);
  refresh();
  handover::switchPasteModeOn();
}

std::optional<std::string> TerminalConsole::terminalTypeProblem() {
  const char* name = std::getenv("TERM");
  constexpr const char* kAdvice = "; set TERM to the terminal's type (for example xterm-256color)";
  if (name == nullptr || *name == '\0') return std::string("TERM is not set") + kAdvice;
  // The description is read and dropped again; curses itself starts later.
  TERMINAL* const before = cur_term;
  int error = 0;
  std::optional<std::string> problem;
  if (setupterm(name, handover::kTerminalFd, &error) != OK) {
    problem = std::string("the terminal type ") + name + " is unknown or too simple for a full screen" + kAdvice;
  } else {
    const char* address = tigetstr("cup");
    if (address == nullptr || address == reinterpret_cast<char*>(-1) || *address == '\0')
      problem = std::string("the terminal type ") + name + " cannot place the cursor" + kAdvice;
    del_curterm(cur_term);
  }
  set_curterm(before);
  return problem;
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
