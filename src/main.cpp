// tembrola: a calendar manager for the terminal. Started without arguments in the folder
// that holds its files.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "directory/directory_prompt.h"
#include "directory/directory_screen.h"
#include "directory/first_run.h"
#include "platform/clock.h"
#include "platform/devices.h"
#include "platform/folder_lock.h"
#include "platform/printer.h"
#include "platform/terminal_console.h"
#include "shell/app.h"
#include "shell/error_recovery.h"
#include "shell/main_flow.h"
#include "shell/startup.h"
#include "shell/today.h"
#include "tables/table_engine.h"
#include "wiring.h"

namespace {

constexpr int kStatusUsage = 2;

constexpr const char* kUsage = "usage: tembrola [--help | --version]";
constexpr const char* kHelp =
    "usage: tembrola [--help | --version]\n"
    "\n"
    "Tembrola keeps up to nine calendars of dated one-line entries in the current folder\n"
    "and shows them on an 80 x 25 colour terminal screen. Start it without arguments in\n"
    "the folder that holds (or is to hold) its files:\n"
    "  TEMBROLA.DIR   the calendar directory (made on the first start)\n"
    "  TEMBROL1.DTE   one file per calendar, digits 1 to 9\n"
    "  WORK.DAT       exists while the program runs\n"
    "Printing goes to LPT1.PRN in the folder, or to what TEMBROLA_PRINTER names:\n"
    "a file or device path, or |command to pipe each print run into a command.\n";

struct Failure {
  int number;
  std::string message;
};

int runInTerminal(const std::filesystem::path& folder, std::optional<Failure>& failure) {
  using namespace tembrola;
  platform::TerminalConsole console;
  platform::SystemClock clock;
  platform::DestinationPrinter printer(platform::printerDestination(folder));
  platform::Devices devices(console, clock, printer, folder);
  tables::TableEngine engine(folder);
  shell::App app(devices, engine, shell::makeToday(clock.dateText()));
  try {
    return shell::runMainFlow(app, shell::Step::kStartUp, program::stepTable());
  } catch (const shell::FatalError& error) {
    failure = Failure{error.number, error.message};
  }
  return shell::kStatusError;
}  // the terminal is restored here, before anything is said on standard error

int run(const std::filesystem::path& folder) {
  std::optional<Failure> failure;
  int status = tembrola::shell::kStatusError;
  try {
    status = runInTerminal(folder, failure);
  } catch (const std::exception& error) {
    failure = Failure{0, error.what()};
  }
  if (failure) {
    std::cerr << "tembrola: " << failure->message;
    if (failure->number != 0) std::cerr << " (error " << failure->number << ")";
    std::cerr << "\n";
    return tembrola::shell::kStatusError;
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tembrola;
  if (argc > 1) {
    const std::string_view argument = argv[1];
    if (argc == 2 && argument == "--help") {
      std::cout << kHelp;
      return 0;
    }
    if (argc == 2 && argument == "--version") {
      std::cout << "tembrola " << shell::kVersionText << "\n";
      return 0;
    }
    std::cerr << kUsage << "\n";
    return kStatusUsage;
  }
  if (const auto notice = shell::unusableTodayNotice(shell::makeToday(platform::SystemClock().dateText()))) {
    std::cerr << "tembrola: " << *notice << "\n";
    return shell::kStatusError;
  }
  if (!platform::TerminalConsole::stdioIsTerminal()) {
    std::cerr << "tembrola: standard input and output must be a terminal\n";
    return shell::kStatusError;
  }

  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::current_path(ec);
  if (ec) {
    std::cerr << "tembrola: cannot tell the current folder: " << ec.message() << "\n";
    return shell::kStatusError;
  }
  std::string problem;
  const auto lock = platform::FolderLock::acquire(folder, problem);
  if (!lock) {
    std::cerr << "tembrola: " << problem << "\n";
    return shell::kStatusError;
  }
  if (!directory::ensureDirectoryFile(folder, problem)) {
    std::cerr << "tembrola: " << problem << "\n";
    return shell::kStatusError;
  }
  return run(folder);
}
