// A data folder for the targets that read table files: a directory with one calendar,
// remade before each input, and the full-screen program on the headless backend over it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "directory/directory_records.h"
#include "directory/first_run.h"
#include "fuzz_support.h"
#include "platform/devices.h"
#include "platform/headless.h"
#include "shell/app.h"
#include "shell/main_flow.h"
#include "shell/today.h"
#include "tables/table_engine.h"
#include "wiring.h"

namespace tembrola::fuzz {

inline constexpr const char* kToday = "01-15-2027";

inline std::string fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline std::string paddedName(std::string_view name) { return shell::App::padded(name, shell::kFileNameWidth); }

// The bytes of a directory file that lists calendar 1 ("WORK") and holds `settings`
// (30 characters) as its settings record, written as the program writes them.
inline std::string directoryBytes(const ScratchFolder& folder, const std::string& settings) {
  std::filesystem::remove(folder.path() / directory::kDirectoryFileName);
  std::string problem;
  if (!directory::ensureDirectoryFile(folder.path(), problem)) std::abort();
  tables::TableEngine engine(folder.path());
  const std::string name = paddedName(directory::kDirectoryFileName);
  if (engine.load(tables::kDirectoryTable, name) != 0) std::abort();
  std::string record = directory::blankRecord();
  record.replace(0, 5, "1WORK");
  engine.writeSlot(tables::kDirectoryTable, 1, record);
  engine.writeSlot(tables::kDirectoryTable, directory::directory_layout::kSettingsSlot, settings);
  if (engine.save(tables::kDirectoryTable, name) != 0) std::abort();
  return fileBytes(folder.path() / directory::kDirectoryFileName);
}

// Leaves only the named files in the folder, with these bytes.
inline void resetFolder(const ScratchFolder& folder, std::string_view directory, std::string_view calendar) {
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove_all(entry);
  folder.write(directory::kDirectoryFileName, directory);
  if (!calendar.empty()) folder.write(directory::calendarFileName('1').substr(0, 12), calendar);
}

// The full-screen program from `first` on the headless backend, fed `keys` (code page 437
// bytes; 0 and the next byte make an extended key) until they run out or it ends.
inline void runProgram(const ScratchFolder& folder, shell::Step first, std::string_view keys) {
  platform::HeadlessConsole console;
  console.setDate(kToday);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const auto code = static_cast<std::uint8_t>(keys[i]);
    if (code == 0 && i + 1 < keys.size())
      console.press(platform::Key::extended(static_cast<platform::ScanCode>(static_cast<std::uint8_t>(keys[++i]))));
    else
      console.press(code);
  }
  platform::CapturePrinter printer;
  platform::Devices devices{console, console, printer, folder.path()};
  tables::TableEngine engine(folder.path());
  shell::App app(devices, engine, shell::makeToday(kToday));
  shell::StepTable steps = program::stepTable();
  steps.on(shell::Step::kExitProgram, [](shell::App&) { return shell::Step::kEnd; });
  try {
    shell::runMainFlow(app, first, steps);
  } catch (const platform::ScriptEnded&) {
    // the keys ran out: the program waits for the next one
  }
}

}  // namespace tembrola::fuzz
