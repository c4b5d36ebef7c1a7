// The printer: the output layer's line ends and wrapping, and the destinations (a file, a
// command behind a pipe, a device that stops taking bytes) with their error numbers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "platform/device_error.h"
#include "platform/headless.h"
#include "platform/printer.h"
#include "support/temp_folder.h"

namespace tembrola::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kCrLf = "\r\n";

std::string xs(int count) { return std::string(static_cast<std::size_t>(count), 'x'); }

// ---------------------------------------------------------------------------------------
// The output layer.

TEST(PrinterOutput, EveryLineEndsWithCrLfAndA178thPrintableCharacterStartsANewLine) {
  struct Case {
    const char* what;
    std::string line;
    std::string sent;
  };
  const Case cases[] = {
      {"a short line", "abc", "abc" + kCrLf},
      {"an empty line", "", kCrLf},
      {"177 characters", xs(177), xs(177) + kCrLf},
      {"178 characters", xs(178), xs(178) + kCrLf + kCrLf},
      {"179 characters", xs(179), xs(178) + kCrLf + "x" + kCrLf},
      {"357 characters", xs(357), xs(178) + kCrLf + xs(178) + kCrLf + "x" + kCrLf},
      {"control characters do not count", "\x1b\x0f\x12" + xs(177) + "\x1b" + "y",
       "\x1b\x0f\x12" + xs(177) + "\x1b" + "y" + kCrLf + kCrLf},
      {"a carriage return starts the count again", xs(100) + "\r" + xs(178),
       xs(100) + "\r" + xs(178) + kCrLf + kCrLf},
      {"a backspace steps back one", xs(100) + "\b" + xs(78), xs(100) + "\b" + xs(78) + kCrLf},
      {"a backspace then the 178th", xs(100) + "\b" + xs(79), xs(100) + "\b" + xs(79) + kCrLf + kCrLf},
      {"characters from 128 up count", std::string(178, '\xC4'), std::string(178, '\xC4') + kCrLf + kCrLf},
  };
  for (const Case& c : cases) {
    CapturePrinter port;
    PrinterOutput output(port);
    output.printLine(c.line);
    EXPECT_EQ(port.bytes(), c.sent) << c.what;
  }
}

TEST(PrinterOutput, EachLineCountsFromItsStart) {
  CapturePrinter port;
  PrinterOutput output(port);
  output.printLine(xs(100));
  output.printLine(xs(100));
  EXPECT_EQ(port.bytes(), xs(100) + kCrLf + xs(100) + kCrLf);
}

// ---------------------------------------------------------------------------------------
// Destinations.

using ScratchFolder = testing::TempFolder;

// The error number a statement raised; 0 when it did not fail.
int errorNumberOf(const std::function<void()>& statement) {
  try {
    statement();
  } catch (const DeviceError& error) {
    return error.number();
  }
  return 0;
}

// Sets or removes an environment variable for one test.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedEnvironment() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class PrinterDestination : public ::testing::Test {
 protected:
  ScratchFolder folder;
  const std::string aLot = std::string(1 << 20, 'p');  // far more than a pipe holds
};

TEST_F(PrinterDestination, IsLpt1InTheDataFolderUnlessTheEnvironmentNamesOne) {
  {
    ScopedEnvironment unset("TEMBROLA_PRINTER", nullptr);
    EXPECT_EQ(printerDestination(folder.path()), (folder / "LPT1.PRN").string());
  }
  {
    ScopedEnvironment set("TEMBROLA_PRINTER", "|lp -o raw");
    EXPECT_EQ(printerDestination(folder.path()), "|lp -o raw");
  }
}

TEST_F(PrinterDestination, AFileGetsTheBytesAppended) {
  const fs::path file = folder / "LPT1.PRN";
  std::ofstream(file) << "before|";
  DestinationPrinter printer(file.string());
  printer.write("\x1b\x0f");
  printer.write("line\r\n");
  printer.endRun();
  printer.write("again");
  printer.endRun();
  EXPECT_EQ(testing::fileBytes(file), "before|\x1b\x0fline\r\nagain");
}

TEST_F(PrinterDestination, ACommandGetsEachRunThroughAPipe) {
  const fs::path file = folder / "piped.txt";
  DestinationPrinter printer("|cat >> '" + file.string() + "'");
  printer.write("first ");
  printer.write("run");
  printer.endRun();
  ASSERT_TRUE(printer.awaitCommand(std::chrono::seconds(10)));
  EXPECT_FALSE(printer.commandRunning());
  EXPECT_EQ(testing::fileBytes(file), "first run");
  printer.write(" second");
  printer.endRun();
  ASSERT_TRUE(printer.awaitCommand(std::chrono::seconds(10)));
  EXPECT_EQ(testing::fileBytes(file), "first run second");
}

TEST_F(PrinterDestination, TheEndOfEachCommandIsKeptSoThatAFailedPrintIsKnown) {
  DestinationPrinter printer("|cat > /dev/null; exit 3");
  EXPECT_EQ(printer.lastCommandStatus(), 0);
  printer.write("page");
  printer.endRun();
  ASSERT_TRUE(printer.awaitCommand(std::chrono::seconds(10)));
  EXPECT_EQ(printer.lastCommandStatus(), 3);

  printer.stopCommand();  // nothing running: the status stays
  EXPECT_EQ(printer.lastCommandStatus(), 3);

  DestinationPrinter killed("|cat > /dev/null; kill -TERM $$");
  killed.write("page");
  killed.endRun();
  ASSERT_TRUE(killed.awaitCommand(std::chrono::seconds(10)));
  EXPECT_EQ(killed.lastCommandStatus(), 128 + SIGTERM);
}

