/*
 * Checks the directory's merge command, which copies the source calendar's entries into the target
 * calendar. The fixture's SetUp creates calendars Source (digit 1) and Target (digit 2). fill and
 * entriesOf read and write the calendar files directly through a separate TableEngine, using
 * 40-byte records made by entry. Each merge queues keys and runs from the directory prompt. The
 * crash test swaps the engine's file calls for ones that fail or throw at a chosen write, sync or
 * rename, to check what a merge cut short leaves on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "support/program_run.h"
#include "support/screen_text.h"
#include "tables/table_engine.h"

namespace tembrola::directory {
namespace {

using testing::rowText;

// Builds a 40-byte calendar record: one byte holding the year minus 1980 (1991 gives 11), then the
// "MM/DD" text, a fixed byte, the status character and the text, padded with blanks.
std::string entry(int year, const std::string& monthDay, char status, const std::string& text) {
  std::string record(1, static_cast<char>(year - 1980));
  record += monthDay;
  record += '\x01';
  record += status;
  record += text;
  record.resize(40, ' ');
  return record;
}

class Merge : public testing::ProgramFixture {
 protected:
  // Creates Source and then Target, so they get digits 1 and 2. The run must stop at the prompt
  // for the tests to continue from there.
  void SetUp() override {
    ProgramFixture::SetUp();
    for (const char* title : {"Source", "Target"}) {
      console.type("c");
      console.type(title);
      console.press(platform::kEnter);
    }
    ASSERT_FALSE(run().has_value());
  }

  // Puts entries into slots 1.. of calendar file TEMBROL<digit>.DTE.
  void fill(char digit, const std::vector<std::string>& entries) {
    tables::TableEngine engine(folder.path());
    const std::string name = std::string("TEMBROL") + digit + ".DTE";
    // Loads the file into table 5, overwrites slots 1 onward in the given order, and saves.
    ASSERT_EQ(engine.load(5, name), 0);
    int slot = 1;
    for (const std::string& e : entries) engine.writeSlot(5, slot++, e);
    ASSERT_EQ(engine.save(5, name), 0);
  }

  // The entries of a calendar file in slot order, up to the end marker.
  std::vector<std::string> entriesOf(char digit) {
    tables::TableEngine engine(folder.path());
    const std::string name = std::string("TEMBROL") + digit + ".DTE";
    EXPECT_EQ(engine.load(5, name), 0);
    std::vector<std::string> out;
    for (int slot = 1; slot <= 501; ++slot) {
      std::string record(40, ' ');
      engine.readSlot(5, slot, record);
      // A record starting with 0xFF ends the list, so slots after it are not read.
      if (static_cast<unsigned char>(record[0]) == 0xFF) break;
      out.push_back(record);
    }
    engine.save(5, name);
    return out;
  }

  void writeBytes(const std::string& name, const std::string& bytes) {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  // Types the whole command and resumes at the directory prompt, so each call is a separate merge
  // attempt.
  std::optional<int> merge(const std::string& keys) {
    console.type(keys);
    return run(program::stepTable(), shell::Step::kDirectoryPrompt);
  }
};

TEST_F(Merge, AddsMissingEntriesInDateOrderAfterTheTargetsOwn) {
  const std::string targetA = entry(1991, "07/01", 'T', "Dentist");
  const std::string targetB = entry(1991, "08/01", 'P', "Rent");
  fill('2', {targetA, targetB});
  const std::string sameDateOther = entry(1991, "07/01", 'T', "Lunch with Ann");
  const std::string sameDateThird = entry(1991, "07/01", 'W', "Gym");
  const std::string sameTextOtherStatus = entry(1991, "08/01", 'M', "Rent");
  const std::string earlier = entry(1991, "06/20", 'T', "Call Bob");
  const std::string marker = entry(1992, "01/01", '*', "----- 1992 -----");
  // The source holds one entry earlier than all target entries, two on an existing target date,
  // one matching a target entry except for its status, and one marker entry in the next year.
  fill('1', {earlier, sameDateOther, sameDateThird, sameTextOtherStatus, marker});
  const std::string sourceBefore = testing::fileBytes(file("TEMBROL1.DTE"));

  EXPECT_FALSE(merge("m12").has_value());  // stops at the question
  EXPECT_EQ(rowText(screen(), 17, 1, 31), "Enter SOURCE Calendar Number: 1");
  EXPECT_EQ(rowText(screen(), 18, 1, 31), "Enter TARGET Calendar Number: 2");
  EXPECT_EQ(rowText(screen(), 20, 1, 15), "MERGING: Source");
  EXPECT_EQ(rowText(screen(), 20, 39, 50), " INTO Target");
  EXPECT_EQ(rowText(screen(), 21, 1, 14), "Continue (y/N)");

  EXPECT_FALSE(merge("m12y").has_value());

  // Source entries are placed by date. On the same date they come after the target's own entry and
  // keep their source order. The entry differing from Rent only in status is not added.
  const std::vector<std::string> expected = {earlier, targetA, sameDateOther, sameDateThird, targetB, marker};
  EXPECT_EQ(entriesOf('2'), expected);
  // The source file stays byte for byte as it was.
  EXPECT_EQ(testing::fileBytes(file("TEMBROL1.DTE")), sourceBefore);

  // The second time every source entry is a duplicate.
  EXPECT_FALSE(merge("m12y").has_value());
  EXPECT_EQ(entriesOf('2'), expected);
}

TEST_F(Merge, RefusesBadNumbersAndTheSameCalendar) {
  struct Case {
    const char* keys;
    int row;
    const char* message;
  };
  // A bad source number is reported on row 18. Target errors are reported on row 19, after the
  // target prompt.
  const Case cases[] = {
      {"m3", 18, "Invalid Calendar Number"},
      {"m1x", 19, "Invalid Calendar Number"},
      {"m11", 19, "Same Calendar Number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_FALSE(merge(c.keys).has_value());
    EXPECT_EQ(rowText(screen(), c.row, 1, static_cast<int>(std::string(c.message).size())), c.message);
  }
}

TEST_F(Merge, AnythingButYesCancelsBeforeAnythingIsLoaded) {
  fill('1', {entry(1991, "07/01", 'T', "Dentist")});
  const std::string targetBefore = testing::fileBytes(file("TEMBROL2.DTE"));
  EXPECT_FALSE(merge("m12n").has_value());
  EXPECT_EQ(testing::fileBytes(file("TEMBROL2.DTE")), targetBefore);
  // Answering n cancels the merge before either calendar table is opened; only the directory table
  // stays open.
  EXPECT_FALSE(engine->isOpen(shell::kCalendarTable));
  EXPECT_FALSE(engine->isOpen(shell::kMergeTable));
  EXPECT_TRUE(engine->isOpen(shell::kDirectoryTable));
}

TEST_F(Merge, AFullTargetStopsWithCalendarFullAndStaysSorted) {
  std::vector<std::string> full;
  for (int i = 0; i < 500; ++i) {
    char monthDay[8];
    // Month is 1 + i/42 and day is 1 + i%28, so i = 43 gives "02/16". The texts differ, so
    // repeated dates still make distinct entries.
    std::snprintf(monthDay, sizeof monthDay, "%02d/%02d", 1 + i / 42, 1 + i % 28);
    full.push_back(entry(1992, monthDay, 'T', "Target " + std::to_string(i)));
  }
  // Sorting the whole 40-byte records orders them by the year byte first, then by the month and
  // day text.
  std::sort(full.begin(), full.end());  // a calendar keeps its entries in key order
  fill('2', full);
  fill('1', {entry(1991, "12/24", 'T', "Presents")});

  // The one source entry has no room in a 500-entry target.
  EXPECT_FALSE(merge("m12y").has_value());  // stops at "Calendar FULL"
  EXPECT_EQ(rowText(screen(), 21, 1, 7), "Merging");
  EXPECT_EQ(rowText(screen(), 22, 1, 13), "Calendar FULL");
  EXPECT_EQ(testing::colourAt(screen(), 22, 1), (testing::CellColour{platform::kBlinkingYellow, platform::kBlack}));

  // The first run stopped at the message. Starting again and answering it with Enter shows that
  // the target was left exactly as it was.
  startOn("06-15-1991");  // the run above stopped half way: start afresh
  console.type("m12y");
  console.press(platform::kEnter);  // answers "Calendar FULL"
  EXPECT_FALSE(run().has_value());
  const std::vector<std::string> after = entriesOf('2');
  EXPECT_EQ(after, full);
}

// Thrown by a file call to stand for the program dying at that point.
struct Crash : std::runtime_error {
  // Derives from runtime_error so it can unwind out of run() and be caught by the test.
  Crash() : std::runtime_error("crash") {}
};

// File calls that break the call numbered `at` (counting every write, flush and rename
// from 0): it fails with EIO, or throws Crash. `broken` receives the kind of call broken.
tables::FileCalls breakingCall(int at, bool crash, std::shared_ptr<std::string> broken) {
  // Starts from the system calls and wraps write, sync and rename. Each wrapper keeps the call it
  // replaces and forwards to it when not breaking.
  tables::FileCalls calls = tables::FileCalls::system();
  // The counter is shared, so the three wrappers number their calls in one sequence.
  auto count = std::make_shared<int>(0);
  auto breakHere = [count, at, crash, broken](const char* kind) {
    // Post-increment breaks only the call numbered at. With at = 2, the third write, sync or
    // rename in any mix is the one broken.
    if ((*count)++ != at) return false;
    *broken = kind;
    // A crash records the kind of call and throws. A failure sets EIO and makes the wrapper return
    // -1.
    if (crash) throw Crash();
    errno = EIO;
    return true;
  };
  calls.write = [breakHere, write = calls.write](int fd, const void* data, std::size_t size) -> ssize_t {
    return breakHere("write") ? -1 : write(fd, data, size);
  };
  calls.sync = [breakHere, sync = calls.sync](int fd) { return breakHere("sync") ? -1 : sync(fd); };
  calls.rename = [breakHere, rename = calls.rename](const char* from, const char* to) {
    return breakHere("rename") ? -1 : rename(from, to);
  };
  return calls;
}

TEST_F(Merge, CutShortAtAnyFileStepLeavesTheOldTargetOrTheMergedOneAndNeverTheSource) {
  const std::string targetA = entry(1991, "07/01", 'T', "Dentist");
  const std::string targetB = entry(1991, "08/01", 'P', "Rent");
  fill('2', {targetA, targetB});
  const std::string earlier = entry(1991, "06/20", 'T', "Call Bob");
  const std::string between = entry(1991, "07/15", 'T', "Haircut");
  const std::string later = entry(1991, "09/01", 'M', "Insurance");
  // Slots are filled out of date order, yet the merged list comes out sorted by date.
  fill('1', {later, earlier, between});  // the source walks in key order, whatever its slots
  // A source whose file says it changed must not be written either.
  std::string source = testing::fileBytes(file("TEMBROL1.DTE"));
  // Sets the dirty flag, 8 bytes into the table header after the 7-byte file header.
  constexpr std::size_t kDirtyFlagInFile = 7 + 8;
  source[kDirtyFlagInFile] = 1;
  writeBytes("TEMBROL1.DTE", source);
  const std::string oldTarget = testing::fileBytes(file("TEMBROL2.DTE"));
  const std::vector<std::string> merged = {earlier, targetA, between, targetB, later};

  for (const bool crash : {false, true}) {
    std::set<std::string> brokenKinds;
    bool completed = false;
    // Breaks call 0, then 1, and so on, each on a restored target and a fresh start. The loop ends
    // at the first run that makes fewer calls than at + 1 and so finishes unbroken.
    for (int at = 0; !completed; ++at) {
      SCOPED_TRACE((crash ? "crash at file call " : "failure at file call ") + std::to_string(at));
      ASSERT_LT(at, 100) << "the merge never completes";
      writeBytes("TEMBROL2.DTE", oldTarget);
      startOn("06-15-1991");
      auto broken = std::make_shared<std::string>();
      engine->setFileCalls(breakingCall(at, crash, broken));
      console.type("m12y");
      try {
        run();
      } catch (const Crash&) {
      }
      // broken stays empty only when no call reached the number at.
      completed = broken->empty();
      if (!completed) brokenKinds.insert(*broken);

      EXPECT_TRUE(testing::fileBytes(file("TEMBROL1.DTE")) == source) << "the source file was written";
      // Whatever step broke, the target is either still the old bytes or exactly the merged
      // entries.
      if (testing::fileBytes(file("TEMBROL2.DTE")) != oldTarget) {
        EXPECT_EQ(entriesOf('2'), merged);
      } else {
        EXPECT_FALSE(completed) << "a merge that ran through left the target as it was";
      }
    }
    // The last, unbroken run leaves the merged target.
    EXPECT_EQ(entriesOf('2'), merged);
    // The breaks reached every kind of step of the save.
    EXPECT_EQ(brokenKinds, (std::set<std::string>{"write", "sync", "rename"}));
  }
}

TEST_F(Merge, ATargetWithADeletedSlotEndsRightBehindItsLastEntry) {
  const std::string first = entry(1991, "07/01", 'T', "Dentist");
  const std::string second = entry(1991, "08/01", 'P', "Rent");
  std::string deleted = entry(1991, "07/10", 'T', "Gone");
  // 0xFA in the first byte marks a deleted record.
  deleted[0] = static_cast<char>(0xFA);
  fill('2', {first, deleted, second});
  fill('1', {first});  // a duplicate: nothing is added

  EXPECT_FALSE(merge("m12y").has_value());

  // The deleted record is dropped and the end marker follows the second entry, so entriesOf finds
  // only the two live entries.
  EXPECT_EQ(entriesOf('2'), (std::vector<std::string>{first, second}));
}

}  // namespace
}  // namespace tembrola::directory
