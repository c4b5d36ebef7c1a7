#include "platform/printer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/device_error.h"

namespace tembrola::platform {

namespace {
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeedChar = '\n';
constexpr char kBackspaceChar = '\b';
constexpr unsigned char kFirstPrintable = 32;
constexpr std::chrono::milliseconds kCommandPollInterval{20};
constexpr std::chrono::milliseconds kCommandGraceTime{1000};  // after SIGTERM, before SIGKILL
constexpr int kSignalStatusBase = 128;  // as a shell reports a command a signal ended
constexpr int kCommandNotRun = 127;     // as a shell reports a command it could not start
constexpr int kProgramGone = SIGUSR1;   // what the kernel tells the watcher when the program dies

void endWholeGroup(int) { ::kill(0, SIGKILL); }
void keepWaiting(int) {}

// The printer command's own process, between the program and the shell: the leader of the
// command's process group, it ends that whole group should the program die (a program
// killed outright leaves no one to stop a command fed half a print), and passes on how the
// command ended. Only calls that are safe after a fork.
[[noreturn]] void watchCommand(pid_t program, int input, const char* command) {
  ::setpgid(0, 0);  // a group of its own, so stopping it stops what the shell started
  // The program's handlers do not belong here (an ignored signal stays ignored, as across
  // an exec); a broken pipe gets its usual behaviour back.
  for (int number = 1; number < NSIG; ++number) {
    struct sigaction was {};
    if (number == SIGKILL || number == SIGSTOP || ::sigaction(number, nullptr, &was) != 0) continue;
    if (was.sa_handler == SIG_IGN && number != SIGPIPE) continue;
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    ::sigaction(number, &plain, nullptr);
  }
  struct sigaction orphaned {};
  orphaned.sa_handler = endWholeGroup;
  ::sigaction(kProgramGone, &orphaned, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (input == STDIN_FILENO)
    ::fcntl(input, F_SETFD, 0);  // dup2 onto itself would keep it closing at the exec
  else
    ::dup2(input, STDIN_FILENO);
  const int devnull = ::open("/dev/null", O_WRONLY);
  if (devnull >= 0) {
    ::dup2(devnull, STDOUT_FILENO);
    ::dup2(devnull, STDERR_FILENO);
  }
  // Nothing of the program's stays open here: its locks end with it, not with the command.
  ::close_range(STDERR_FILENO + 1, ~0U, 0);
  if (::prctl(PR_SET_PDEATHSIG, kProgramGone) != 0 || ::getppid() != program) endWholeGroup(0);
  const pid_t shell = ::fork();
  if (shell < 0) ::_exit(kCommandNotRun);
  if (shell == 0) {
    ::execl("/bin/sh", "sh", "-c", command, static_cast<char*>(nullptr));
    ::_exit(kCommandNotRun);
  }
  // Told to stop with the rest of its group, it waits for the shell to end first, so that
  // once it is gone the command is gone too.
  struct sigaction waiting {};
  waiting.sa_handler = keepWaiting;
  for (const int number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    struct sigaction was {};
    if (::sigaction(number, nullptr, &was) == 0 && was.sa_handler != SIG_IGN) ::sigaction(number, &waiting, nullptr);
  }
  int status = 0;
  while (::waitpid(shell, &status, 0) < 0)
    if (errno != EINTR) ::_exit(kCommandNotRun);
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : kSignalStatusBase + WTERMSIG(status));
}

// Sleeps until the process ends or the time is up, woken by its end through a process
// descriptor. False when the kernel gives none, so that the caller naps instead.
bool sleepUntilEnd(pid_t pid, std::chrono::milliseconds timeout) {
  const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) return false;
  pollfd watch{fd, POLLIN, 0};
  const auto limit = std::min<std::chrono::milliseconds::rep>(timeout.count(), std::numeric_limits<int>::max());
  ::poll(&watch, 1, static_cast<int>(limit));
  ::close(fd);
  return true;
}
}  // namespace

std::string printerDestination(const std::filesystem::path& dataFolder) {
  if (const char* named = std::getenv("TEMBROLA_PRINTER"); named && *named) return named;
  return (dataFolder / "LPT1.PRN").string();
}

DestinationPrinter::DestinationPrinter(std::string destination, std::chrono::milliseconds writeTimeout)
    : destination_(std::move(destination)), writeTimeout_(writeTimeout) {}

