/*
 * Tests the calendar table's entry list: insertEntry files the work record behind every entry of
 * its date and before the next later date, removeEntry closes the gap it leaves, and
 * makeYearMarker fills a first-of-January record. Each fixture test opens a calendar through open,
 * calls the entry functions directly, and then checks raw slot bytes through slotBytes and
 * slotTexts together with the app's entries state. The slot after the last entry begins with the
 * end marker. A full table holds 500 entries plus that marker, so a full calendar refuses inserts
 * until an entry is removed. Case loops save the table before reopening, so each case starts from
 * the same planned calendar.
 */
#include "entries/entry_list.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "entries/year_marker.h"
#include "entries_fixture.h"
#include "platform/headless.h"

namespace tembrola::entries {
namespace {

using testing::PlannedEntry;
using testing::makeEntry;
using testing::slotBytes;
using testing::slotTexts;
constexpr int kTable = shell::kCalendarTable;
// First byte of the slot just past the last entry; the tests check only that byte, and
// expectNoMarks also reads its high bit.
constexpr char kEndMarker = '\xFF';

class EntryListTest : public testing::EntriesFixture {
 protected:
  // The calendar shown from the top, the bar on row 8.
  void open(const std::vector<PlannedEntry>& planned) {
    withCalendar(planned);
    runFrom(shell::Step::kEntriesFromTop);
  }

  // Puts the record built from wanted into app->work, the record insertEntry files, and passes on
  // insertEntry's result unchanged.
  bool insert(const PlannedEntry& wanted) {
    app->work = makeEntry(wanted);
    return insertEntry(*app);
  }

  // Copies the span into a vector so a before image survives later writes to the table and can be
  // compared byte for byte with a later one.
  std::vector<std::uint8_t> imageNow() {
    const std::span<const std::uint8_t> image = engine->image(kTable);
    return {image.begin(), image.end()};
  }

