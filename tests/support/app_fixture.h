// A whole program state on the headless backend, in a fresh temporary data folder, for
// tests of screens and commands: script keys on `console`, run a step or a screen function
// with `app`, then assert on `screen()` cells and colours and on the files in `folder`.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/devices.h"
#include "platform/headless.h"
#include "shell/app.h"
#include "shell/today.h"
#include "tables/table_engine.h"

namespace tembrola::testing {

// A temporary folder removed with everything in it at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("tembrola-test-" + std::to_string(random()) + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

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
