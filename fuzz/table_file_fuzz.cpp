// Table file bytes -> what the program reads from them: TEMBROLA.DIR listed by `list` and at
// the directory prompt, TEMBROL1.DTE counted by `list`, shown by `agenda` and opened on the
// entries screen. The first byte chooses the file; the rest are its bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "cli/commands.h"
#include "data_folder_support.h"

namespace {
using namespace tembrola;

enum class Mode { kDirectory, kCalendarByCommands, kCalendarOnScreen, kCount };

// Keys that open calendar 1, page through it and leave.
const std::string kBrowseKeys = std::string("1") + '\0' + char(81) + '\0' + char(79) + '\0' + char(71) + '\x1b';

int runCommand(const fuzz::ScratchFolder& folder, const cli::Arguments& arguments) {
  std::istringstream in;
  std::ostringstream out, err;
  cli::CommandContext context{folder.path(), in, out, err, shell::makeToday(fuzz::kToday), 1'800'000'000};
  const cli::Command* command = cli::findCommand(arguments.front());
  return command->run(context, cli::Arguments(arguments.begin() + 1, arguments.end()));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fuzz::ScratchFolder folder;
  static const std::string validDirectory = fuzz::directoryBytes(folder, directory::blankRecord());
  fuzz::InputCursor input(data, size);
  const auto mode = static_cast<Mode>(input.byte() % static_cast<int>(Mode::kCount));
  const std::string_view bytes = input.rest();
  switch (mode) {
    case Mode::kDirectory:
      fuzz::resetFolder(folder, bytes, "");
      runCommand(folder, {"list"});
      fuzz::runProgram(folder, shell::Step::kLoadDirectory, "");
      break;
    case Mode::kCalendarByCommands:
      fuzz::resetFolder(folder, validDirectory, bytes);
      runCommand(folder, {"list"});
      runCommand(folder, {"agenda", "--days", "36500", "1"});
      break;
    case Mode::kCalendarOnScreen:
      fuzz::resetFolder(folder, validDirectory, bytes);
      fuzz::runProgram(folder, shell::Step::kLoadDirectory, kBrowseKeys);
      break;
    case Mode::kCount:
      break;
  }
  return 0;
}