TEST_F(PrinterDestination, ACommandThatNeverEndsIsNotWaitedForAndCanBeStopped) {
  // The shell's child keeps the group busy too: stopping must reach it as well.
  const fs::path marker = folder / "still-there";
  DestinationPrinter printer("|sleep 30; touch '" + marker.string() + "'");
  printer.write("page");
  printer.endRun();  // returns although the command goes on
  EXPECT_TRUE(printer.commandRunning());
  EXPECT_FALSE(printer.awaitCommand(std::chrono::milliseconds(50)));
  printer.stopCommand();
  EXPECT_FALSE(printer.commandRunning());
  EXPECT_FALSE(fs::exists(marker)) << "the command was stopped, not let finish";
}

// Whether the process still runs (an unreaped one that ended is not running).
bool running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t state = line.rfind(") ");
  return state != std::string::npos && line[state + 2] != 'Z' && line[state + 2] != 'X';
}

// A program killed outright while printing takes its printer command with it, down to what
// the command's shell started: nothing prints half a job on its own.
TEST_F(PrinterDestination, ACommandDiesWithTheProgramKilledWhilePrinting) {
  const fs::path sleeper = folder / "sleeper";
  const pid_t program = ::fork();
  ASSERT_GE(program, 0);
  if (program == 0) {
    DestinationPrinter printer("|sleep 30 & echo $! > '" + sleeper.string() + ".new'; mv '" + sleeper.string() +
                               ".new' '" + sleeper.string() + "'; wait");
    printer.write("half a page");
    ::pause();
    ::_exit(0);
  }
  pid_t command = 0;
  for (int look = 0; look < 500 && command == 0; ++look) {
    std::ifstream(sleeper) >> command;
    if (command == 0) std::this_thread::sleep_for(10ms);
  }
  ASSERT_GT(command, 0) << "the command never started";
  EXPECT_TRUE(running(command));
  ::kill(program, SIGKILL);
  ::waitpid(program, nullptr, 0);
  for (int look = 0; look < 500 && running(command); ++look) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(running(command)) << "the printer command outlived the program";
  if (running(command)) ::kill(command, SIGKILL);
}

TEST_F(PrinterDestination, ADestinationThatCannotBeOpenedGives68) {
  for (const fs::path& destination : {folder / "NOFOLDER" / "LPT1.PRN", folder.path()}) {
    DestinationPrinter printer(destination.string());
    EXPECT_EQ(errorNumberOf([&] { printer.write("x"); }), 68) << destination;
  }
}

TEST_F(PrinterDestination, APipeWhoseReaderEndsGives25AndTheProgramLivesOn) {
  // A broken pipe must not end the program, whatever it inherited for SIGPIPE.
  struct sigaction byDefault{}, before{};
  byDefault.sa_handler = SIG_DFL;
  ASSERT_EQ(::sigaction(SIGPIPE, &byDefault, &before), 0);

  // The command takes one line, stops reading and says so.
  const fs::path gone = folder / "gone";
  DestinationPrinter printer("|read line; exec 0<&-; : > '" + gone.string() + "'; sleep 0.1");
  EXPECT_EQ(errorNumberOf([&] { printer.write("first line\n"); }), 0);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!fs::exists(gone) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(fs::exists(gone));
  EXPECT_EQ(errorNumberOf([&] { printer.write(aLot); }), 25);

  // A reader that ends while the printer waits for room.
  DestinationPrinter quitter("|true");
  EXPECT_EQ(errorNumberOf([&] { quitter.write(aLot); }), 25);
  ::sigaction(SIGPIPE, &before, nullptr);
}

TEST_F(PrinterDestination, ADeviceThatStopsTakingBytesGives24) {
  const fs::path fifo = folder / "lp0";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // a device that never reads
  ASSERT_GE(reader, 0);
  DestinationPrinter printer(fifo.string(), 50ms);
  EXPECT_EQ(errorNumberOf([&] { printer.write(aLot); }), 24);
  ::close(reader);
}

// A signal (a window resize, say) while a write waits for a slow printer is no failure.
void onAlarm(int) {}

TEST_F(PrinterDestination, ASignalWhileWaitingForASlowPrinterIsNoFailure) {
  const fs::path file = folder / "slow.txt";
  struct sigaction action{}, before{};
  action.sa_handler = onAlarm;  // no SA_RESTART: the wait is interrupted
  ASSERT_EQ(::sigaction(SIGALRM, &action, &before), 0);
  const itimerval soon{{0, 0}, {0, 50 * 1000}};  // while the printer still sleeps
  ASSERT_EQ(::setitimer(ITIMER_REAL, &soon, nullptr), 0);

  DestinationPrinter printer("|sleep 0.3; cat > '" + file.string() + "'");
  EXPECT_EQ(errorNumberOf([&] { printer.write(aLot); }), 0);
  printer.endRun();
  ASSERT_TRUE(printer.awaitCommand(std::chrono::seconds(10)));
  ::sigaction(SIGALRM, &before, nullptr);
  EXPECT_EQ(fs::file_size(file), aLot.size());
}

}  // namespace
}  // namespace tembrola::platform
