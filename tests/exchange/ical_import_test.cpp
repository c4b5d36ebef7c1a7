// Reading iCalendar files into entries: hand-written files in the shapes phones, web
// calendars and mail clients write, and files that must be refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "exchange/ical_import.h"
#include "support/temp_folder.h"

namespace tembrola::exchange {
namespace {

// Today is 5 March 2026; series run to the end of 2027. Local time is Berlin's.
class IcalImport : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin")) GTEST_SKIP() << "no time zone data";
    if (const char* tz = std::getenv("TZ")) savedTz_ = tz;
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
  }
  void TearDown() override {
    if (savedTz_)
      ::setenv("TZ", savedTz_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }

  static EventReading read(const std::string& fixture) {
    const std::string text = testing::fileBytes(std::filesystem::path(TEMBROLA_TEST_FIXTURES) / fixture);
    EXPECT_FALSE(text.empty()) << fixture;
    auto result = readICalendar(text, shell::makeToday("03-05-2026"));
    if (const auto* error = std::get_if<ReadError>(&result)) ADD_FAILURE() << error->message;
    return std::holds_alternative<EventReading>(result) ? std::get<EventReading>(result) : EventReading{};
  }

  std::optional<std::string> savedTz_;
};

struct Wanted {
  int year, month, day;
  char status;
  std::string text;
};

void expectEntries(const std::vector<ImportedEntry>& got, const std::vector<Wanted>& wanted) {
  ASSERT_EQ(got.size(), wanted.size());
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i));
    EXPECT_EQ(got[i].year, wanted[i].year);
    EXPECT_EQ(got[i].month, wanted[i].month);
    EXPECT_EQ(got[i].day, wanted[i].day);
    EXPECT_EQ(got[i].status, wanted[i].status);
    EXPECT_EQ(got[i].text, wanted[i].text);
  }
}

TEST_F(IcalImport, AllDayAndTimedEventsGiveLocalDatesAndTimesAndSkipTodosJournalsAndCancelled) {
  const EventReading reading = read("all_day_and_timed.ics");
  expectEntries(reading.entries, {
                                     {2026, 3, 10, 'T', "Caf\x82 with L\x82" "a, Mao"},  // é kept, ő spelled o
                                     {2026, 3, 12, 'T', "09:30 Dentist"},
                                     {2026, 3, 14, 'T', "00:30 Late call"},  // 23:30 UTC is past midnight in Berlin
                                     {2026, 3, 14, 'T', "07:15 Run"},        // floating: as written
                                 });
  EXPECT_EQ(reading.outOfRange, 0);
}

TEST_F(IcalImport, WeeklyRuleLeavesOutExdateAndMovedInstanceAndEndlessRuleStopsAtEndOfNextYear) {
  const EventReading reading = read("weekly_exdate.ics");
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
                                           {2026, 3, 30, 'T', "10:00 Standup"},
                                           {2026, 4, 6, 'T', "10:00 Standup"},
                                           {2026, 3, 24, 'T', "11:00 Standup (moved)"}};
  ASSERT_EQ(standups.size(), wantedStandups.size());
  for (std::size_t i = 0; i < standups.size(); ++i) {
    EXPECT_EQ(std::tie(standups[i].year, standups[i].month, standups[i].day, standups[i].text),
              std::tie(wantedStandups[i].year, wantedStandups[i].month, wantedStandups[i].day, wantedStandups[i].text));
  }
  // Every Monday from 5 January 2026 to 27 December 2027: 52 + 52.
  ASSERT_EQ(bins.size(), 104u);
  EXPECT_EQ(std::tie(bins.front().year, bins.front().month, bins.front().day), std::make_tuple(2026, 1, 5));
  EXPECT_EQ(std::tie(bins.back().year, bins.back().month, bins.back().day), std::make_tuple(2027, 12, 27));
  EXPECT_EQ(reading.outOfRange, 0);
}

TEST_F(IcalImport, PlainYearlyEventIsOnePermanentEntryOtherYearlyRulesAreExpanded) {
  const EventReading reading = read("yearly_birthday.ics");
  expectEntries(reading.entries, {
                                     {2026, 6, 12, 'P', "Anna's birthday"},  // from 1975: next after today
                                     {2010, 1, 5, 'P', "Wedding anniversary"},
                                     {2026, 4, 1, 'T', "Boiler service"},  // every two years: 2028 is too far
                                 });
}

TEST_F(IcalImport, FoldedLinesAreJoinedEscapesUndoneAndTextsCutTo32) {
  const EventReading reading = read("folded_lines.ics");
  expectEntries(reading.entries, {
                                     {2026, 3, 20, 'T', "Quarterly planning; budget \\ rev"},
                                     {2026, 3, 21, 'T', "Gr\x81n und Bl\x81te"},  // fold inside a ü
                                 });
}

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
  auto result = readICalendar(text, shell::makeToday("03-05-2026"));
  ASSERT_TRUE(std::holds_alternative<EventReading>(result));
  expectEntries(std::get<EventReading>(result).entries,
                {{2026, 6, 1, 'W', "Weekly"}, {2026, 6, 2, 'T', "Marker"}, {2026, 6, 3, 'T', "Long"}});
}

struct BadFile {
  const char* name;
  std::string text;
  const char* reason;  // part of the message
};

TEST(IcalImportRefused, FilesThatAreNotUsableICalendarAreRefusedWithTheReason) {
  const std::string head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n";
  const std::vector<BadFile> files{
      {"empty", "", "empty"},
      {"blank lines", "\r\n  \r\n", "empty"},
      {"binary", std::string("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe", 12), "not UTF-8"},
      {"plain text", "Dear Anna,\nsee you on Monday.\n", "BEGIN:VCALENDAR"},
      {"no DTSTART", head + "BEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Lunch\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n", "no DTSTART"},
      {"DTSTART not a date", head + "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:tomorrow\r\nSUMMARY:Lunch\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
       "DTSTART"},
      {"SUMMARY of 10000", head + "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;VALUE=DATE:20260601\r\nSUMMARY:" + std::string(10000, 'x') +
                               "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
       "10000 characters"},
  };
  for (const BadFile& file : files) {
    SCOPED_TRACE(file.name);
    auto result = readICalendar(file.text, shell::makeToday("03-05-2026"));
    ASSERT_TRUE(std::holds_alternative<ReadError>(result));
    EXPECT_NE(std::get<ReadError>(result).message.find(file.reason), std::string::npos)
        << std::get<ReadError>(result).message;
  }
}

}  // namespace
}  // namespace tembrola::exchange
