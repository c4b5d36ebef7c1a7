// What the commands read from their arguments: options given as "--name VALUE" or
// "--name=VALUE", whole numbers, and dates, which every command writes as YYYY-MM-DD and
// reads in the forms of command_dates.h.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "shell/dates.h"
#include "shell/today.h"

namespace tembrola::cli {

// The value of "--name VALUE" or "--name=VALUE" at arguments[i] (i moved past it), nothing
// when the argument is another option; `missing` is set when the value is not there.
std::optional<std::string> optionValue(const Arguments& arguments, std::size_t& i, std::string_view name,
                                       bool& missing);

// An option a command takes: "--name VALUE" (or "--name=VALUE"), or a flag alone. `take`
// gets the value (nothing for a flag, or when the value is missing) and returns what is
// wrong with it, empty when it took it.
struct CommandOption {
  std::string_view name;
  std::function<std::string(const std::optional<std::string>& value)> take;
  bool flag = false;
};

// The operands in order, the options taken by their table on the way ("--" ends the options;
// "-" alone is an operand); nothing, with the problem, at the first option that is wrong or
// that `command` does not take.
std::optional<std::vector<std::string>> readArguments(const Arguments& arguments, std::string_view command,
                                                      std::initializer_list<CommandOption> options,
                                                      std::string& problem);

// "--name DATE", setting `date` (the forms of command_dates.h).
CommandOption dateOption(std::string_view name, std::optional<shell::CivilDate>& date, const shell::Today& today);

// The whole text as a decimal number, nothing when anything else is in it.
std::optional<long> wholeNumber(std::string_view text);

// "YYYY-MM-DD".
std::string dateText(int year, int month, int day);

// The day "YYYY-MM-DD" names when a date key can hold it (1980-01-01 to 2076-12-31).
std::optional<shell::CivilDate> isoDate(std::string_view text);
// What a command says of a date it cannot take: "--from takes a date: ..., not "x"".
std::string dateProblem(std::string_view option, const std::optional<std::string>& value);

}  // namespace tembrola::cli
