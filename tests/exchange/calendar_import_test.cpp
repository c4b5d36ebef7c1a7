// Imported entries added to a calendar table: date order behind the entries of the same
// date, the merge's duplicate rule, year markers where the list enters a new year, and a
// calendar that runs full keeping the earliest entries.
#include <gtest/gtest.h>

#include "exchange/calendar_import.h"
#include "support/calendar_builder.h"
#include "support/temp_folder.h"

namespace tembrola::exchange {
namespace {

using testing::PlannedEntry;

constexpr int kTable = shell::kCalendarTable;
const char* const kFile = "TEMBROL1.DTE";

// Each test writes a calendar file, loads it into a table engine in a temporary folder, and calls
// addImportedEntries with the entry count taken at load, always with 5 March 2026 as today.
class CalendarImport : public ::testing::Test {
 protected:
  void write(const std::vector<PlannedEntry>& entries) {
    testing::writeCalendarFile(folder.path(), kFile, entries);
    ASSERT_EQ(engine.load(kTable, testing::paddedFileName(kFile)), 0);
    // clearMarks's result is kept as the entry count that addImportedEntries starts from.
    count = engine.clearMarks(kTable);
  }
  ImportSummary add(const std::vector<ImportedEntry>& entries) {
    return addImportedEntries(engine, kTable, count, entries, shell::makeToday("03-05-2026"));
  }
  std::vector<std::string> slots(int last) {
    std::vector<std::string> out;
    // Whole slot images are compared, so markers, padding and the end marker are all checked.
    for (int slot = 1; slot <= last; ++slot) out.push_back(testing::slotBytes(engine, kTable, slot));
    return out;
  }
  static std::string record(const PlannedEntry& planned) { return testing::makeEntry(planned).whole(); }

  testing::TempFolder folder;
  tables::TableEngine engine{folder.path()};
  int count = 0;
};

TEST_F(CalendarImport, EntriesGoInDateOrderBehindTheirDateAndDuplicatesAreNotAdded) {
  write({{2026, 3, 10, 'T', "Dentist"}, {2026, 3, 20, 'P', "Birthday"}});
  // Birthday with status W still matches the P one already there, and the second Haircut matches
  // the first one added in this same call, which makes two already there.
  const ImportSummary summary = add({
      {2026, 3, 20, 'W', "Birthday", -1},    // same date and text, other status: already there
      {2026, 3, 10, 'T', "Haircut", -1},     // behind the dentist
      {2026, 3, 1, 'T', "Early", -1},        // in front of all
      {2026, 3, 10, 'T', "Haircut", -1},     // twice in the file: once
  });
  EXPECT_EQ(summary.added, 2);
  EXPECT_EQ(summary.alreadyThere, 2);
  EXPECT_EQ(summary.didNotFit, 0);
  EXPECT_EQ(summary.yearMarkers, 0);
  EXPECT_EQ(summary.entryCount, 4);
  // Early goes first, Haircut goes behind the Dentist of its date, and slot 5 is the end marker,
  // 40 bytes of 0xFF.
  EXPECT_EQ(slots(5), (std::vector<std::string>{record({2026, 3, 1, 'T', "Early"}), record({2026, 3, 10, 'T', "Dentist"}),
                                                record({2026, 3, 10, 'T', "Haircut"}),
                                                record({2026, 3, 20, 'P', "Birthday"}),
                                                std::string(40, '\xFF')}));
}

TEST_F(CalendarImport, AnEntryInALaterYearBringsItsYearMarkerOnce) {
  write({{2026, 12, 1, 'T', "Party"}});
  // Although they are given out of date order, both 2027 entries land in date order behind a
  // single 2027 marker.
  const ImportSummary summary = add({{2027, 2, 1, 'T', "Trip", -1}, {2027, 1, 15, 'T', "Exam", -1}});
  EXPECT_EQ(summary.added, 2);
  EXPECT_EQ(summary.yearMarkers, 1);
  // 1 January 2027 is a Friday (5).
  shell::EntryRecord marker;
  // The marker's key counts years from 1980, so 2027 is 47.
  marker.setKey(shell::makeDateKey(2027 - 1980, 1, 1));
  marker.setWeekday(5);
  marker.setStatus("*");
  marker.setEventText("----- 2027 -----");
  EXPECT_EQ(slots(4), (std::vector<std::string>{record({2026, 12, 1, 'T', "Party"}), marker.whole(),
                                                record({2027, 1, 15, 'T', "Exam"}), record({2027, 2, 1, 'T', "Trip"})}));
  // With the count updated, the marker is seen as present, so a later 2027 entry brings no new
  // one.
  count = summary.entryCount;
  EXPECT_EQ(add({{2027, 3, 1, 'T', "Later", -1}}).yearMarkers, 0);
}

TEST_F(CalendarImport, TheEarliestYearOfTheListGetsNoMarker) {
  write({});
  // An empty calendar has no earlier year, so the first year gets no marker.
  const ImportSummary summary = add({{2026, 5, 1, 'T', "May", -1}});
  EXPECT_EQ(summary.yearMarkers, 0);
  EXPECT_EQ(slots(1), std::vector<std::string>{record({2026, 5, 1, 'T', "May"})});
}

TEST_F(CalendarImport, AFullCalendarKeepsTheEarliestThatFit) {
  // 498 entries leave room for two more in a table of 500.
  write(testing::dailyEntries(498, 1991, 7, 1));  // 1 July 1991 to 9 November 1992
  // In date order, First and Second take the two free slots and Third is left out; Entry 1 counts
  // as already there.
  const ImportSummary summary = add({{1991, 3, 3, 'T', "Third", -1},
                                     {1991, 3, 1, 'T', "First", -1},
                                     {1991, 3, 2, 'T', "Second", -1},
                                     {1991, 7, 1, 'T', "Entry 1", -1}});  // already there, full or not
  EXPECT_EQ(summary.added, 2);
  EXPECT_EQ(summary.didNotFit, 1);
  EXPECT_EQ(summary.alreadyThere, 1);
  EXPECT_EQ(summary.entryCount, 500);
  EXPECT_EQ(slots(3), (std::vector<std::string>{record({1991, 3, 1, 'T', "First"}), record({1991, 3, 2, 'T', "Second"}),
                                                record({1991, 7, 1, 'T', "Entry 1"})}));
}

TEST_F(CalendarImport, AnEntryWhoseMarkerDoesNotFitIsNotAddedAlone) {
  // One slot is free, but a 1994 entry needs a 1994 marker as well, so neither is added.
  write(testing::dailyEntries(499, 1991, 1, 1));  // up to 14 May 1992, no marker
  const std::vector<std::string> before = slots(500);
  const ImportSummary summary = add({{1994, 6, 1, 'T', "Needs a marker", -1}});
  EXPECT_EQ(summary.added, 0);
  EXPECT_EQ(summary.didNotFit, 1);
  // The table stays byte for byte as it was, end marker included.
  EXPECT_EQ(slots(500), before);
}

}  // namespace
}  // namespace tembrola::exchange
