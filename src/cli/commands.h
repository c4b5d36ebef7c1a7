// The commands without screens, one table row each: the name typed on the command line,
// its usage line, a one-line summary and the function that runs it. A new command is a
// row here and a file of its own beside the others.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_context.h"

namespace tembrola::cli {

using Arguments = std::vector<std::string>;

struct Command {
  std::string_view name;
  std::string_view usage;    // the arguments after the name
  std::string_view summary;  // what it does, for --help
  int (*run)(CommandContext& context, const Arguments& arguments);
};

int runList(CommandContext& context, const Arguments& arguments);
int runAgenda(CommandContext& context, const Arguments& arguments);
int runSearch(CommandContext& context, const Arguments& arguments);
int runAdd(CommandContext& context, const Arguments& arguments);
int runExport(CommandContext& context, const Arguments& arguments);
int runImport(CommandContext& context, const Arguments& arguments);
int runPrint(CommandContext& context, const Arguments& arguments);
int runLink(CommandContext& context, const Arguments& arguments);
int runSync(CommandContext& context, const Arguments& arguments);
int runUnlink(CommandContext& context, const Arguments& arguments);
int runCreate(CommandContext& context, const Arguments& arguments);
int runDelete(CommandContext& context, const Arguments& arguments);
int runChange(CommandContext& context, const Arguments& arguments);

std::span<const Command> commandTable();

// The command of that name, or nothing.
const Command* findCommand(std::string_view name);

// "usage: tembrola ..." with a line for the full-screen program and one for each command.
std::string usageText();
// The usage, then what the program keeps where and the environment it reads.
std::string helpText();

// The line that follows every usage problem.
inline constexpr std::string_view kTryHelp = "Try 'tembrola --help'.";

// "tembrola: PROBLEM" and the kTryHelp line, each ending in a newline.
std::string usageProblemText(std::string_view problem);
// Says the problem and kTryHelp on the error stream; gives kStatusUsage.
int usageError(CommandContext& context, std::string_view problem);

// "unknown command NAME", with "; did you mean agenda?" when a command is a letter or two
// away from NAME.
std::string unknownCommandProblem(std::string_view name);

}  // namespace tembrola::cli
