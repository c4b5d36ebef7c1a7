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
// The signals that concern the drawing are noticed the same way, recorded and the key wait
// woken: a resize (SIGWINCH), a request to stop (SIGTSTP or a read from the background,
// SIGTTIN, unless the caller ignored them) and a continue (SIGCONT). The backend answers them
// at its next key wait or key poll: it stops only where a job-control shell will continue
// it, giving the terminal back first and taking it again after, and it stops its whole
// job, so a stop sent to the program alone also stops a launcher that started it. A SIGTSTP gives the terminal back in the handler already, so a shell that
// prompts at once (the whole job was stopped) prompts on its own screen.
//
// While the program has the terminal, bracketed paste is on; it is off whenever the
// terminal is given back.
//
// The state lives here, not in the TerminalConsole, because signal handlers and std::exit
// must reach it. Used only by the terminal backend (terminal_*.cpp); at most one terminal is
// taken at a time.
#pragma once

#include <csignal>
#include <string_view>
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

// The signals noticed since the last call; the wake pipe is emptied first, so a signal that
// arrives afterwards wakes the next sleep.
struct Notices {
  bool resized = false;
  bool stopAsked = false;
  bool continued = false;
};
Notices takeNotices() noexcept;

// True when a job-control shell made a job of the program (or of a launcher that started
// it in the same process group): a stop is then followed by a continue.
bool jobControl() noexcept;
// True when another job has the terminal (the program was continued with bg).
bool inBackground() noexcept;
// Remembers the terminal modes the program set up, for enterAgain.
void rememberProgramModes() noexcept;
// Bracketed paste on, once the terminal is set up.
void switchPasteModeOn() noexcept;
// The bytes that put the cursor on the terminal's bottom row, written before the terminal is
// given back for a stop.
void setStopPosition(std::string_view bytes) noexcept;
// True between a stop giving the terminal back and enterAgain: nothing may be written.
bool leftForStop() noexcept;
// Holds the stop signals back while it lives, so a frame goes out whole.
class StopsHeld {
 public:
  StopsHeld() noexcept;
  ~StopsHeld();
  StopsHeld(const StopsHeld&) = delete;
  StopsHeld& operator=(const StopsHeld&) = delete;

 private:
  sigset_t before_;
};
// Before a stop: the cursor on the bottom row, the plain pen, the cursor, the normal screen,
// bracketed paste off and (unless the shell has the terminal already) the modes found at the
// start; nothing when the SIGTSTP handler did it already.
void leaveForStop() noexcept;
// Stops the program's whole process group (SIGTSTP with its default action, as full-screen
// editors do), so a launcher in the same job stops with it, until it is continued in the
// foreground; continued in the background (bg), the job stops again, as a read from there
// would stop it (SIGTTIN). REQUIRES: jobControl().
void stopUntilContinued() noexcept;
// After a continue: the program's modes and the alternate screen again; what it shows is
// for the caller to draw.
void enterAgain() noexcept;

// The end signal that arrived first while the terminal was taken, or 0.
int endSignal() noexcept;
// The keyboard reports the terminal gone: the same as a SIGHUP arriving.
void noteHangUp() noexcept;
// Readable once a signal above has arrived (until takeNotices empties it); polled beside
// the keyboard. -1 when not taken.
int wakeFd() noexcept;

}  // namespace tembrola::platform::handover
