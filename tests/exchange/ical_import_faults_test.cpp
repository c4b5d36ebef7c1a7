// Files other writers got a little wrong, and times that need care: a component closed by
// a misspelt END or never closed, empty lines inside a folded line, a timed event without
// SUMMARY, a time in the gap when the clocks go forward, and a VTIMEZONE whose rules stop
// early.
#include <map>

#include "exchange/ical_import_fixture.h"
#include "support/local_zone.h"

namespace tembrola::exchange {
namespace {

std::string calendarOf(const std::string& body) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

std::string eventOf(const std::string& summary, const std::string& start) {
  return "BEGIN:VEVENT\r\nUID:" + summary + "\r\nDTSTART" + start + "\r\nSUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
}

bool anyNoteHas(const EventReading& reading, const std::string& words) {
  for (const std::string& note : reading.notes)
    if (note.find(words) != std::string::npos) return true;
  return false;
}

TEST_F(IcalImport, ABrokenComponentIsLeftOutAndNamedWhileTheOthersComeIn) {
  const std::string before = eventOf("Before", ";VALUE=DATE:20260310");
  const std::string after = eventOf("After", ";VALUE=DATE:20260312");
  struct Case {
    const char* name;
    std::string broken;
    const char* said;
  };
  const Case cases[] = {
      {"misspelt END", "BEGIN:VTODO\r\nUID:t\r\nSUMMARY:Buy milk\r\nEND:VTOOD\r\n",
       "line 12: the VTODO \"Buy milk\" that begins on line 9 ends with \"END:VTOOD\"; it was left out"},
      {"never closed", "BEGIN:VEVENT\r\nUID:b\r\nDTSTART;VALUE=DATE:20260311\r\nSUMMARY:Cut off\r\n",
       "line 13: the VEVENT \"Cut off\" that begins on line 9 is never closed; it was left out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EventReading reading = readText(calendarOf(before + c.broken + after));
    expectEntries(reading.entries, {{2026, 3, 10, 'T', "Before"}, {2026, 3, 12, 'T', "After"}});
    EXPECT_TRUE(anyNoteHas(reading, c.said)) << (reading.notes.empty() ? "no notes" : reading.notes.front());
  }
  // An END of a real component that closes nothing is only left out: its event stays.
  const EventReading stray = readText(calendarOf(
      "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;VALUE=DATE:20260310\r\nEND:VALARM\r\nSUMMARY:Kept\r\nEND:VEVENT\r\n"));
  expectEntries(stray.entries, {{2026, 3, 10, 'T', "Kept"}});
}

TEST_F(IcalImport, EmptyLinesInsideAFoldedLineAreJoinedAcross) {
  // An old Mozilla file: the continuation of SUMMARY comes after empty lines.
  const std::string text = calendarOf("BEGIN:VEVENT\r\nUID:m\r\nDTSTART;VALUE=DATE:20260310\r\nSUMMARY:Board\r\n\r\n\r\n"
                                      " meeting\r\nEND:VEVENT\r\n");
  expectEntries(readText(text).entries, {{2026, 3, 10, 'T', "Boardmeeting"}});
  const std::string lf = calendarOf("BEGIN:VEVENT\nUID:m\nDTSTART;VALUE=DATE:20260310\nSUMMARY:Board\n\n  meeting\nEND:VEVENT\n");
  expectEntries(readText(lf).entries, {{2026, 3, 10, 'T', "Board meeting"}});
}

TEST_F(IcalImport, ATimedEventWithoutSummaryIsItsTimeAlone) {
  const EventReading reading =
      readText(calendarOf("BEGIN:VEVENT\r\nUID:n\r\nDTSTART:20260310T230000\r\nEND:VEVENT\r\n"));
  ASSERT_EQ(reading.entries.size(), 1u);
  EXPECT_EQ(reading.entries[0].text, "23:00");
  EXPECT_EQ(reading.entries[0].minuteOfDay, 23 * 60);
}

TEST_F(IcalImport, ATimeTheClocksSkipIsReadWithTheOffsetBeforeTheGap) {
  struct Case {
    const char* zone;
    const char* start;
    Wanted wanted;
  };
  const Case cases[] = {
      {"Europe/Berlin", ";TZID=Europe/Berlin:20270328T023000", {2027, 3, 28, 'T', "03:30 Gap"}},
      {"America/New_York", ";TZID=America/New_York:20270314T023000", {2027, 3, 14, 'T', "03:30 Gap"}},
      // Outside the gap nothing moves.
      {"Europe/Berlin", ";TZID=Europe/Berlin:20270328T013000", {2027, 3, 28, 'T', "01:30 Gap"}},
      {"Europe/Berlin", ";TZID=Europe/Berlin:20271031T023000", {2027, 10, 31, 'T', "02:30 Gap"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + c.start);
    const testing::LocalZone local(c.zone);
    expectEntries(readText(calendarOf(eventOf("Gap", c.start))).entries, {c.wanted});
  }
}

TEST_F(IcalImport, AfterTheLastTransitionOfAZoneThatStopsTheSystemsRulesOfItsNameHold) {
  // Berlin's rules written out only up to 2020, as some feeds do.
  const std::string zone =
      "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
      "BEGIN:DAYLIGHT\r\nDTSTART:20190331T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU;UNTIL=20200329T010000Z\r\nEND:DAYLIGHT\r\n"
      "BEGIN:STANDARD\r\nDTSTART:20191027T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
      "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU;COUNT=2\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
  const EventReading reading = readText(calendarOf(zone + eventOf("Summer", ";TZID=Europe/Berlin:20260710T100000") +
                                                   eventOf("Winter", ";TZID=Europe/Berlin:20261210T100000")));
  expectEntries(reading.entries, {{2026, 7, 10, 'T', "10:00 Summer"}, {2026, 12, 10, 'T', "10:00 Winter"}});
}

TEST_F(IcalImport, AZoneWhoseRulesStepByTheSecondIsReadByTheSystemsZoneOfItsName) {
  // No zone changes its clocks every second of 30 February: libical would step through it.
  const std::string zone =
      "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
      "BEGIN:DAYLIGHT\r\nDTSTART:20190331T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
      "RRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
  const EventReading reading = readText(calendarOf(zone + eventOf("Summer", ";TZID=Europe/Berlin:20260710T100000")));
  expectEntries(reading.entries, {{2026, 7, 10, 'T', "10:00 Summer"}});
}

TEST_F(IcalImport, AZoneWhoseRulesNameNoDayIsReadByTheSystemsZoneOfItsName) {
  // Each rule never names a day, so libical would search for one from the zone's first year
  // on (found by fuzzing: fuzz/regressions/ical_import/zone-rule-on-the-31st-sunday). Its
  // offset of +05:00 would put 10:00 in Berlin at 07:00.
  for (const char* rule : {"FREQ=YEARLY;BYDAY=31SU;BYMONTH=10", "FREQ=MONTHLY;BYDAY=6SU", "FREQ=YEARLY;BYDAY=60MO",
                           "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", "FREQ=YEARLY;BYMONTH=4,6;BYMONTHDAY=-31"}) {
    SCOPED_TRACE(rule);
    const std::string zone = std::string("BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
                                         "BEGIN:STANDARD\r\nDTSTART:16011028T020000\r\nTZOFFSETFROM:+0500\r\n"
                                         "TZOFFSETTO:+0500\r\nRRULE:") +
                             rule + "\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
    const EventReading reading = readText(calendarOf(zone + eventOf("Summer", ";TZID=Europe/Berlin:20260710T100000")));
    expectEntries(reading.entries, {{2026, 7, 10, 'T', "10:00 Summer"}});
  }
}

}  // namespace
}  // namespace tembrola::exchange
