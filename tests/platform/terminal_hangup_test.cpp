// A terminal that goes away under the program (a closed terminal window, a dropped ssh
// link): the key test program runs on a pty whose other end is then closed. Drawing and
// giving the terminal back must neither hang nor crash; the program ends as on SIGHUP.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace tembrola::testing {
namespace {

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kSignalExitBase = 128;
constexpr auto kLimit = std::chrono::seconds(10);
constexpr const char* kTitle = "Tembrola key test";

std::string keytestPath() {
  if (const char* path = std::getenv("TEMBROLA_KEYTEST_BIN"); path && *path) return path;
  std::error_code error;
  const auto beside = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "tembrola_keytest";
  return !error && std::filesystem::exists(beside) ? beside.string() : "";
}

// Reads what the program writes until text appears; false when the limit passes first.
bool readUntil(int master, const std::string& text) {
  std::string seen;
  const auto deadline = std::chrono::steady_clock::now() + kLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd input{master, POLLIN, 0};
    if (::poll(&input, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(n));
    if (seen.find(text) != std::string::npos) return true;
  }
  return false;
}

// The wait status once the process ended, or -1 when it still runs after the limit.
int waitForEnd(pid_t pid) {
  const auto deadline = std::chrono::steady_clock::now() + kLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

TEST(TerminalHangUp, ClosingTheTerminalEndsTheProgramAsOnSighupWithoutHanging) {
  const std::string program = keytestPath();
  ASSERT_FALSE(program.empty()) << "no key test program: set TEMBROLA_KEYTEST_BIN";
  winsize size{};
  size.ws_row = kRows;
  size.ws_col = kColumns;
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(pid, 0) << "forkpty failed";
  if (pid == 0) {
    ::setenv("TERM", "tmux-256color", 1);
    ::setenv("LC_CTYPE", "C.UTF-8", 1);
    ::setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const bool started = readUntil(master, kTitle);
  ::close(master);  // the terminal goes away
  const int status = waitForEnd(pid);
  if (status == -1) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  ASSERT_TRUE(started) << "the key test program did not draw its screen";
  ASSERT_NE(status, -1) << "still running after its terminal went away";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), kSignalExitBase + SIGHUP);
}

}  // namespace
}  // namespace tembrola::testing
