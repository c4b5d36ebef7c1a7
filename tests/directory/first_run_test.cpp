// The first start in a folder: the directory made once, calendar files already there listed
// so nothing disappears from view, and a directory that is there but unusable reported.
#include "directory/first_run.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/app.h"
#include "support/temp_folder.h"
#include "tables/table_engine.h"

namespace tembrola::directory {
namespace {

// The first byte of each of slots 1..10 and the whole records of the named slots.
struct DirectorySlots {
  // The first byte of slots 1 to 10, in slot order.
  std::vector<std::uint8_t> firstBytes;
  // The whole 30-byte records of the same slots; index 0 holds slot 1.
  std::vector<std::string> records;
};

// Opens the directory with its own engine, reads slots 1 to 10, then saves the table again.
DirectorySlots readDirectory(const std::filesystem::path& folder) {
  tables::TableEngine engine(folder);
  DirectorySlots slots;
  EXPECT_EQ(engine.load(shell::kDirectoryTable, "TEMBROLA.DIR"), 0);
  for (int slot = 1; slot <= 10; ++slot) {
    std::string record(30, ' ');
    engine.readSlot(shell::kDirectoryTable, slot, record);
    slots.firstBytes.push_back(static_cast<std::uint8_t>(record[0]));
    slots.records.push_back(record);
  }
  engine.save(shell::kDirectoryTable, "TEMBROLA.DIR");
  return slots;
}

TEST(FirstRun, CalendarFilesOfALostDirectoryAreListedAsRecovered) {
  testing::TempFolder folder;
  // Only the .DTE files count: digits 2 and 5 get records, and the .BAK file is ignored.
  std::ofstream(folder / "TEMBROL2.DTE") << "two";
  std::ofstream(folder / "TEMBROL5.DTE") << "five";
  std::ofstream(folder / "TEMBROL5.BAK") << "not a calendar name";
  std::string problem;
  ASSERT_TRUE(ensureDirectoryFile(folder.path(), problem)) << problem;

  const DirectorySlots slots = readDirectory(folder.path());
  constexpr std::uint8_t kNeverUsed = 0xFF, kDeleted = 0xFA;
  // The slots below the highest recovered digit that have no file are marked deleted. The slots
  // above it stay never used.
  const std::vector<std::uint8_t> expectedFirst{kDeleted, '2', kDeleted, kDeleted, '5',
                                                kNeverUsed, kNeverUsed, kNeverUsed, kNeverUsed, kNeverUsed};
  EXPECT_EQ(slots.firstBytes, expectedFirst);
  // records[1] is slot 2: "2Recovered 2" is 12 characters plus 18 blanks, which makes 30.
  EXPECT_EQ(slots.records[1], "2Recovered 2" + std::string(18, ' '));
  EXPECT_EQ(slots.records[4], "5Recovered 5" + std::string(18, ' '));
  // Recovery lists the files without touching their contents.
  EXPECT_EQ(testing::fileBytes(folder / "TEMBROL2.DTE"), "two");
  EXPECT_EQ(testing::fileBytes(folder / "TEMBROL5.DTE"), "five");
}

TEST(FirstRun, TheNewDirectoryIsSavedCleanWithNothingLeftBeside) {
  testing::TempFolder folder;
  std::string problem;
  ASSERT_TRUE(ensureDirectoryFile(folder.path(), problem)) << problem;
  const std::string bytes = testing::fileBytes(folder / "TEMBROLA.DIR");
  ASSERT_EQ(bytes.size(), 407u);
  // Byte 15 is 8 bytes into the table header after the 7-byte file header. It holds the dirty
  // flag, which is zero once the directory is saved.
  EXPECT_EQ(bytes[7 + 8], '\0') << "dirty flag";
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    names.push_back(entry.path().filename().string());
  // Only the directory is in the folder, so no scratch or save file is left beside it.
  EXPECT_EQ(names, std::vector<std::string>{"TEMBROLA.DIR"});
}

TEST(FirstRun, ADanglingLinkIsAnErrorAndStaysALink) {
  testing::TempFolder folder;
  // The link's target does not exist. ensureDirectoryFile must report this and must not replace
  // the link with a new file.
  std::filesystem::create_symlink("elsewhere/TEMBROLA.DIR", folder / "TEMBROLA.DIR");
  std::string problem;
  EXPECT_FALSE(ensureDirectoryFile(folder.path(), problem));
  EXPECT_EQ(problem, "TEMBROLA.DIR is a link to a missing file (elsewhere/TEMBROLA.DIR)");
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "TEMBROLA.DIR"));
}

TEST(FirstRun, AnExistingDirectoryIsLeftAlone) {
  testing::TempFolder folder;
  std::ofstream(folder / "TEMBROLA.DIR") << "whatever it holds";
  std::string problem;
  EXPECT_TRUE(ensureDirectoryFile(folder.path(), problem)) << problem;
  EXPECT_EQ(testing::fileBytes(folder / "TEMBROLA.DIR"), "whatever it holds");
}

}  // namespace
}  // namespace tembrola::directory
