// tembrola: a calendar manager for the terminal. Without a command it runs the full-screen
// program in the data folder (the current folder, or -d DIR); the commands without screens
// (list, agenda, export, import, print) work on the same folder and files.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "directory/directory_prompt.h"
#include "directory/directory_records.h"
#include "directory/directory_screen.h"
#include "directory/first_run.h"
#include "directory/folder_locks.h"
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
#include "tables/table_file.h"
#include "wiring.h"

namespace {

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


// Makes TEMBROLA.DIR when it is missing, under the directory's lock: a create command may
// be making it at the same moment. False after saying why not.
bool makeDirectoryFile(const std::filesystem::path& folder) {
  using namespace tembrola;
  std::string heldBy, problem;
  const auto lock = directory::takeDirectoryLock(folder, directory::kProgramHolder, heldBy, problem);
  if (!lock) {
    std::cerr << "tembrola: " << (heldBy.empty() ? problem : "the calendar list is " + heldBy + "; try again") << "\n";
    return false;
  }
  if (!directory::ensureDirectoryFile(folder, problem)) {
    std::cerr << "tembrola: " << problem << "\n";
    return false;
  }
  return true;
}

// Runs a command without a screen on the data folder.
int runCommand(const tembrola::cli::Command& command, const std::filesystem::path& folder,
               const std::vector<std::string>& arguments) {
  using namespace tembrola;
  // A command whose output is closed early (`tembrola agenda | head -1`) writes into nothing
  // and ends as usual, its lock removed, instead of being killed by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  platform::SystemClock clock;
  cli::CommandContext context{folder, std::cin, std::cout, std::cerr, shell::makeToday(clock.dateText()),
                              std::time(nullptr)};
  return command.run(context, arguments);
}

// The data folder: DIR of -d, else what TEMBROLA_DATA names, else the current folder;
// nothing (after saying why) when it cannot be used.
std::optional<std::filesystem::path> dataFolder(std::optional<std::string> given) {
  std::error_code ec;
  if (!given) {
    if (const char* named = std::getenv("TEMBROLA_DATA"); named != nullptr && *named != '\0') given = named;
  }
  if (!given) {
    std::filesystem::path folder = std::filesystem::current_path(ec);
    if (ec) {
      std::cerr << "tembrola: cannot tell the current folder: " << ec.message() << "\n";
      return std::nullopt;
    }
    return folder;
  }
  std::filesystem::path folder = std::filesystem::absolute(*given, ec);
  if (ec || !std::filesystem::is_directory(folder, ec)) {
    std::cerr << "tembrola: no folder " << *given << "\n";
    return std::nullopt;
  }
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tembrola;
  std::string problem;
  const auto line = cli::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc), problem);
  if (!line) {
    std::cerr << cli::usageProblemText(problem);
    return cli::kStatusUsage;
  }
  if (line->help) {
    std::cout << cli::helpText();
    return 0;
  }
  if (line->version) {
    std::cout << "tembrola " << shell::kVersionText << "\n";
    return 0;
  }
  const cli::Command* command = nullptr;
  if (!line->command.empty()) {
    command = cli::findCommand(line->command);
    if (command == nullptr) {
      std::cerr << cli::usageProblemText(cli::unknownCommandProblem(line->command));
      return cli::kStatusUsage;
    }
  }
  if (const auto notice = shell::unusableTodayNotice(shell::makeToday(platform::SystemClock().dateText()))) {
    std::cerr << "tembrola: " << *notice << "\n";
    return shell::kStatusError;
  }
  const auto folder = dataFolder(line->folder);
  if (!folder) return shell::kStatusError;
  if (command != nullptr) return runCommand(*command, *folder, line->arguments);

  if (!platform::TerminalConsole::stdioIsTerminal()) {
    std::cerr << "tembrola: standard input and output must be a terminal\n";
    return shell::kStatusError;
  }
  // Before any file is touched: a terminal that cannot show the screens is refused.
  if (const auto problem = platform::TerminalConsole::terminalTypeProblem()) {
    std::cerr << "tembrola: " << *problem << "\n";
    return shell::kStatusError;
  }
  const auto lock = platform::FolderLock::acquire(*folder, problem);
  if (!lock) {
    std::cerr << "tembrola: " << problem << "\n";
    return shell::kStatusError;
  }
  // Copies of saves that a kill cut short, of the files no command is saving now.
  directory::removeLeftoverSavesOfFreeFiles(*folder);
  if (!makeDirectoryFile(*folder)) return shell::kStatusError;
  return run(*folder);
}