DestinationPrinter::~DestinationPrinter() {
  try {
    endRun();
    // A command still printing is not waited for here; it ends at the latest with the program.
    awaitCommand(std::chrono::milliseconds(0));
  } catch (...) {
  }
}

void DestinationPrinter::open() {
  using namespace error_number;
  // A printer command or device that stops reading must come back as error 25, not end
  // the program by SIGPIPE; set on every open, as something may have reset it.
  std::signal(SIGPIPE, SIG_IGN);
  if (!destination_.empty() && destination_[0] == '|') {
    stopCommand();  // one left from a run that failed part way took no more bytes
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) throw DeviceError(kDeviceUnavailable, "printer pipe: " + std::string(std::strerror(errno)));
    const pid_t program = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
      ::close(fds[0]);
      ::close(fds[1]);
      throw DeviceError(kDeviceUnavailable, "printer command: " + std::string(std::strerror(errno)));
    }
    if (pid == 0) watchCommand(program, fds[0], destination_.c_str() + 1);
    ::close(fds[0]);
    fd_ = fds[1];
    child_ = pid;
  } else {
    fd_ = ::open(destination_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd_ < 0) throw DeviceError(kDeviceUnavailable, "cannot open printer " + destination_ + ": " + std::strerror(errno));
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
}

void DestinationPrinter::write(std::string_view bytes) {
  using namespace error_number;
  if (fd_ < 0) open();
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (waitForRoom()) continue;  // room again, or the reader is gone: the next write tells
    }
    const int err = errno;
    endRun();
    throw DeviceError(kDeviceFault, "printer write failed: " + std::string(std::strerror(err)));
  }
}

bool DestinationPrinter::waitForRoom() {
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + writeTimeout_;
  pollfd p{fd_, POLLOUT, 0};
  for (;;) {
    const auto left = std::max<milliseconds::rep>(duration_cast<milliseconds>(deadline - steady_clock::now()).count(), 0);
    const int ready = ::poll(&p, 1, static_cast<int>(left));
    if (ready == 0) throw DeviceError(error_number::kDeviceTimeout, "printer not ready");
    if (ready > 0) return true;
    if (errno != EINTR) return false;
    // Interrupted by a signal (a window resize, say): no printer fault, wait on.
  }
}

void DestinationPrinter::endRun() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  awaitCommand(std::chrono::milliseconds(0));  // a command that is done already is reaped
}

bool DestinationPrinter::awaitCommand(std::chrono::milliseconds timeout) {
  using namespace std::chrono;
  if (child_ <= 0) return true;
  const auto deadline = steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(child_, &status, WNOHANG);
    if (done == child_) {
      lastCommandStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : kSignalStatusBase + WTERMSIG(status);
      child_ = -1;
      return true;
    }
    if (done < 0 && errno != EINTR) {  // reaped elsewhere: its end is not known here
      lastCommandStatus_ = 0;
      child_ = -1;
      return true;
    }
    const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) return false;
    if (sleepUntilEnd(child_, left)) continue;
    // Without a process descriptor a child's end cannot be waited for with a time limit:
    // short naps keep this wait cheap.
    const auto nap = std::min(left, kCommandPollInterval);
    ::usleep(static_cast<useconds_t>(duration_cast<microseconds>(nap).count()));
  }
}

void DestinationPrinter::stopCommand() {
  if (child_ <= 0) return;
  ::kill(-child_, SIGTERM);
  if (!awaitCommand(kCommandGraceTime)) {
    ::kill(-child_, SIGKILL);
    awaitCommand(kCommandGraceTime);
  }
}

void PrinterOutput::appendLine(std::string& bytes, std::string_view text) const {
  int position = position_;
  for (char c : text) {
    bytes.push_back(c);
    const auto code = static_cast<unsigned char>(c);
    if (code >= kFirstPrintable) {
      if (++position == width_) {  // the output layer wraps a full line by itself
        bytes += "\r\n";
        position = 0;
      }
    } else if (c == kCarriageReturn) {
      position = 0;
    } else if (c == kBackspaceChar && position > 0) {
      --position;
    }
  }
  bytes.push_back(kCarriageReturn);
  bytes.push_back(kLineFeedChar);
}

void PrinterOutput::printLine(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + 4);
  appendLine(bytes, text);
  port_.write(bytes);
  position_ = 0;
}

void PrinterOutput::collectLine(std::string_view text) { appendLine(collected_, text); }

void PrinterOutput::sendCollected() {
  if (collected_.empty()) return;
  port_.write(collected_);
  collected_.clear();
}

}  // namespace tembrola::platform
