// The sync state file: what is written comes back the same, hostile values stay one word,
// and a damaged or cut file is refused rather than read as a calendar without links.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_folder.h"
#include "sync/sync_state.h"
#include "sync/upload_journal.h"

namespace tembrola::sync {
namespace {

SyncState sample() {
  SyncState state;
  state.link = {"https://cloud.example/remote.php/dav/calendars/ana/work/", "ana"};
  state.token = "http://radicale.org/ns/sync/1a2b";
  state.synced = true;
  state.items = {
      {"/c/a b%20c.ics", "\"etag with \"quotes\"\"", {{2026, 12, 20, 'T', "09:00 Caf\x82 ~ 100% f\xE1n", ""}}, 0, 3},
      {"/c/w.ics", "W/\"7\"", {{2026, 12, 14, 'W', "Standup", "20261214T090000"}, {2027, 3, 5, 'P', "", ""}}, 2, 0},
      {"/c/empty.ics", "", {}, 0, 1},
  };
  return state;
}

TEST(SyncState, WhatIsWrittenIsReadBackTheSame) {
  const SyncState state = sample();
  const std::string text = writeSyncState(state);
  std::string problem;
  const auto read = readSyncState(text, problem);
  ASSERT_TRUE(read) << problem;
  EXPECT_EQ(*read, state);
  // One value a word, one record a line: nothing a value holds can start another.
  EXPECT_EQ(text.find("a b"), std::string::npos);
  EXPECT_NE(text.find("item /c/a%20b%2520c.ics "), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 12);
}

TEST(SyncState, ACollectionToListAfreshIsRemembered) {
  SyncState state = sample();
  state.relist = true;
  const std::string text = writeSyncState(state);
  EXPECT_NE(text.find("\nrelist 1\n"), std::string::npos);
  std::string problem;
  const auto read = readSyncState(text, problem);
  ASSERT_TRUE(read) << problem;
  EXPECT_EQ(*read, state);
  EXPECT_EQ(writeSyncState(sample()).find("relist"), std::string::npos);
}

// A calendar read-only there, and entries the server refused that stay here, are remembered.
TEST(SyncState, AReadOnlyCalendarAndEntriesKeptHereAreRemembered) {
  SyncState state = sample();
  state.readOnly = true;
  state.keptHere = {{2026, 12, 22, 'T', "Party at Jo's 100%", ""}, {2027, 1, 1, 'P', "New year", ""}};
  const std::string text = writeSyncState(state);
  EXPECT_NE(text.find("\nreadonly 1\n"), std::string::npos);
  EXPECT_NE(text.find("\nkept 2026 12 22 T Party%20at%20Jo's%20100%25\n"), std::string::npos) << text;
  std::string problem;
  const auto read = readSyncState(text, problem);
  ASSERT_TRUE(read) << problem;
  EXPECT_EQ(*read, state);
  EXPECT_EQ(writeSyncState(sample()).find("readonly"), std::string::npos);
  EXPECT_FALSE(readSyncState("tembrola-sync 1\nkept 2026 12 x T A\nend\n", problem));
}

// The window is written only when its first day is known, so a window without one reads as
// not known at all: otherwise its last day would be lost at the next writing (found by
// fuzz_sync_state; the input is kept in fuzz/regressions/sync_state/round-trip-differs).
TEST(SyncState, AWindowReadsBackAsItIsWritten) {
  const struct {
    std::string line;
    int first, last;
  } cases[] = {
      {"window 20260101 20281231\n", 20260101, 20281231},
      {"window 0 1\n", 0, 0},
      {"window 0 0\n", 0, 0},
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    std::string problem;
    const auto read = readSyncState("tembrola-sync 1\nurl h\n" + c.line + "item /c/a%00%25b.ics ~~W 1 1\nend\n", problem);
    ASSERT_TRUE(read) << problem;
    EXPECT_EQ(read->windowFirst, c.first);
    EXPECT_EQ(read->windowLast, c.last);
    EXPECT_EQ(read->items.at(0).href, std::string("/c/a\0%b.ics", 11));
    const auto again = readSyncState(writeSyncState(*read), problem);
    ASSERT_TRUE(again) << problem;
    EXPECT_EQ(*again, *read);
  }
}

// Each state file fuzz_sync_state found a fault with reads back the same once written.
TEST(SyncState, EveryKeptFuzzInputReadsBackTheSame) {
  const std::filesystem::path folder = std::filesystem::path(TEMBROLA_TEST_FIXTURES).parent_path().parent_path().parent_path() /
                                       "fuzz" / "regressions" / "sync_state";
  int kept = 0;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(file.path().filename().string());
    ++kept;
    std::string problem;
    const auto read = readSyncState(testing::fileBytes(file.path()), problem);
    if (!read) continue;
    const auto again = readSyncState(writeSyncState(*read), problem);
    ASSERT_TRUE(again) << problem;
    EXPECT_EQ(*again, *read);
  }
  EXPECT_GT(kept, 0);
}

TEST(SyncState, DamagedTextIsRefusedWithTheLine) {
  const std::string good = writeSyncState(sample());
  const struct {
    std::string text;
    std::string problem;
  } cases[] = {
      {"", "the file is cut short"},
      {good.substr(0, good.size() - 2), "line 12: the file ends inside a line"},
      {good.substr(0, good.rfind("end\n")), "the file is cut short"},
      {"tembrola-sync 2\nend\n", "line 1: not a sync state of this program"},
      {"tembrola-sync 1\nentry 2026 12 20 T ~ Lost\nend\n", "line 2: a line this program does not know"},
      {"tembrola-sync 1\nitem /x e1 0\nend\n", "line 2: a line this program does not know"},
      {"tembrola-sync 1\nitem /x e1 0 0\nentry 2026 12 2O T ~ Typo\nend\n", "line 3: a bad entry"},
      {"tembrola-sync 1\nurl http://x/%4\nend\n", "line 2: a bad value"},
      {good + "item /y e 0 0\n", "line 13: text after the end"},
  };
  for (const auto& c : cases) {
    std::string problem;
    EXPECT_FALSE(readSyncState(c.text, problem)) << c.text;
    EXPECT_EQ(problem, c.problem) << c.text;
  }
}

TEST(SyncState, AFileThatIsNotThereIsNoLinkAndADamagedOneIsAProblem) {
  testing::TempFolder folder;
  const auto file = syncStatePath(folder.path(), '4');
  EXPECT_EQ(file.filename(), "TEMBROL4.SYN");
  std::string problem = "stale";
  EXPECT_FALSE(loadSyncState(file, problem));
  EXPECT_EQ(problem, "");

  ASSERT_EQ(saveSyncState(file, sample()), 0);
  const auto loaded = loadSyncState(file, problem);
  ASSERT_TRUE(loaded) << problem;
  EXPECT_EQ(*loaded, sample());

  std::ofstream(file, std::ios::trunc) << "tembrola-sync 1\nurl x\n";
  EXPECT_FALSE(loadSyncState(file, problem));
  EXPECT_EQ(problem, "TEMBROL4.SYN is damaged (the file is cut short)");
}

std::string contentOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A state records the calendar it was written for; one found under another calendar's name
// (copied, linked hard) is not used, while one written before the number was kept is read.
TEST(SyncState, AStateKnowsWhoseItIs) {
  testing::TempFolder folder;
  const auto one = syncStatePath(folder.path(), '1'), two = syncStatePath(folder.path(), '2');
  ASSERT_EQ(saveSyncState(two, sample()), 0);
  EXPECT_EQ(contentOf(two).rfind("tembrola-sync 1\ncalendar 2\nurl ", 0), 0u) << contentOf(two);
  std::string problem;
  ASSERT_TRUE(loadSyncState(two, problem)) << problem;

  std::filesystem::create_hard_link(two, one);
  EXPECT_FALSE(loadSyncState(one, problem));
  EXPECT_EQ(problem, "TEMBROL1.SYN belongs to calendar 2, not to calendar 1; it is not used");

  std::filesystem::remove(one);
  std::ofstream(one, std::ios::binary) << writeSyncState(sample());  // as written before
  const auto old = loadSyncState(one, problem);
  ASSERT_TRUE(old) << problem;
  EXPECT_EQ(*old, sample());

  std::string why;
  char recorded = 'x';
  ASSERT_TRUE(readSyncState(writeSyncState(sample(), '7'), why, &recorded)) << why;
  EXPECT_EQ(recorded, '7');
}

// Never followed through a link, neither read nor written: the other calendar's state stays
// as it was, and a directory in its place is named in words.
TEST(SyncState, ALinkOrADirectoryUnderTheNameIsNeitherReadNorWritten) {
  testing::TempFolder folder;
  const auto one = syncStatePath(folder.path(), '1'), two = syncStatePath(folder.path(), '2');
  ASSERT_EQ(saveSyncState(two, sample()), 0);
  const std::string before = contentOf(two);
  std::filesystem::create_symlink(two, one);
  std::string problem;
  EXPECT_FALSE(loadSyncState(one, problem));
  EXPECT_EQ(problem, "TEMBROL1.SYN is a symbolic link, not a file of this program; it is not used");
  SyncState other = sample();
  other.token = "changed";
  EXPECT_EQ(saveSyncState(one, other), ELOOP);
  EXPECT_EQ(contentOf(two), before);
  EXPECT_TRUE(std::filesystem::is_symlink(one));

  const auto three = syncStatePath(folder.path(), '3');
  std::filesystem::create_directory(three);
  EXPECT_FALSE(loadSyncState(three, problem));
  EXPECT_EQ(problem, "TEMBROL3.SYN is a directory, not a file of this program; it is not used");
  EXPECT_EQ(saveSyncState(three, sample()), EISDIR);
}

TEST(SyncState, AStateLargerThanOneCanBeIsRefusedUnread) {
  testing::TempFolder folder;
  const auto file = syncStatePath(folder.path(), '1');
  ASSERT_EQ(saveSyncState(file, sample()), 0);
  ASSERT_EQ(::truncate(file.c_str(), 100 << 20), 0);  // sparse: no room taken
  std::string problem;
  EXPECT_FALSE(loadSyncState(file, problem));
  EXPECT_EQ(problem, "TEMBROL1.SYN is 104857600 bytes, larger than such a file can be");
}

// The upload journal as a sync finds it: none or a whole one is used; one that is not a
// regular file or is another calendar's stops the sync and stays; a damaged one is set
// aside as .bad and named.
TEST(UploadJournal, ItIsUsedRefusedOrSetAsideByWhatItIs) {
  testing::TempFolder folder;
  using Outcome = platform::JournalCheck::Outcome;
  const auto journal = uploadJournalPath(folder.path(), '1');
  EXPECT_EQ(checkUploadJournal(journal).outcome, Outcome::kFine);
  const std::vector<PlannedUpload> uploads{{"a.ics", {{2026, 12, 20, 'T', "Dentist", ""}}}};
  ASSERT_EQ(saveUploadJournal(journal, uploads), 0);
  EXPECT_EQ(checkUploadJournal(journal).outcome, Outcome::kFine);
  EXPECT_EQ(loadUploadJournal(journal), uploads);

  const auto other = uploadJournalPath(folder.path(), '2');
  std::filesystem::copy_file(journal, other);
  platform::JournalCheck check = checkUploadJournal(other);
  EXPECT_EQ(check.outcome, Outcome::kRefused);
  EXPECT_EQ(check.problem,
            "TEMBROL2.SYJ belongs to calendar 1, not to calendar 2; not synced, nothing changed: remove it, then sync "
            "again");
  EXPECT_TRUE(loadUploadJournal(other).empty());
  EXPECT_TRUE(std::filesystem::exists(other));

  const struct {
    std::string text;
    std::string why;
  } damaged[] = {
      {"", "TEMBROL3.SYJ is damaged (the file is cut short)"},
      {"tembrola-sync 1\nitem a.ics ~ 0 0\nentry 20", "TEMBROL3.SYJ is damaged (line 3: the file ends inside a line)"},
      {"\x89PNG garbage\n", "TEMBROL3.SYJ is damaged (line 1: not a sync state of this program)"},
  };
  const auto third = uploadJournalPath(folder.path(), '3');
  for (const auto& c : damaged) {
    std::ofstream(third, std::ios::binary | std::ios::trunc) << c.text;
    check = checkUploadJournal(third);
    EXPECT_EQ(check.outcome, Outcome::kSetAside) << c.text;
    EXPECT_EQ(check.problem.rfind(c.why + "; kept as TEMBROL3.SYJ.bad: ", 0), 0u) << check.problem;
    EXPECT_FALSE(std::filesystem::exists(third));
    EXPECT_EQ(contentOf(folder.path() / "TEMBROL3.SYJ.bad"), c.text);
  }

  const auto fourth = uploadJournalPath(folder.path(), '4');
  std::filesystem::create_directory(fourth);
  check = checkUploadJournal(fourth);
  EXPECT_EQ(check.outcome, Outcome::kRefused);
  EXPECT_EQ(check.problem.rfind("TEMBROL4.SYJ is a directory", 0), 0u) << check.problem;
  EXPECT_NE(saveUploadJournal(fourth, uploads), 0);
  EXPECT_TRUE(std::filesystem::is_directory(fourth));
}

}  // namespace
}  // namespace tembrola::sync
