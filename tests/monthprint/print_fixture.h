// A program state for printing tests: the headless screen, the printer bytes captured, a
// calendar built by the test and opened as table 1, and a keyboard on which the checks
// for Esc that printing makes between days and lines see no key unless a test plants an
// Esc at a chosen check. Keys for the dialogs (waitKey) come from the script as usual.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "directory/first_run.h"
#include "platform/cp437.h"
#include "platform/devices.h"
#include "platform/headless.h"
#include "shell/app.h"
#include "shell/main_flow.h"
#include "support/app_fixture.h"
#include "support/calendar_builder.h"
#include "tables/table_engine.h"

namespace tembrola::testing {

// The headless keyboard, with the keyboard checks (pollKey) kept apart from the script.
class CheckedKeyboard : public platform::HeadlessConsole {
 public:
  // The n-th keyboard check (from 1) finds Esc; every other check finds nothing.
  void escapeAtCheck(int n) { escapeAt_ = n; }
  int checks() const { return checks_; }

  std::optional<platform::Key> pollKey() override {
    ++checks_;
    if (checks_ == escapeAt_) return platform::Key::character(platform::kEscape);
    return std::nullopt;
  }
  std::optional<platform::Key> waitKey(std::chrono::milliseconds) override {
    if (pendingKeys() == 0) throw platform::ScriptEnded();
    return HeadlessConsole::pollKey();
  }

 private:
  int checks_ = 0;
  int escapeAt_ = 0;
};

class PrintFixture : public ::testing::Test {
 protected:
  static constexpr const char* kCalendarFile = "TEMBROL1.DTE";

  // The work page (2) active and visible, as the directory and the entries screen leave it.
  PrintFixture() {
    startOn("06-15-1991");
    devices.screen.selectPages(2, 2);
  }

  void startOn(const std::string& mmddyyyy) {
    keyboard.setDate(mmddyyyy);
    app.reset();
    engine = std::make_unique<tables::TableEngine>(folder.path());
    app = std::make_unique<shell::App>(devices, *engine, shell::makeToday(mmddyyyy));
  }

  // Builds the calendar file with these entries and opens it as the app's calendar.
  void openCalendarWith(const std::vector<PlannedEntry>& entries, std::string_view title = "Family Calendar") {
    writeCalendarFile(folder.path(), kCalendarFile, entries);
    openCalendar(*app, kCalendarFile, title);
  }

  // Runs the flow from `first` with only the steps given; the entries screen and its
  // command loop end the run, remembering which of them came.
  std::optional<shell::Step> runUntilEntries(shell::Step first, shell::Step (*handler)(shell::App&)) {
    shell::StepTable steps;
    steps.on(first, handler);
    for (shell::Step end : {shell::Step::kEntriesFromTop, shell::Step::kCommandLoop, shell::Step::kLoadDirectory,
                            shell::Step::kListCalendars})
      steps.on(end, [this, end](shell::App&) {
        reached = end;
        return shell::Step::kEnd;
      });
    reached.reset();
    try {
      shell::runMainFlow(*app, first, steps);
    } catch (const platform::ScriptEnded&) {
      scriptRanOut = true;
    }
    return reached;
  }

  // The printer bytes cut at every CR LF; the bytes after the last one (if any) last.
  std::vector<std::string> printedLines() const {
    std::vector<std::string> lines;
    const std::string& bytes = printer.bytes();
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(bytes.substr(start, end - start));
    if (start < bytes.size()) lines.push_back(bytes.substr(start));
    return lines;
  }

  platform::Screen& screen() { return devices.screen; }

  TempFolder folder;
  CheckedKeyboard keyboard;
  platform::CapturePrinter printer;
  platform::Devices devices{keyboard, keyboard, printer, folder.path()};
  std::unique_ptr<tables::TableEngine> engine;
  std::unique_ptr<shell::App> app;
  std::optional<shell::Step> reached;
  bool scriptRanOut = false;
};

}  // namespace tembrola::testing
