// The built program's locks in hostile hands: a link (or a directory) under a lock's name in
// the data folder is refused by what it is, and the file it leads to keeps every byte,
// whichever command meets it; a start of the program with nothing to clear makes no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "e2e/e2e_support.h"
#include "support/calendar_builder.h"
#include "support/command_run.h"
#include "support/temp_folder.h"

namespace tembrola::testing {
namespace {

namespace fs = std::filesystem;

class LockFilesInHostileHands : public ::testing::Test {
 protected:
  void SetUp() override {
    if (programPath().empty()) GTEST_SKIP() << "the program was not built";
    prepareCalendarFolder(folder.path(), {{'1', "Work"}, {'2', "Home"}},
                          std::vector<std::vector<PlannedEntry>>{{}, {}});
    std::ofstream(folder.path() / "TEMBROL2.SYN") << "tembrola-sync 1\ncalendar 2\nurl https://x/c/\nuser ~\n"
                                                     "token ~\nsynced 0\nend\n";
    std::ofstream(victim()) << "precious";
  }
  CommandResult run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-d", folder.path().string()});
    return runCommand(programPath(), arguments, "", {"TZ=UTC", "HOME=" + folder.path().string()});
  }
  fs::path victim() const { return folder.path().parent_path() / (folder.path().filename().string() + ".victim"); }
  ~LockFilesInHostileHands() override {
    std::error_code ignored;
    fs::remove(victim(), ignored);
  }
  TempFolder folder;
};

TEST_F(LockFilesInHostileHands, ALinkUnderALocksNameIsRefusedAndWhatItLeadsToKept) {
  const std::string state = fileBytes(folder.path() / "TEMBROL2.SYN");
  const struct {
    std::string lock;
    fs::path leadsTo;
    std::vector<std::string> command;
  } cases[] = {
      {"TEMBROL1.LCK", victim(), {"add", "1", "2026-03-05", "Dinner"}},
      {"TEMBROL1.LCK", folder.path() / "TEMBROL2.SYN", {"add", "Work", "2026-03-05", "Dinner"}},
      {"TEMBROL1.LCK", folder.path() / "TEMBROL2.SYN", {"sync", "1"}},
      {"TEMBRDIR.LCK", victim(), {"create", "Garden"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command[0] + " through " + c.lock);
    fs::create_symlink(c.leadsTo, folder.path() / c.lock);
    const CommandResult result = run(c.command);
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find((folder.path() / c.lock).string() + " is a symbolic link, not a file of this program"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(fileBytes(victim()), "precious");
    EXPECT_EQ(fileBytes(folder.path() / "TEMBROL2.SYN"), state);
    fs::remove(folder.path() / c.lock);
  }
  fs::create_directory(folder.path() / "TEMBROL1.LCK");
  const CommandResult onDirectory = run({"add", "1", "2026-03-05", "Dinner"});
  EXPECT_EQ(onDirectory.status, 1);
  EXPECT_NE(onDirectory.err.find("TEMBROL1.LCK is a directory"), std::string::npos) << onDirectory.err;
}

}  // namespace
}  // namespace tembrola::testing
