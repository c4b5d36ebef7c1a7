// Taking the terminal over and giving it back on every way out of the program: the
// TerminalConsole's destructor, std::exit, TerminalConsole::endFatally, the end signals
// (SIGTERM, SIGHUP, SIGINT) and crashes (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT:
// the signal is raised again once the terminal is back).
//
// The state lives here, not in the TerminalConsole, because signal handlers and std::exit
// must reach it. Used only by the terminal backend (terminal_*.cpp); at most one terminal is
// taken at a time.
#pragma once

#include <unistd.h>

namespace tembrola::platform::handover {

inline constexpr int kTerminalFd = STDOUT_FILENO;  // curses writes here and sets its modes here
inline constexpr int kKeyboardFd = STDIN_FILENO;
inline constexpr int kSignalExitBase = 128;        // a program ended by signal N exits 128 + N

// Saves the terminal modes, installs the signal handlers and starts curses on standard
// input and output. Throws std::runtime_error when the terminal cannot be used.
void take();
// True between take() and the terminal being given back.
bool taken() noexcept;
// The normal way back (destructor, std::exit, endFatally): curses itself undoes its mode.
// Harmless when repeated.
void giveBack() noexcept;

}  // namespace tembrola::platform::handover
