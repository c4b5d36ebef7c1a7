// Files as other programs write them, each fixture named after what it shows: the window,
// Outlook's all-day series, zones by vendor and Windows names, zones whose rules begin
// late, "this and all following" changes, bad events among good ones, Latin-1, events over
// several days, combining accents, and repeating events without end.
#include <chrono>
#include <map>

#include "exchange/ical_import_fixture.h"

namespace tembrola::exchange {
namespace {

// Entries by date text "YYYY-MM-DD", each date's texts in order.
std::map<std::string, std::vector<std::string>> byDate(const std::vector<ImportedEntry>& entries) {
  std::map<std::string, std::vector<std::string>> days;
  for (const ImportedEntry& entry : entries) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", entry.year, entry.month, entry.day);
    days[date].push_back(entry.text);
  }
  return days;
}

using Days = std::map<std::string, std::vector<std::string>>;

TEST_F(IcalImport, ASeriesRunningSinceLongAgoComesInFromTheWindowAndOldEventsAreCounted) {
  const EventReading reading = read("long_running_series.ics");
  ASSERT_EQ(reading.entries.size(), 500u);  // the calendar's room, from the window's first day
  EXPECT_EQ(std::tie(reading.entries.front().year, reading.entries.front().month, reading.entries.front().day),
            std::make_tuple(2026, 2, 2));
  const Days days = byDate(reading.entries);
  EXPECT_EQ(days.at("2026-03-05"), (std::vector<std::string>{"Timesheet"}));  // today is there
  EXPECT_EQ(days.at("2026-03-06"), (std::vector<std::string>{"Timesheet", "Planning"}));
  EXPECT_EQ(reading.beforeWindow, 1);  // last summer's event
  EXPECT_GT(reading.beyondRoom, 0);

  // From 1980 on, everything a key can hold: the series fills the room from 2015.
  ReadOptions all = options();
  all.window = importWindowFrom({1980, 1, 1}, shell::makeToday("03-05-2026"));
  const EventReading everything = read("long_running_series.ics", all);
  ASSERT_EQ(everything.entries.size(), 500u);
  EXPECT_EQ(std::tie(everything.entries.front().year, everything.entries.front().month, everything.entries.front().day),
            std::make_tuple(2015, 1, 5));
  EXPECT_EQ(everything.beforeWindow, 0);
}

TEST_F(IcalImport, OutlookAllDaySeriesKeepsItsLastDayLeavesOutDeletedDaysAndShowsMovedDaysOnce) {
  const Days days = byDate(read("outlook_all_day_series.ics").entries);
  const Days wanted{
      // UNTIL 18 July 23:00 UTC is the start of 19 July in London; 15 July deleted, 16 moved to 21.
      {"2026-07-13", {"Summer school"}},
      {"2026-07-14", {"Summer school"}},
      {"2026-07-17", {"Summer school"}},
      {"2026-07-18", {"Summer school"}},
      {"2026-07-19", {"Summer school"}},
      {"2026-07-21", {"Summer school (field trip)"}},
      // 9:00 London is 10:00 in Berlin; the DATE EXDATE takes 3 June out of the timed series.
      {"2026-06-01", {"10:00 Site visit"}},
      {"2026-06-02", {"10:00 Site visit"}},
      {"2026-06-04", {"10:00 Site visit"}},
  };
  EXPECT_EQ(days, wanted);
}

TEST_F(IcalImport, ZonesNamedBehindVendorPrefixesOrByWindowsNamesAreThoseZones) {
  const Days days = byDate(read("vendor_prefixed_zones.ics").entries);
  const Days wanted{
      {"2026-03-10", {"15:00 Call with New York"}},  // 10:00 EDT: New York changed clocks on 8 March
      {"2026-03-11", {"10:00 London review"}},       // 9:00 GMT
      {"2026-03-12", {"10:00 Tokyo stand-up"}},      // 18:00 JST
  };
  EXPECT_EQ(days, wanted);
}

TEST_F(IcalImport, AZoneWhoseRulesBeginLaterIsReadByTheSystemZoneOfItsNameElseByItsEarliestRules) {
  const Days days = byDate(read("recent_zone_rules.ics").entries);
  const Days wanted{
      {"2026-02-20", {"20:00 Winter concert"}},  // Europe/Berlin from the zone database: winter time
      {"2026-02-21", {"19:30 Club night"}},      // no such zone: its standard time, as in the next winter
  };
  EXPECT_EQ(days, wanted);
}

TEST_F(IcalImport, ThisAndFollowingChangesApplyToLaterInstancesUntilTheNextOne) {
  const Days days = byDate(read("this_and_following.ics").entries);
  const Days wanted{
      {"2026-03-02", {"09:00 Team sync"}},
      {"2026-03-09", {"09:00 Team sync"}},
      {"2026-03-16", {"10:00 Team sync (new room)"}},
      {"2026-03-23", {"10:00 Team sync (new room)"}},
      {"2026-03-31", {"10:00 Team sync (Tuesday)"}},  // one instance moved on its own
      {"2026-04-06", {"10:00 Team sync (new room)"}},
      {"2026-04-13", {"08:15 Early sync"}},
      {"2026-04-20", {"08:15 Early sync"}},
  };
  EXPECT_EQ(days, wanted);
}

TEST_F(IcalImport, BadEventsAreSkippedAndNamedWhileTheOthersComeIn) {
  const EventReading reading = read("bad_events.ics");
  const Days wanted{{"2026-03-10", {"Good one"}}, {"2026-03-11", {"After stray lines"}}};
  EXPECT_EQ(byDate(reading.entries), wanted);
  EXPECT_EQ(reading.outOfRange, 1);  // year 9999
  const std::vector<std::string> named{"\"No start\" has no DTSTART",
                                       "\"Thirtieth of February\" has a DTSTART that is not a date: 20270230",
                                       "\"Thirty-first of April\" has a DTSTART that is not a date",
                                       "\"Thirteenth month\" has a DTSTART that is not a date",
                                       "\"Hour twenty-five\" has a DTSTART that is not a date"};
  ASSERT_EQ(reading.skipped.size(), named.size());
  for (std::size_t i = 0; i < named.size(); ++i)
    EXPECT_NE(reading.skipped[i].find(named[i]), std::string::npos) << reading.skipped[i];
  ASSERT_EQ(reading.notes.size(), 2u);
  EXPECT_NE(reading.notes[0].find("\"END:VEVENT\" closes nothing"), std::string::npos) << reading.notes[0];
  EXPECT_NE(reading.notes[0].find("\"After stray lines\""), std::string::npos) << reading.notes[0];
  EXPECT_NE(reading.notes[1].find("\"END:VTODO\" closes nothing"), std::string::npos) << reading.notes[1];
}

TEST_F(IcalImport, SummariesInMessagesShowControlCharactersAndAreCutOnACharacterBoundary) {
  const std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:a\r\n"
                           "SUMMARY:\x1b]0;PWNED\x07\x1b[2J \xc2\x9b" "31m" + std::string(30, 'x') + "\xc3\xa9\xc3\xa9\r\n"
                           "END:VEVENT\r\nEND:VCALENDAR\r\n";
  const EventReading reading = readText(text);
  ASSERT_EQ(reading.skipped.size(), 1u);
  const std::string& message = reading.skipped[0];
  EXPECT_EQ(message, "the event \"\\x1b]0;PWNED\\x07\\x1b[2J \\u009b31m" + std::string(21, 'x') +
                         "...\" has no DTSTART");
  for (char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    EXPECT_TRUE(byte >= 0x20 && byte != 0x7F) << static_cast<int>(byte);
  }
}

TEST_F(IcalImport, ALatin1FileIsReadAsWindows1252AndSaysSo) {
  const EventReading reading = read("latin1_thunderbird.ics");
  expectEntries(reading.entries, {{2026, 3, 20, 'T', "Geburtstag J\x81rgen"},
                                  {2026, 3, 22, 'T', "Caf\x82 cr\x8Ame \x85 S\x8Ate"}});
  ASSERT_EQ(reading.notes.size(), 1u);
  EXPECT_NE(reading.notes[0].find("read as Windows-1252"), std::string::npos);
}

TEST_F(IcalImport, EventsOverSeveralDaysStandOnEachDayUpToTwoWeeksElseOnTheFirstAndLast) {
  const Days days = byDate(read("multi_day_events.ics").entries);
  const Days wanted{
      {"2026-03-30", {"Easter holidays"}},  // DTEND 3 April is the day after the last
      {"2026-03-31", {"Easter holidays"}},
      {"2026-04-01", {"Easter holidays"}},
      {"2026-04-02", {"Easter holidays"}},
      {"2026-04-10", {"22:00 Night shift"}},  // only the first day has the time
      {"2026-04-11", {"Night shift"}},
      {"2026-04-12", {"23:00 Late show"}},  // ends at midnight: not on the next day
      {"2026-05-01", {"Sabbatical"}},       // twenty days: first and last
      {"2026-05-20", {"Sabbatical"}},
      {"2026-06-01", {"Conference"}},  // DURATION:P3D
      {"2026-06-02", {"Conference"}},
      {"2026-06-03", {"Conference"}},
  };
  EXPECT_EQ(days, wanted);
}

TEST_F(IcalImport, CombiningAccentsBecomeTheAccentedLetterAndMarksWithoutOneStayQuestionMarks) {
  expectEntries(read("combining_accents.ics").entries,
                {{2026, 3, 15, 'T', "Caf\x82 with Zo\x89 and M\x86le"}, {2026, 3, 16, 'T', "Nguyen and x?"}});
}

// An event every second (or minute) without end, as many as a file can hold: each is
// expanded from the window's first day and only as far as entries could still fit.
std::string endlessEvents(int count, const char* frequency) {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n";
  for (int n = 0; n < count; ++n)
    text += "BEGIN:VEVENT\r\nUID:" + std::to_string(n) + "\r\nDTSTART:20150101T000000Z\r\nRRULE:FREQ=" + frequency +
            "\r\nSUMMARY:Tick " + std::to_string(n) + "\r\nEND:VEVENT\r\n";
  return text + "END:VCALENDAR\r\n";
}

TEST_F(IcalImport, EndlessRepeatsKeepTheEarliestThatFitFromTheWindowsFirstDay) {
  const EventReading reading = readText(endlessEvents(1, "SECONDLY"));
  ASSERT_EQ(reading.entries.size(), 500u);
  // From midnight in Berlin on 2 February 2026; sixty seconds make one entry a minute.
  EXPECT_EQ(reading.entries.front().text, "00:00 Tick 0");
  EXPECT_EQ(std::tie(reading.entries.front().year, reading.entries.front().month, reading.entries.front().day),
            std::make_tuple(2026, 2, 2));
  EXPECT_EQ(reading.entries.back().text, "08:19 Tick 0");
  EXPECT_FALSE(reading.budgetSpent);

  const EventReading many = readText(endlessEvents(200, "MINUTELY"));
  ASSERT_EQ(many.entries.size(), 500u);
  EXPECT_FALSE(many.budgetSpent);
}

TEST_F(IcalImport, TheFilesBudgetOfStepsEndsExpansionAndSaysSo) {
  ReadOptions small = options();
  small.occurrenceBudget = 1000;
  // A rule with COUNT cannot start at the window: it steps from 2015 and spends the budget.
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:a\r\n"
                     "DTSTART;VALUE=DATE:20150101\r\nRRULE:FREQ=DAILY;COUNT=100000\r\nSUMMARY:Counted\r\nEND:VEVENT\r\n"
                     "BEGIN:VEVENT\r\nUID:b\r\nDTSTART;VALUE=DATE:20260310\r\nSUMMARY:Single\r\nEND:VEVENT\r\n"
                     "END:VCALENDAR\r\n";
  const EventReading reading = readText(text, small);
  EXPECT_TRUE(reading.budgetSpent);
  ASSERT_EQ(reading.notes.size(), 1u);
  EXPECT_NE(reading.notes[0].find("later occurrences were left out"), std::string::npos);
  EXPECT_EQ(byDate(reading.entries), (Days{{"2026-03-10", {"Single"}}}));

  const EventReading whole = readText(text);  // the real budget reaches the window
  EXPECT_FALSE(whole.budgetSpent);
  EXPECT_EQ(byDate(whole.entries).at("2026-03-10"), (std::vector<std::string>{"Counted", "Single"}));
}

}  // namespace
}  // namespace tembrola::exchange
