// Reading iCalendar files into entries: hand-written files in the shapes phones, web
// calendars and mail clients write, and files that must be refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "exchange/ical_import_fixture.h"

namespace tembrola::exchange {
namespace {

// Entries are checked in order, one by one, through expectEntries, which asserts the size first;
// an entry from the fixture's to-dos, journals or cancelled events would fail that check before
// any text is compared.
TEST_F(IcalImport, AllDayAndTimedEventsGiveLocalDatesAndTimesAndSkipTodosJournalsAndCancelled) {
  const EventReading reading = read("all_day_and_timed.ics");
  expectEntries(reading.entries, {
                                     {2026, 3, 10, 'T', "Caf\x82 with L\x82" "a, Mao"},  // é kept, ő spelled o
                                     {2026, 3, 12, 'T', "09:30 Dentist"},
                                     {2026, 3, 14, 'T', "00:30 Late call"},  // 23:30 UTC is past midnight in Berlin
                                     {2026, 3, 14, 'T', "07:15 Run"},        // floating: as written
                                 });
  // outOfRange stays zero: every event in this fixture has a date a key can hold.
  EXPECT_EQ(reading.outOfRange, 0);
}

TEST_F(IcalImport, WeeklyRuleLeavesOutExdateAndMovedInstanceAndEndlessRuleRunsFromTheWindowToEndOfNextYear) {
  const EventReading reading = read("weekly_exdate.ics");
  // The two series are split by text, keeping the reader's order within each, so each can be
  // checked without depending on how their dates interleave.
  std::vector<Wanted> standups, bins;
  for (const ImportedEntry& entry : reading.entries) {
    if (entry.text == "Bins out")
      bins.push_back({entry.year, entry.month, entry.day, entry.status, entry.text});
    else
      standups.push_back({entry.year, entry.month, entry.day, entry.status, entry.text});
  }
  // 10:00 Berlin time also after the clocks went forward on 29 March.
  const std::vector<Wanted> wantedStandups{{2026, 3, 2, 'T', "10:00 Standup"},
                                           {2026, 3, 9, 'T', "10:00 Standup"},
                                           {2026, 3, 24, 'T', "11:00 Standup (moved)"},
                                           {2026, 3, 30, 'T', "10:00 Standup"},
                                           {2026, 4, 6, 'T', "10:00 Standup"}};
  ASSERT_EQ(standups.size(), wantedStandups.size());
  for (std::size_t i = 0; i < standups.size(); ++i) {
    // Status is left out here: only the date and text of each standup must match.
    EXPECT_EQ(std::tie(standups[i].year, standups[i].month, standups[i].day, standups[i].text),
              std::tie(wantedStandups[i].year, wantedStandups[i].month, wantedStandups[i].day, wantedStandups[i].text));
  }
  // Every Monday from 2 February 2026 (the window's first) to 27 December 2027: 48 + 52.
  ASSERT_EQ(bins.size(), 100u);
  // The first and last entries pin the window's edges: 2 February 2026 is its first day, and 27
  // December 2027 is the last Monday before it ends.
  EXPECT_EQ(std::tie(bins.front().year, bins.front().month, bins.front().day), std::make_tuple(2026, 2, 2));
  EXPECT_EQ(std::tie(bins.back().year, bins.back().month, bins.back().day), std::make_tuple(2027, 12, 27));
  EXPECT_EQ(reading.outOfRange, 0);
  EXPECT_EQ(reading.beforeWindow, 0);  // the series reaches into the window
}

// A plain yearly event comes in once, with status 'P', on its first date in the window, even
// though the window holds both June 2026 and June 2027. The two-yearly service is expanded into
// 'T' entries.
TEST_F(IcalImport, PlainYearlyEventIsOnePermanentEntryOnItsFirstDayInTheWindowOtherYearlyRulesAreExpanded) {
  const EventReading reading = read("yearly_birthday.ics");
  expectEntries(reading.entries, {
                                     {2026, 4, 1, 'T', "Boiler service"},  // every two years: 2028 is too far
                                     {2026, 6, 12, 'P', "Anna's birthday"},      // from 1975
                                     {2027, 1, 5, 'P', "Wedding anniversary"},   // 5 January 2026 is before the window
                                 });
}

TEST_F(IcalImport, FoldedLinesAreJoinedEscapesUndoneAndTextsCutTo32) {
  const EventReading reading = read("folded_lines.ics");
  expectEntries(reading.entries, {
                                     {2026, 3, 20, 'T', "Quarterly planning; budget \\ rev"},
                                     {2026, 3, 21, 'T', "Gr\x81n und Bl\x81te"},  // fold inside a ü
                                 });
}

// Events whose dates a key cannot hold are counted in outOfRange rather than failing the read;
// only the 2076 event comes in.
TEST_F(IcalImport, DatesAKeyCannotHoldAreCountedOutOfRange) {
  const EventReading reading = read("out_of_range.ics");
  expectEntries(reading.entries, {{2076, 7, 1, 'T', "Last year a key holds"}});
  EXPECT_EQ(reading.outOfRange, 2);  // 2090 and 1975
}

TEST_F(IcalImport, StatusPropertyWinsOverTheRuleAndStrangeValuesAreIgnored) {
  const std::string text =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n"
      "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;VALUE=DATE:20260601\r\nSUMMARY:Weekly\r\nX-TEMBROLA-STATUS:w\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:b\r\nDTSTART;VALUE=DATE:20260602\r\nSUMMARY:Marker\r\nX-TEMBROLA-STATUS:*\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:c\r\nDTSTART;VALUE=DATE:20260603\r\nSUMMARY:Long\r\nX-TEMBROLA-STATUS:TP\r\nEND:VEVENT\r\n"
      "END:VCALENDAR\r\n";
  // Status comes from X-TEMBROLA-STATUS when it is a single known letter, and w is read as 'W'.
  // The '*' and the two-letter 'TP' are ignored, so those single dated events get 'T'.
  expectEntries(readText(text).entries,
                {{2026, 6, 1, 'W', "Weekly"}, {2026, 6, 2, 'T', "Marker"}, {2026, 6, 3, 'T', "Long"}});
}

struct BadFile {
  const char* name;
  std::string text;
  const char* reason;  // part of the message
};

TEST(IcalImportRefused, FilesThatAreNotICalendarAreRefusedWithTheReason) {
  // The binary text passes its length, 12, so the zero bytes inside stay in the string instead of
  // ending it.
  const std::vector<BadFile> files{
      {"empty", "", "empty"},
      {"blank lines", "\r\n  \r\n", "empty"},
      {"binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe", 12), "not text"},
      {"plain text", "Dear Anna,\nsee you on Monday.\n", "BEGIN:VCALENDAR"},
      {"Latin-1 letter", "Liebe Anna, bis Montag. Gr\xfc\xdf\x65\n", "BEGIN:VCALENDAR"},
  };
  // A plain TEST has no fixture, so the options are built here the way IcalImport::options()
  // builds them, with room 500; SetUp does not run, so TZ is left as it was.
  const ReadOptions options{defaultImportWindow(shell::makeToday("03-05-2026")), 500};
  for (const BadFile& file : files) {
    SCOPED_TRACE(file.name);
    auto result = readICalendar(file.text, options);
    // This is asserted first so that std::get below cannot throw bad_variant_access; each reason
    // only has to appear somewhere in the message.
    ASSERT_TRUE(std::holds_alternative<ReadError>(result));
    EXPECT_NE(std::get<ReadError>(result).message.find(file.reason), std::string::npos)
        << std::get<ReadError>(result).message;
  }
}

}  // namespace
}  // namespace tembrola::exchange
