/*
 * Splits the program's arguments into global options, a command name and that command's arguments.
 * Scanning stops at the first argument that does not start with '-'. Everything after that belongs
 * to the command, so in "tembrola agenda --help" the --help is passed on as an agenda argument.
 */
#include "cli/command_line.h"

namespace tembrola::cli {

std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& arguments, std::string& problem) {
  CommandLine line;
  std::size_t i = 0;
  for (; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "-d" || argument == "--dir") {
      if (i + 1 >= arguments.size()) {
        problem = argument + " needs a folder";
        return std::nullopt;
      }
      line.folder = arguments[++i];
    } else if (argument.rfind("-d", 0) == 0 && argument.size() > 2 && argument[2] != '-') {
      line.folder = argument.substr(2);
    } else if (argument == "--help" || argument == "-h") {
      line.help = true;
    } else if (argument == "--version") {
      line.version = true;
    } else if (!argument.empty() && argument[0] == '-') {
      problem = "unknown option " + argument;
      return std::nullopt;
    } else {
      break;
    }
  }
  if (i < arguments.size()) {
    line.command = arguments[i];
    line.arguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
  }
  // Checked after the loop, so order does not matter: "--help -d x" and "-d x --help" are both
  // refused.
  if ((line.help || line.version) && (!line.command.empty() || line.folder || (line.help && line.version))) {
    problem = "--help and --version stand alone";
    return std::nullopt;
  }
  return line;
}

}  // namespace tembrola::cli
