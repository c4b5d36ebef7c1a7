// The built program's shell commands run on a data folder of prepared calendars, with
// today's date fixed where a test needs it, and the calendars' files read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/calendar_builder.h"
#include "support/command_run.h"
#include "support/temp_folder.h"

namespace tembrola::testing {

class ShellCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    if (programPath().empty()) GTEST_SKIP() << "the program was not built";
  }

  void prepare(const std::vector<std::pair<char, std::string>>& calendars,
               const std::vector<std::vector<shell::EntryRecord>>& entries) {
    prepareCalendarFolder(folder.path(), calendars, entries);
  }

  CommandResult run(std::vector<std::string> arguments, std::vector<std::string> environment = {}) {
    arguments.insert(arguments.begin(), {"-d", folder.path().string()});
    environment.push_back("TZ=UTC");
    return runCommand(programPath(), arguments, "", environment);
  }

  // The same with today's date fixed ("2026-06-15").
  CommandResult runOn(const std::string& date, std::vector<std::string> arguments) {
    // The sanitizer build's runtime lets the preloaded clock library come first; files a
    // killed clock left behind are cleared so a later one with the same process number starts.
    removeStaleFakeClockFiles();
    return run(std::move(arguments), {std::string("LD_PRELOAD=") + kFakeClockLibrary, "FAKETIME=@" + date + " 12:00:00",
                                      "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"});
  }

  // The entries of a calendar file as "YYYY-MM-DD S text" lines (text without trailing blanks).
  std::string storedLines(const std::string& name) {
    tables::TableEngine engine(folder.path());
    EXPECT_EQ(engine.load(shell::kCalendarTable, paddedFileName(name)), 0);
    std::string lines;
    for (int slot = 1; slot <= kCalendarSlots; ++slot) {
      shell::EntryRecord record;
      record.setWhole(slotBytes(engine, shell::kCalendarTable, slot));
      if (static_cast<unsigned char>(record.whole()[0]) == 0xFF) break;
      const shell::DateKeyParts date = shell::splitDateKey(record.key());
      char text[40];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.yearByte + 1980, date.month, date.day);
      std::string event = record.eventText();
      event.erase(event.find_last_not_of(' ') + 1);
      lines += std::string(text) + " " + record.status() + " " + event + "\n";
    }
    engine.release(shell::kCalendarTable);
    return lines;
  }

  TempFolder folder;
};

}  // namespace tembrola::testing
