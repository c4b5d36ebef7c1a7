// Taking the terminal over and giving it back on every way out of the program: the
// TerminalConsole's destructor, std::exit, TerminalConsole::endFatally and crashes
// (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGQUIT: the signal is raised again once the
// terminal is back).
//
// The end signals (SIGTERM, SIGHUP, SIGINT) do not end the program here: the handler only
// records the first one and wakes the key wait through a pipe, so the program can save
// what is open and end at its next key wait. A signal the caller chose to ignore (nohup)
// stays ignored. SIGTTOU and SIGPIPE are ignored while the terminal is taken, so a
// terminal that is gone makes writes fail (EIO) instead of stopping or ending the program.
//
// The state lives here, not in the TerminalConsole, because signal handlers and std::exit
// must reach it. Used only by the terminal backend (terminal_*.cpp); at most one terminal is
// taken at a time.
#pragma once

#include <unistd.h>

namespace tembrola::platform::handover {

inline constexpr int kTerminalFd = STDOUT_FILENO;  // curses writes here and sets its modes here
inline constexpr int kKeyboardFd = STDIN_FILENO;

// Saves the terminal modes, installs the signal handlers and starts curses on standard
// input and output. Throws std::runtime_error when the terminal cannot be used.
void take();
// True between take() and the terminal being given back.
bool taken() noexcept;
// The normal way back (destructor, std::exit, endFatally): curses itself undoes its mode.
// Harmless when repeated.
void giveBack() noexcept;

// The end signal that arrived first while the terminal was taken, or 0.
int endSignal() noexcept;
// The keyboard reports the terminal gone: the same as a SIGHUP arriving.
void noteHangUp() noexcept;
// Readable once an end signal has arrived; polled beside the keyboard. -1 when not taken.
int wakeFd() noexcept;

}  // namespace tembrola::platform::handover