  // No live slot before the end marker carries a mark.
  void expectNoMarks() {
    // The loop runs one past entryCount so the end marker's slot is checked too: its first byte,
    // 0xFF, must have 0x80 set while every live slot has it clear; with four entries, slots 1 to 4
    // give 0 and slot 5 gives 0x80.
    for (int slot = 1; slot <= app->entries.entryCount + 1; ++slot)
      EXPECT_EQ(static_cast<std::uint8_t>(slotBytes(*engine, kTable, slot)[0]) & 0x80,
                slot <= app->entries.entryCount ? 0 : 0x80)
          << "slot " << slot;
  }
};

TEST_F(EntryListTest, InsertIntoEmptyCalendarUsesSlotOne) {
  open({});
  const shell::EntryRecord entry = makeEntry({1991, 7, 4, 'T', "Picnic"});
  app->work = entry;
  EXPECT_TRUE(insertEntry(*app));
  EXPECT_EQ(slotBytes(*engine, kTable, 1), entry.whole());
  EXPECT_EQ(slotBytes(*engine, kTable, 2)[0], kEndMarker);
  EXPECT_EQ(app->entries.entryCount, 1);
  // lastTopSlot follows entryCount minus 14 and may go negative: one entry gives 1 - 14 = -13.
  EXPECT_EQ(app->entries.lastTopSlot, 1 - 14);
  // The new entry's slot becomes the first one shown, with the bar back on row 8.
  EXPECT_EQ(app->entries.firstShownSlot, 1);
  EXPECT_EQ(app->entries.barRow, 8);
  EXPECT_EQ(app->work, entry) << "the work record is not changed";
}

TEST_F(EntryListTest, EntriesOfOneDateKeepInsertionOrderAndAnEarlierDateGoesFirst) {
  open({});
  ASSERT_TRUE(insert({1991, 3, 5, 'W', "first"}));
  ASSERT_TRUE(insert({1991, 3, 5, 'T', "second"}));
  ASSERT_TRUE(insert({1991, 3, 5, 'P', "third"}));
  // Each insert of the same date lands behind the earlier ones, so the third goes to slot 3 and
  // becomes the first slot shown.
  EXPECT_EQ(app->entries.firstShownSlot, 3);
  // An earlier date goes in front of all three and pushes each of them down one slot.
  ASSERT_TRUE(insert({1991, 3, 4, 'T', "earlier"}));
  EXPECT_EQ(slotTexts(*engine, kTable, 1, 4), (std::vector<std::string>{"earlier", "first", "second", "third"}));
  EXPECT_EQ(slotBytes(*engine, kTable, 5)[0], kEndMarker);
  EXPECT_EQ(app->entries.entryCount, 4);
  EXPECT_EQ(app->entries.firstShownSlot, 1);
  expectNoMarks();
}

TEST_F(EntryListTest, InsertGoesBehindItsDateAndBeforeTheNextWhereverThatIs) {
  struct Case {
    const char* name;
    PlannedEntry entry;
    std::vector<std::string> expected;
    // Slot the new entry must land in, which is also the expected firstShownSlot.
    int target;
  };
  // A calendar around a change of year: 12/30, two on 12/31, 01/01 and 01/02 of 1992.
  const std::vector<PlannedEntry> calendar{{1991, 12, 30, 'T', "Dec 30"},
                                        {1991, 12, 31, 'T', "Dec 31 a"},
                                        {1991, 12, 31, 'T', "Dec 31 b"},
                                        {1992, 1, 1, '*', "----- 1992 -----"},
                                        {1992, 1, 2, 'T', "Jan 2"}};
  // The 12/31 case goes behind both 12/31 entries but before the 1992 marker; the 1/1/1992 case
  // shares the marker's date and so goes right behind it, at slot 5.
  const std::vector<Case> cases{
      {"last day of the year", {1991, 12, 31, 'P', "new"},
       {"Dec 30", "Dec 31 a", "Dec 31 b", "new", "----- 1992 -----", "Jan 2"}, 4},
      {"before every entry", {1991, 1, 1, 'T', "new"},
       {"new", "Dec 30", "Dec 31 a", "Dec 31 b", "----- 1992 -----", "Jan 2"}, 1},
      {"after every entry", {1992, 1, 3, 'T', "new"},
       {"Dec 30", "Dec 31 a", "Dec 31 b", "----- 1992 -----", "Jan 2", "new"}, 6},
      {"day between entries", {1992, 1, 1, 'T', "new"},
       {"Dec 30", "Dec 31 a", "Dec 31 b", "----- 1992 -----", "new", "Jan 2"}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case saves the table the previous case changed and then opens the five-entry calendar
    // again, so every insert starts from the slots listed above.
    app->tables.save(kTable, app->currentFileName);
    open(calendar);
    ASSERT_TRUE(insert(c.entry));
    EXPECT_EQ(slotTexts(*engine, kTable, 1, 6), c.expected);
    EXPECT_EQ(slotBytes(*engine, kTable, c.target), makeEntry(c.entry).whole());
    EXPECT_EQ(slotBytes(*engine, kTable, 7)[0], kEndMarker);
    EXPECT_EQ(app->entries.entryCount, 6);
    EXPECT_EQ(app->entries.firstShownSlot, c.target);
    EXPECT_EQ(app->entries.barRow, 8);
    expectNoMarks();
  }
}

TEST_F(EntryListTest, InsertErasesTheArrowAtTheOldBarRow) {
  open(testing::dailyEntries(5));
  // Two Down presses, run through the command loop, move the arrow from row 8 to row 10.
  console.press(platform::ScanCode::kDown);
  console.press(platform::ScanCode::kDown);
  runFrom(shell::Step::kCommandLoop);
  ASSERT_EQ(arrowRow(), 10);
  // The planned entries run one a day from 1 July 1991, so a 2 July entry goes behind Entry 2, at
  // slot 3.
  ASSERT_TRUE(insert({1991, 7, 2, 'T', "new"}));
  EXPECT_EQ(arrowPlace(10), "   ");
  EXPECT_EQ(app->entries.barRow, 8);
  EXPECT_EQ(app->entries.firstShownSlot, 3);
}

TEST_F(EntryListTest, FullCalendarSaysFileFullAndChangesNothing) {
  open(testing::dailyEntries(500));
  ASSERT_EQ(app->entries.entryCount, 500);
  // Values other than the defaults, so the test can tell that a refused insert leaves them alone.
  app->entries.firstShownSlot = 100;
  app->entries.barRow = 12;
  const std::vector<std::uint8_t> before = imageNow();

  // The message waits for a key at the bar row.
  EXPECT_THROW(insert({1991, 7, 1, 'T', "one too many"}), platform::ScriptEnded);
  // The message sits at bar row 12, set above, in columns 1 to 9.
  EXPECT_EQ(testing::rowText(screen(), 12, 1, 9), "File FULL");
  EXPECT_TRUE(testing::runHasColour(screen(), 12, 1, 9, {platform::kBlinkingYellow, platform::kBlack}));

  // With 'x' queued, the same insert gets past the message, returns false and blanks 12 columns of
  // its row.
  console.press('x');
  EXPECT_FALSE(insert({1991, 7, 1, 'T', "one too many"}));
  EXPECT_EQ(testing::rowText(screen(), 12, 1, 12), std::string(12, ' '));
  EXPECT_EQ(imageNow(), before);
  EXPECT_EQ(app->entries.entryCount, 500);
  EXPECT_EQ(app->entries.firstShownSlot, 100);
  EXPECT_EQ(app->entries.barRow, 12);
}

TEST_F(EntryListTest, FullCalendarTakesAnEntryAgainOnceOneIsRemoved) {
  open(testing::dailyEntries(500));
  // Removing the last of the 500 entries frees one slot for the insert below.
  ASSERT_TRUE(removeEntry(*app, 500));
  EXPECT_EQ(app->entries.entryCount, 499);
  EXPECT_EQ(slotBytes(*engine, kTable, 500)[0], kEndMarker) << "the spare slot moved up";
  ASSERT_TRUE(insert({1991, 7, 1, 'T', "again"}));
  // The new 1 July entry goes behind Entry 1, which shares its date, and moves Entry 2 and every
  // later entry down one slot.
  EXPECT_EQ(slotTexts(*engine, kTable, 1, 3), (std::vector<std::string>{"Entry 1", "again", "Entry 2"}));
  // Entry 499 moved from slot 499 to slot 500, so the table holds 500 entries again with the
  // marker at slot 501.
  EXPECT_EQ(slotTexts(*engine, kTable, 500, 500), (std::vector<std::string>{"Entry 499"}));
  EXPECT_EQ(slotBytes(*engine, kTable, 501)[0], kEndMarker) << "the spare slot stays the end marker";
  EXPECT_EQ(app->entries.entryCount, 500);
}

TEST_F(EntryListTest, RemoveMovesLaterEntriesAndTheEndMarkerUp) {
  struct Case {
    const char* name;
    int count;
    int slot;
    std::vector<std::string> expected;  // slots 1 to 3
  };
  const std::vector<Case> cases{
      {"first of three", 3, 1, {"Entry 2", "Entry 3", ""}},
      {"middle of three", 3, 2, {"Entry 1", "Entry 3", ""}},
      {"last of three", 3, 3, {"Entry 1", "Entry 2", ""}},
      {"the only one", 1, 1, {"", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->tables.save(kTable, app->currentFileName);
    open(testing::dailyEntries(c.count));
    EXPECT_TRUE(removeEntry(*app, c.slot));
    EXPECT_EQ(app->entries.entryCount, c.count - 1);
    // One entry fewer also lowers lastTopSlot by one: three entries less one gives 2 - 14 = -12.
    EXPECT_EQ(app->entries.lastTopSlot, c.count - 1 - 14);
    for (int slot = 1; slot <= 3; ++slot) {
      const std::string bytes = slotBytes(*engine, kTable, slot);
      // An empty expected text means the slot must begin with the end marker; once the only entry
      // is removed, slots 1 to 3 all do.
      if (c.expected[static_cast<std::size_t>(slot - 1)].empty())
        EXPECT_EQ(bytes[0], kEndMarker) << "slot " << slot;
      else
        EXPECT_EQ(slotTexts(*engine, kTable, slot, slot)[0], c.expected[static_cast<std::size_t>(slot - 1)]);
    }
  }
}

TEST_F(EntryListTest, RemoveWhereThereIsNoEntryChangesNothing) {
  struct Case {
    const char* name;
    int count;
    int slot;
  };
  const std::vector<Case> cases{
      {"beyond the last entry", 3, 4}, {"far beyond", 3, 15}, {"slot 0", 3, 0}, {"empty calendar", 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->tables.save(kTable, app->currentFileName);
    open(testing::dailyEntries(c.count));
    const std::vector<std::uint8_t> before = imageNow();
    EXPECT_FALSE(removeEntry(*app, c.slot));
    // The whole table image is compared, so a refused remove must return false without writing a
    // single byte.
    EXPECT_EQ(imageNow(), before) << "not even the dirty flag changes";
    EXPECT_EQ(app->entries.entryCount, c.count);
  }
}

// yearByte counts years from 1980 (12 is 1992, 0 is 1980), and weekdays count from Sunday as 0, so
// 1 January 1992, a Wednesday, is 3.
TEST(YearMarkerTest, MarksTheFirstOfJanuaryWithTheYearInTheText) {
  struct Case {
    int yearByte;
    int weekday;  // of 1 January
    const char* text;
  };
  const std::vector<Case> cases{{12, 3, "----- 1992 -----"}, {20, 6, "----- 2000 -----"}, {0, 2, "----- 1980 -----"}};
  // The expected bytes do not depend on today, which is the same day in 1991 for every case.
  const shell::Today today = shell::makeToday("06-15-1991");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    shell::EntryRecord record;
    // Old text is set first so the test shows that the marker overwrites the whole text field with
    // its own padded text.
    record.setEventText("left over from before");
    makeYearMarker(record, c.yearByte, today);
    // Expected record: year byte, "01/01", weekday byte, status "*", the 16-character year text,
    // then 16 spaces, 40 bytes in all.
    std::string expected;
    expected += static_cast<char>(c.yearByte);
    expected += "01/01";
    expected += static_cast<char>(c.weekday);
    expected += "*";
    expected += c.text;
    expected += std::string(16, ' ');
    EXPECT_EQ(record.whole(), expected);
  }
}

}  // namespace
}  // namespace tembrola::entries
