// What a command without a screen works with: the data folder, the standard streams and
// the moment it runs (today's date for the calendars, the instant for time stamps).
#pragma once

#include <ctime>
#include <filesystem>
#include <iosfwd>

#include "shell/today.h"

namespace tembrola::cli {

// Exit statuses of the commands.
inline constexpr int kStatusDone = 0;
inline constexpr int kStatusFailed = 1;
inline constexpr int kStatusUsage = 2;

struct CommandContext {
  std::filesystem::path folder;
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  shell::Today today;
  std::time_t now;
  bool saidNetrcOpen = false;  // the warning about a ~/.netrc others can read, given once a run
};

}  // namespace tembrola::cli
