/*
 * Parses a command's own arguments against its table of options, collecting the other arguments as
 * operands. Each option's value goes to that option's take callback as it is met. Whole numbers,
 * ISO dates and the wording of date problems are also handled here. dateOption joins these into an
 * option that fills a caller's date.
 */
#include "cli/command_options.h"

#include <charconv>
#include <cstdio>

#include "cli/command_dates.h"

namespace tembrola::cli {

std::optional<std::string> optionValue(const Arguments& arguments, std::size_t& i, std::string_view name,
                                       bool& missing) {
  const std::string& argument = arguments[i];
  if (argument == name) {
    // On "--name" as the last argument, missing is set and an empty string is returned rather than
    // nothing. That tells readArguments the option matched even though its value is absent.
    if (i + 1 >= arguments.size()) {
      missing = true;
      return std::string();
    }
    return arguments[++i];
  }
  // The '=' check after the prefix keeps "--datex" from matching "--date"; "--date=" gives an
  // empty value, which counts as given, not missing.
  if (argument.size() > name.size() && argument.compare(0, name.size(), name) == 0 && argument[name.size()] == '=')
    return argument.substr(name.size() + 1);
  return std::nullopt;
}

std::optional<std::vector<std::string>> readArguments(const Arguments& arguments, std::string_view command,
                                                      std::initializer_list<CommandOption> options,
                                                      std::string& problem) {
  std::vector<std::string> operands;
  bool optionsEnd = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Text shorter than two characters or not starting with '-' is an operand, so "-" and "" are
    // operands. Operands and options may be mixed in any order.
    if (optionsEnd || argument.size() < 2 || argument[0] != '-') {
      operands.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnd = true;
      continue;
    }
    const CommandOption* taken = nullptr;
    std::optional<std::string> value;
    for (const CommandOption& option : options) {
      // A flag matches only its exact name, so "--weekends=x" does not match the flag
      // "--weekends".
      if (option.flag) {
        if (argument != option.name) continue;
      } else {
        bool missing = false;
        // Options are tried in table order and the first match wins; optionValue moves i past a
        // separate value, so the loop does not read it as an operand.
        value = optionValue(arguments, i, option.name, missing);
        if (!value) continue;
        // A missing value is passed to take as nothing, the same as for a flag, and take words the
        // problem.
        if (missing) value.reset();
      }
      taken = &option;
      break;
    }
    if (!taken) {
      problem = "unknown option " + argument + " for " + std::string(command);
      return std::nullopt;
    }
    // A non-empty text from take stops parsing at that argument; later arguments are not looked
    // at.
    problem = taken->take(value);
    if (!problem.empty()) return std::nullopt;
  }
  return operands;
}

CommandOption dateOption(std::string_view name, std::optional<shell::CivilDate>& date, const shell::Today& today) {
  // The lambda keeps references to date and today, so both must outlive every call of take. A
  // missing value leaves date empty and gives a problem without a "not" part.
  return {name, [name, &date, &today](const std::optional<std::string>& value) {
            date = value ? commandDate(*value, today) : std::nullopt;
            return date ? std::string() : dateProblem(name, value);
          }};
}

std::optional<long> wholeNumber(std::string_view text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts a leading '-', so "-5" gives -5. It refuses '+', spaces and trailing text,
  // and reports an error for a value too large for long.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string dateText(int year, int month, int day) {
  char text[40];
  // Three ints in this form take at most 35 characters plus the terminator, so the 40-byte buffer
  // is never cut short.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

std::optional<shell::CivilDate> isoDate(std::string_view text) {
  constexpr std::size_t kLength = 10;  // YYYY-MM-DD
  // The length and dash checks come first; "2026-3-05" has nine characters and fails here.
  if (text.size() != kLength || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto year = wholeNumber(text.substr(0, 4));
  const auto month = wholeNumber(text.substr(5, 2));
  const auto day = wholeNumber(text.substr(8, 2));
  // The year range is checked before isRealDate, so a real day in a year a key cannot hold is
  // refused.
  if (!year || !month || !day || !shell::isStorableYear(static_cast<int>(*year)) ||
      !shell::isRealDate(static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day)))
    return std::nullopt;
  return shell::CivilDate{static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day)};
}

std::string dateProblem(std::string_view option, const std::optional<std::string>& value) {
  std::string problem = std::string(option) + " takes a date: " + dateForms();
  if (value) problem += "; not \"" + *value + "\"";
  return problem;
}

}  // namespace tembrola::cli
