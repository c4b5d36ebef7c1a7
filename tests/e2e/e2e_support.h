// The built program in a real terminal: a data folder of the test's own, the program started
// in it under tmux at 80 x 25 (with the date fixed by faketime where a test needs one),
// and helpers to prepare calendars and read the files back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "directory/first_run.h"
#include "shell/app.h"
#include "support/app_fixture.h"
#include "support/calendar_builder.h"
#include "support/tmux_session.h"
#include "tables/table_engine.h"

namespace tembrola::testing {

inline std::string programPath() {
  if (const char* path = std::getenv("TEMBROLA_BIN"); path && *path) return path;
  std::error_code error;
  const auto beside = std::filesystem::read_symlink("/proc/self/exe", error).parent_path().parent_path() / "tembrola";
  return !error && std::filesystem::exists(beside) ? beside.string() : "";
}

inline std::string fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ProgramInTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    if (programPath().empty()) GTEST_SKIP() << "the program was not built";
  }

  // Starts the program in the data folder; `fakeDate` ("1991-06-15") fixes today's date.
  void start(const std::string& fakeDate = "", std::map<std::string, std::string> environment = {}) {
    std::vector<std::string> command;
    if (!fakeDate.empty()) {
      command = {"faketime", fakeDate + " 10:00:00"};
      environment["DONT_FAKE_MONOTONIC"] = "1";
    }
    command.push_back(programPath());
    // Sanitizer builds: the preloaded clock library comes first, curses keeps memory until exit.
    environment["ASAN_OPTIONS"] = "detect_leaks=0:verify_asan_link_order=0";
    session = std::make_unique<TmuxSession>(TmuxOptions{command, folder.path(), environment});
  }

  void keys(const std::vector<std::string>& names) { session->sendKeys(names); }
  void type(const std::string& text) { session->typeText(text); }
  void waitFor(const std::string& text) { ASSERT_TRUE(session->waitForText(text)) << session->capture(); }
  void waitForExit(int status) {
    ASSERT_TRUE(TmuxSession::waitUntil([&] { return session->exitStatus().has_value(); })) << session->capture();
    EXPECT_EQ(session->exitStatus(), std::optional<int>(status));
  }

  // A directory listing the calendars (digit, title) and a calendar file for each.
  void prepareCalendars(const std::vector<std::pair<char, std::string>>& calendars,
                        const std::vector<std::vector<EntrySpec>>& entries) {
    std::string problem;
    ASSERT_TRUE(directory::ensureDirectoryFile(folder.path(), problem)) << problem;
    tables::TableEngine engine(folder.path());
    ASSERT_EQ(engine.load(shell::kDirectoryTable, "TEMBROLA.DIR"), 0);
    for (std::size_t i = 0; i < calendars.size(); ++i) {
      const auto& [digit, title] = calendars[i];
      engine.writeSlot(shell::kDirectoryTable, digit - '0', std::string(1, digit) + shell::App::padded(title, 29));
      writeCalendarFile(folder.path(), std::string("TEMBROL") + digit + ".DTE", entries[i]);
    }
    ASSERT_EQ(engine.save(shell::kDirectoryTable, "TEMBROLA.DIR"), 0);
  }

  // The entries of a calendar file, slot 1 up to the end marker.
  std::vector<shell::EntryRecord> entriesOf(const std::string& name) {
    tables::TableEngine engine(folder.path());
    EXPECT_EQ(engine.load(shell::kCalendarTable, name), 0);
    std::vector<shell::EntryRecord> out;
    for (int slot = 1; slot <= 500; ++slot) {
      const std::string bytes = slotBytes(engine, shell::kCalendarTable, slot);
      if (static_cast<unsigned char>(bytes[0]) == 0xFF) break;
      shell::EntryRecord record;
      record.setWhole(bytes);
      out.push_back(record);
    }
    engine.save(shell::kCalendarTable, name);
    return out;
  }

  TempFolder folder;
  std::unique_ptr<TmuxSession> session;
};

}  // namespace tembrola::testing
