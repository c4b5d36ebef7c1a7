// The program's arguments: global options (-d DIR, --help, --version), then an optional
// command name and the command's own arguments, which the command reads itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tembrola::cli {

struct CommandLine {
  std::optional<std::string> folder;  // -d DIR
  bool help = false;
  bool version = false;
  std::string command;  // empty: the full-screen program
  std::vector<std::string> arguments;
};

// The parsed line, or nothing with the reason in `problem` (an unknown option, -d without
// a folder, --help or --version together with more).
std::optional<CommandLine> parseCommandLine(const std::vector<std::string>& arguments, std::string& problem);

}  // namespace tembrola::cli
