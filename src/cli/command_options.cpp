#include "cli/command_options.h"

#include <charconv>
#include <cstdio>

namespace tembrola::cli {

std::optional<std::string> optionValue(const Arguments& arguments, std::size_t& i, std::string_view name,
                                       bool& missing) {
  const std::string& argument = arguments[i];
  if (argument == name) {
    if (i + 1 >= arguments.size()) {
      missing = true;
      return std::string();
    }
    return arguments[++i];
  }
  if (argument.size() > name.size() && argument.compare(0, name.size(), name) == 0 && argument[name.size()] == '=')
    return argument.substr(name.size() + 1);
  return std::nullopt;
}

std::optional<long> wholeNumber(std::string_view text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string dateText(int year, int month, int day) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

}  // namespace tembrola::cli
