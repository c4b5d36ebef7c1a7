// The start's clearing of saves a kill cut short: found in one listing, each removed under
// its file's lock, those of a file another run holds left alone, and nothing made or
// removed when there is nothing to clear.
#include "directory/folder_locks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace tembrola::directory {
namespace {

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(LeftoversAtStart, NothingToClearMakesNoFile) {
  testing::TempFolder folder;
  std::ofstream(folder.path() / "TEMBROLA.DIR") << "d";
  std::ofstream(folder.path() / "TEMBROL1.DTE") << "c";
  const auto before = std::filesystem::last_write_time(folder.path());
  removeLeftoverSavesOfFreeFiles(folder.path());
  EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"TEMBROL1.DTE", "TEMBROLA.DIR"}));
  EXPECT_EQ(std::filesystem::last_write_time(folder.path()), before) << "no lock file made and removed";
}

TEST(LeftoversAtStart, LeftoversOfFreeFilesGoAndThoseOfAHeldCalendarStay) {
  testing::TempFolder folder;
  std::string heldBy, problem;
  const auto held = takeCalendarLock(folder.path(), '2', "in use by tembrola sync", heldBy, problem);
  ASSERT_TRUE(held) << problem;
  // Another run holds calendar 2 and is saving it now.
  for (const char* name : {".TEMBROL1.DTE.saving.a1B2c3", ".TEMBROL2.DTE.saving.d4E5f6", ".TEMBROLA.DIR.saving.XyZ789",
                           ".TEMPKEY.KEY.saving.000000", "TEMBROL1.DTE", "TEMBROL2.DTE"})
    std::ofstream(folder.path() / name) << "x";
  removeLeftoverSavesOfFreeFiles(folder.path());
  EXPECT_EQ(namesIn(folder.path()),
            (std::vector<std::string>{".TEMBROL2.DTE.saving.d4E5f6", "TEMBROL1.DTE", "TEMBROL2.DTE", "TEMBROL2.LCK"}));
}

}  // namespace
}  // namespace tembrola::directory
