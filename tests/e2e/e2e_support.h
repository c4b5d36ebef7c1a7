// The built program in a real terminal: a data folder of the test's own, the program started
// in it under tmux at 80 x 25 (with the date fixed by faketime where a test needs one),
// and helpers to prepare calendars and read the files back.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>

#include <cerrno>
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

inline constexpr const char* kFakeClockLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// The preloaded clock library keeps a shared memory file and a semaphore named after its
// process; a process killed at the end of a test leaves them, and a later one given the
// same number cannot start ("sem_open: File exists"). Those of ended processes go.
inline void removeStaleFakeClockFiles() {
  static const std::vector<std::string> prefixes{"faketime_shm_", "sem.faketime_sem_"};
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
    const std::string name = entry.path().filename().string();
    for (const std::string& prefix : prefixes) {
      if (name.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string number = name.substr(prefix.size());
      if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
      const long pid = std::strtol(number.c_str(), nullptr, 10);
      if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) std::filesystem::remove(entry.path(), error);
    }
  }
}

class ProgramInTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    if (programPath().empty()) GTEST_SKIP() << "the program was not built";
  }

  // Starts the program in the data folder; `fakeDate` ("1991-06-15") fixes today's date. The
  // clock library is preloaded into the program itself (not through the faketime wrapper),
  // so the pane's process is the program and tmux sees its exit status.
  void start(const std::string& fakeDate = "", std::map<std::string, std::string> environment = {}) {
    if (!fakeDate.empty()) {
      if (!std::filesystem::exists(kFakeClockLibrary)) GTEST_SKIP() << "libfaketime is not installed";
      removeStaleFakeClockFiles();
      environment["LD_PRELOAD"] = kFakeClockLibrary;
      environment["FAKETIME"] = "@" + fakeDate + " 10:00:00";
      environment["DONT_FAKE_MONOTONIC"] = "1";
    }
    // Sanitizer builds: the preloaded clock library comes first, curses keeps memory until exit.
    environment["ASAN_OPTIONS"] = "detect_leaks=0:verify_asan_link_order=0";
    session = std::make_unique<TmuxSession>(TmuxOptions{{statusReportingCommand()}, folder.path(), environment});
  }

  void keys(const std::vector<std::string>& names) { session->sendKeys(names); }
  void type(const std::string& text) { session->typeText(text); }
  void waitFor(const std::string& text) { ASSERT_TRUE(session->waitForText(text)) << session->capture(); }
  void waitForExit(int status) { ASSERT_TRUE(exited(*session, status)) << session->captureWithHistory(); }

  // Waits for the shell's line about the program's end; the line may have scrolled away.
  static bool exited(const TmuxSession& pane, int status) {
    return TmuxSession::waitUntil(
        [&] { return pane.captureWithHistory().find(exitLine(status)) != std::string::npos; });
  }

  // The program run by a shell that then says how it ended: tmux does not always learn the
  // exit status of a pane's process when the terminal closes first.
  static std::string statusReportingCommand() {
    return "'" + programPath() + "'; echo \"[exit status $?]\"";
  }
  static std::string exitLine(int status) { return "[exit status " + std::to_string(status) + "]"; }

  // Esc and "y" leave the open calendar; "x" then ends the program normally.
  void leaveCalendarAndExit() {
    keys({"Escape"});
    waitFor("Continue...(y/N)");
    keys({"y"});
    waitFor("Enter Calendar Number or Option:");
    keys({"x"});
    waitForExit(0);
  }

  // A directory listing the calendars (digit, title) and a calendar file for each.
  void prepareCalendars(const std::vector<std::pair<char, std::string>>& calendars,
                          const std::vector<std::vector<PlannedEntry>>& entries) {
    prepareCalendarFolder(folder.path(), calendars, entries);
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
