// Repeating rules of days, hours, minutes and seconds with BY parts, reckoned day by day:
// the times they give, rules that never match (which once stepped inside libical for
// minutes), occurrences that start before the window and run into it, and the budget of
// steps one import or sync shares among all its files.
#include <map>

#include "exchange/ical_import_fixture.h"

namespace tembrola::exchange {
namespace {

using Days = std::map<std::string, std::vector<std::string>>;

Days byDate(const std::vector<ImportedEntry>& entries) {
  Days days;
  for (const ImportedEntry& entry : entries) {
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", entry.year, entry.month, entry.day);
    days[date].push_back(entry.text);
  }
  return days;
}

std::string calendarOf(const std::string& events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + events + "END:VCALENDAR\r\n";
}

// One event; `lines` are its DTSTART, RRULE and whatever else it needs.
std::string eventOf(const std::string& summary, const std::string& lines, const std::string& uid = "u") {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\n" + lines + "SUMMARY:" + summary +
         "\r\nEND:VEVENT\r\n";
}

struct RuleCase {
  const char* name;
  const char* start;  // floating local time
  const char* rule;
  Days wanted;
};

// 2 March 2026 is a Monday; times are floating, so they stand as written.
TEST_F(IcalImport, RulesWithByPartsGiveTheTimesTheyName) {
  const RuleCase cases[] = {
      {"hours of Mondays", "20260302T090000", "FREQ=HOURLY;BYHOUR=9,17;BYDAY=MO;COUNT=5",
       {{"2026-03-02", {"09:00 R", "17:00 R"}}, {"2026-03-09", {"09:00 R", "17:00 R"}}, {"2026-03-16", {"09:00 R"}}}},
      {"every half hour at ten", "20260302T100000", "FREQ=MINUTELY;INTERVAL=30;BYHOUR=10;COUNT=4",
       {{"2026-03-02", {"10:00 R", "10:30 R"}}, {"2026-03-03", {"10:00 R", "10:30 R"}}}},
      {"minutes of the hour at noon", "20260302T121500", "FREQ=HOURLY;BYMINUTE=15,45;BYHOUR=12;COUNT=3",
       {{"2026-03-02", {"12:15 R", "12:45 R"}}, {"2026-03-03", {"12:15 R"}}}},
      {"last day of the month", "20260331T080000", "FREQ=DAILY;BYMONTHDAY=-1;COUNT=3",
       {{"2026-03-31", {"08:00 R"}}, {"2026-04-30", {"08:00 R"}}, {"2026-05-31", {"08:00 R"}}}},
      {"every other day on weekdays", "20260302T070000", "FREQ=DAILY;INTERVAL=2;BYDAY=MO,TU,WE,TH,FR;COUNT=4",
       {{"2026-03-02", {"07:00 R"}}, {"2026-03-04", {"07:00 R"}}, {"2026-03-06", {"07:00 R"}},
        {"2026-03-10", {"07:00 R"}}}},
      {"the last of each hour's set", "20260302T090000", "FREQ=HOURLY;BYHOUR=9,10;BYMINUTE=0,30;BYSETPOS=-1;COUNT=3",
       {{"2026-03-02", {"09:00 R", "09:30 R", "10:30 R"}}}},
      {"seconds kept to one minute a day", "20260302T235959", "FREQ=SECONDLY;BYHOUR=23;BYMINUTE=59;BYSECOND=0;COUNT=3",
       {{"2026-03-02", {"23:59 R"}}, {"2026-03-03", {"23:59 R"}}, {"2026-03-04", {"23:59 R"}}}},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    const EventReading reading =
        readText(calendarOf(eventOf("R", std::string("DTSTART:") + c.start + "\r\nRRULE:" + c.rule + "\r\n")));
    EXPECT_EQ(byDate(reading.entries), c.wanted);
    EXPECT_FALSE(reading.budgetSpent);
  }
}

TEST_F(IcalImport, RulesThatNeverMatchEndAtTheWindowWithoutSpendingTheBudget) {
  // 30 February never comes: only DTSTART, which always counts, is an occurrence.
  for (const char* frequency : {"SECONDLY", "MINUTELY", "HOURLY", "DAILY"}) {
    SCOPED_TRACE(frequency);
    std::string events;
    for (int n = 0; n < 10; ++n)
      events += eventOf("Never", std::string("DTSTART:20260301T000000\r\nRRULE:FREQ=") + frequency +
                                     ";BYMONTH=2;BYMONTHDAY=30\r\n",
                        "never-" + std::to_string(n));
    const EventReading reading = readText(calendarOf(events));
    EXPECT_EQ(byDate(reading.entries), (Days{{"2026-03-01", {"00:00 Never"}}}));
    EXPECT_EQ(reading.repeated, 9);
    EXPECT_FALSE(reading.budgetSpent);
  }
}

TEST_F(IcalImport, AnOccurrenceRunningIntoTheWindowKeepsItsDaysThereWithOrWithoutCount) {
  // Eleven days from the 25th of each month: January's runs to 4 February, inside the window.
  const std::string dates = "DTSTART;VALUE=DATE:20250125\r\nDTEND;VALUE=DATE:20250205\r\n";
  const std::string timed = "DTSTART:20250125T120000Z\r\nDTEND:20250205T120000Z\r\n";
  for (const std::string& start : {dates, timed}) {
    const Days open = byDate(readText(calendarOf(eventOf("Trip", start + "RRULE:FREQ=MONTHLY\r\n"))).entries);
    const Days counted = byDate(readText(calendarOf(eventOf("Trip", start + "RRULE:FREQ=MONTHLY;COUNT=40\r\n"))).entries);
    ASSERT_TRUE(open.count("2026-02-03")) << start;
    EXPECT_EQ(open.at("2026-02-03"), (std::vector<std::string>{"Trip"}));
    EXPECT_EQ(open, counted);
  }
  // The same for a rule of hours: an eight-hour shift every 24 hours that began before midnight.
  const Days shifts = byDate(readText(calendarOf(eventOf(
      "Shift", "DTSTART:20200101T200000\r\nDURATION:PT8H\r\nRRULE:FREQ=HOURLY;INTERVAL=24\r\n"))).entries);
  EXPECT_EQ(shifts.at("2026-02-02"), (std::vector<std::string>{"Shift", "20:00 Shift"}));
}

TEST_F(IcalImport, OneBudgetServesEveryFileOfARun) {
  const std::string counted = calendarOf(
      eventOf("Counted", "DTSTART;VALUE=DATE:20150101\r\nRRULE:FREQ=DAILY;COUNT=100000\r\n"));
  const std::string daily = calendarOf(eventOf("Daily", "DTSTART;VALUE=DATE:20260301\r\nRRULE:FREQ=DAILY;COUNT=5\r\n"));
  ExpansionBudget shared(1000);
  ReadOptions run = options();
  run.budget = &shared;
  EXPECT_TRUE(readText(counted, run).budgetSpent);
  // The next file of the same run finds the budget spent: its first day only.
  const EventReading after = readText(daily, run);
  EXPECT_TRUE(after.budgetSpent);
  EXPECT_EQ(byDate(after.entries), (Days{{"2026-03-01", {"Daily"}}}));
  // A run of its own expands it whole.
  EXPECT_EQ(byDate(readText(daily).entries).size(), 5u);
}

TEST_F(IcalImport, RulesOfHoursOnAllDayEventsGiveOneDayEachAndNeverMatchingOnesEnd) {
  // fuzz/regressions/ical_import/hourly-rule-on-a-date: such a rule once stepped inside
  // libical for minutes.
  const EventReading hours = readText(calendarOf(
      eventOf("R", "DTSTART;VALUE=DATE:20260302\r\nRRULE:FREQ=HOURLY;BYHOUR=9,17;BYDAY=MO;BYSETPOS=-1;COUNT=3\r\n")));
  EXPECT_EQ(byDate(hours.entries), (Days{{"2026-03-02", {"R"}}, {"2026-03-09", {"R"}}, {"2026-03-16", {"R"}}}));
  for (const char* frequency : {"SECONDLY", "HOURLY", "DAILY"}) {
    SCOPED_TRACE(frequency);
    const EventReading never = readText(calendarOf(eventOf(
        "Never", std::string("DTSTART;VALUE=DATE:20260301\r\nRRULE:FREQ=") + frequency + ";BYMONTH=2;BYMONTHDAY=30\r\n")));
    EXPECT_EQ(byDate(never.entries), (Days{{"2026-03-01", {"Never"}}}));
    EXPECT_FALSE(never.budgetSpent);
  }
}

}  // namespace
}  // namespace tembrola::exchange
