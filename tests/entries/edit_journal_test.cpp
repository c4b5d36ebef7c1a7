// The edit journal's file: written only as a regular file of its own calendar, read back
// the same, and one damaged, foreign or not a file is left for the sync to name.
#include "entries/edit_journal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/calendar_builder.h"
#include "support/temp_folder.h"

namespace tembrola::entries {
namespace {

namespace fs = std::filesystem;
using Outcome = platform::JournalCheck::Outcome;

// The whole file is read as bytes, and a file that cannot be opened reads as an empty string.
std::string contentOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class EditJournalFile : public ::testing::Test {
 protected:
  // Calendar 1's .SYN file is written before every test, just as calendar 2's is written before
  // its edit is recorded.
  void SetUp() override { std::ofstream(folder.path() / "TEMBROL1.SYN") << "linked"; }
  // Records one entry's edit from the 20th to the 27th with longer text. The tests treat 0 as
  // written and anything else as refused.
  int record(const std::string& calendar = "TEMBROL1.DTE") {
    return recordEntryEdit(folder.path() / calendar, testing::makeEntry({2026, 12, 20, 'T', "Dentist"}),
                           testing::makeEntry({2026, 12, 27, 'T', "Dentist Dr Roe"}));
  }
  // The digit picks the calendar, so '2' gives TEMBROL2.EDT.
  fs::path journal(char digit = '1') const { return folder.path() / (std::string("TEMBROL") + digit + ".EDT"); }
  testing::TempFolder folder;
};

TEST_F(EditJournalFile, AnEditIsWrittenWithItsCalendarAndReadBack) {
  ASSERT_EQ(record(), 0);
  // rfind at 0 checks for a prefix: the header line comes first, then the calendar line.
  EXPECT_EQ(contentOf(journal()).rfind("tembrola-edits 1\ncalendar 1\n", 0), 0u) << contentOf(journal());
  const auto edits = loadEditJournal(journal());
  ASSERT_EQ(edits.size(), 1u);
  // Only the first 14 characters, the length of "Dentist Dr Roe", are compared.
  EXPECT_EQ(edits[0].after.eventText().substr(0, 14), "Dentist Dr Roe");
  EXPECT_EQ(checkEditJournal(journal()).outcome, Outcome::kFine);

  // One written before the calendar was recorded is read as this calendar's.
  std::string old = contentOf(journal());
  // 11 is the length of "calendar 1\n".
  old.erase(old.find("calendar 1\n"), 11);
  std::ofstream(journal(), std::ios::binary | std::ios::trunc) << old;
  EXPECT_EQ(loadEditJournal(journal()).size(), 1u);
  EXPECT_EQ(checkEditJournal(journal()).outcome, Outcome::kFine);
}

TEST_F(EditJournalFile, ALinkUnderTheNameIsNeitherFollowedNorReplaced) {
  const fs::path outside = folder.path() / "outside.txt";
  std::ofstream(outside) << "precious";
  fs::create_symlink(outside, journal());
  // Recording fails without writing through the link, so the linked file keeps its text.
  EXPECT_NE(record(), 0);
  EXPECT_EQ(contentOf(outside), "precious");
  EXPECT_TRUE(fs::is_symlink(journal()));
  const platform::JournalCheck check = checkEditJournal(journal());
  EXPECT_EQ(check.outcome, Outcome::kRefused);
  EXPECT_EQ(check.problem, "TEMBROL1.EDT is a symbolic link, not a file of this program; not synced, nothing "
                           "changed: remove it, then sync again");
  EXPECT_TRUE(fs::is_symlink(journal())) << "left for its owner to see";
}

TEST_F(EditJournalFile, AnotherCalendarsJournalIsRefusedAndKept) {
  std::ofstream(folder.path() / "TEMBROL2.SYN") << "linked";
  ASSERT_EQ(record("TEMBROL2.DTE"), 0);
  // Calendar 2's journal is put under calendar 1's name.
  fs::copy_file(journal('2'), journal('1'));
  const std::string copied = contentOf(journal('1'));
  EXPECT_TRUE(loadEditJournal(journal('1')).empty());
  const platform::JournalCheck check = checkEditJournal(journal('1'));
  EXPECT_EQ(check.outcome, Outcome::kRefused);
  EXPECT_EQ(check.problem.rfind("TEMBROL1.EDT belongs to calendar 2, not to calendar 1; not synced", 0), 0u)
      << check.problem;
  // Recording refuses to add to the foreign journal, and the file stays byte for byte as copied.
  EXPECT_NE(record(), 0) << "not added to";
  EXPECT_EQ(contentOf(journal('1')), copied);
}

TEST_F(EditJournalFile, ADamagedJournalIsLeftByAnUpdateAndSetAsideByTheSync) {
  // The damaged cases are an empty file, a header followed by a cut-off line, a wrong header, and
  // a header followed by a line that is not hex.
  const std::string damaged[] = {"", "tembrola-edits 1\n0011", "garbage\n", "tembrola-edits 1\nNOT HEX\n"};
  for (const std::string& text : damaged) {
    std::ofstream(journal(), std::ios::binary | std::ios::trunc) << text;
    EXPECT_NE(record(), 0) << "an edit is not written over what cannot be read: " << text;
    EXPECT_EQ(contentOf(journal()), text);
    const platform::JournalCheck check = checkEditJournal(journal());
    EXPECT_EQ(check.outcome, Outcome::kSetAside) << text;
    EXPECT_EQ(check.problem.rfind("TEMBROL1.EDT is damaged (", 0), 0u) << check.problem;
    EXPECT_NE(check.problem.find("; kept as TEMBROL1.EDT.bad"), std::string::npos) << check.problem;
    // The sync moves the damaged file to the .bad name, so nothing is left under the journal's own
    // name.
    EXPECT_FALSE(fs::exists(journal()));
    EXPECT_EQ(contentOf(folder.path() / "TEMBROL1.EDT.bad"), text);
  }
  // A directory can be made here because the loop left no file under the name. A directory is
  // refused rather than set aside.
  fs::create_directory(journal());
  EXPECT_NE(record(), 0);
  EXPECT_EQ(checkEditJournal(journal()).outcome, Outcome::kRefused);
}

}  // namespace
}  // namespace tembrola::entries
