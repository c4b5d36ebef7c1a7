// A whole program state on the headless backend, in a fresh temporary data folder, for
// tests of screens and commands: script keys on `console`, run a step or a screen function
// with `app`, then assert on `screen()` cells and colours and on the files in `folder`.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/devices.h"
#include "platform/headless.h"
#include "shell/app.h"
#include "shell/today.h"
#include "support/temp_folder.h"
#include "tables/table_engine.h"

namespace tembrola::testing {

inline std::uintmax_t fileSize(const std::filesystem::path& file) { return std::filesystem::file_size(file); }

class AppFixture : public ::testing::Test {
 protected:
  // Today is 15 June 1991 unless a test calls startOn() first.
  AppFixture() { startOn("06-15-1991"); }

  void startOn(const std::string& mmddyyyy) {
    console.setDate(mmddyyyy);
    app.reset();
    engine = std::make_unique<tables::TableEngine>(folder.path());
    app = std::make_unique<shell::App>(devices, *engine, shell::makeToday(mmddyyyy));
  }

  platform::Screen& screen() { return devices.screen; }
  std::filesystem::path file(const std::string& name) const { return folder.path() / name; }

  TempFolder folder;
  platform::HeadlessConsole console;
  platform::CapturePrinter printer;
  platform::Devices devices{console, console, printer, folder.path()};
  std::unique_ptr<tables::TableEngine> engine;
  std::unique_ptr<shell::App> app;
};

}  // namespace tembrola::testing
