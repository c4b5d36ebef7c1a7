// Changing an event a server holds: only DTSTART/DTEND, SUMMARY, EXDATE and the change's
// DTSTAMP and SEQUENCE move; everything else another program put in the object stays.
// Read back with the tests' own iCalendar reader.
#include <gtest/gtest.h>

#include "exchange/event_revision.h"
#include "support/ical_lines.h"
#include "support/local_zone.h"

namespace tembrola::exchange {
namespace {

constexpr std::time_t kStamp = 1765670400;  // 2025-12-14 00:00:00 UTC

// An event from a phone: description, place, alarm, attendee, a property of its own and a
// task beside it in the same object.
constexpr const char* kPhoneEvent =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\n"
    "BEGIN:STANDARD\r\nDTSTART:19701101T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\n"
    "TZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:19700308T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
    "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n"
    "BEGIN:VEVENT\r\nUID:phone-1\r\nDTSTAMP:20261101T100000Z\r\nSEQUENCE:4\r\n"
    "DTSTART;TZID=America/New_York:20261220T090000\r\nDTEND;TZID=America/New_York:20261220T103000\r\n"
    "SUMMARY:Dentist\r\nDESCRIPTION:Bring the X-rays\\, please\r\nLOCATION:12 Main St\r\n"
    "ATTENDEE;CN=Dr Roe:mailto:roe@example.org\r\nX-PHONE-COLOUR:teal\r\n"
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Reminder\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VTODO\r\nUID:phone-todo\r\nSUMMARY:Floss\r\nEND:VTODO\r\n"
    "END:VCALENDAR\r\n";

// Builds an ImportedEntry for one day; the -1 and the empty last member are the same in every call
// here.
ImportedEntry entry(int year, int month, int day, std::string text, char status = 'T') {
  return {year, month, day, status, std::move(text), -1, {}};
}

// Revises with the fixed stamp and reads the result back; a ReadError is recorded as a failure and
// an empty text is read in its place, so the later checks find no components.
testing::IcalComponent revised(std::string_view ics, const ObjectRevision& revision) {
  auto result = reviseEventObject(ics, revision, kStamp);
  if (const auto* error = std::get_if<ReadError>(&result)) ADD_FAILURE() << error->message;
  const auto* text = std::get_if<std::string>(&result);
  return testing::readComponents(text != nullptr ? *text : std::string());
}

// Returns the first child of that kind, or nullptr when there is none.
const testing::IcalComponent* child(const testing::IcalComponent& parent, std::string_view kind) {
  for (const auto& c : parent.children)
    if (c.kind == kind) return &c;
  return nullptr;
}

// Every line of the event but those a change may touch, in order.
std::vector<std::string> untouchedLines(const testing::IcalComponent& event) {
  std::vector<std::string> lines;
  // Only the event's own lines are collected; the VALARM lines sit in its children and are checked
  // on their own.
  for (const auto& line : event.lines) {
    if (line.name == "DTSTART" || line.name == "DTEND" || line.name == "SUMMARY" || line.name == "DTSTAMP" ||
        line.name == "SEQUENCE" || line.name == "EXDATE")
      continue;
    // Parameters are dropped, so ATTENDEE;CN=... is compared as ATTENDEE:mailto:..., and the TZID
    // on the times is never looked at here.
    lines.push_back(line.name + ":" + line.value);
  }
  // Sorting lets the comparison ignore where the revision writes the kept lines.
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(EventRevision, ANewTextChangesTheSummaryAndNothingElseTheEventHolds) {
  // Same date and same leading time, so only the text after the time changes, and that text
  // becomes the SUMMARY.
  const auto calendar = revised(kPhoneEvent, {{}, EntryChange{entry(2026, 12, 20, "15:00 Dentist"),
                                                                 entry(2026, 12, 20, "15:00 Dentist Dr Roe")}});
  const auto* event = child(calendar, "VEVENT");
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->line("SUMMARY")->value, "Dentist Dr Roe");
  EXPECT_EQ(event->line("DTSTART")->value, "20261220T090000");
  EXPECT_EQ(event->line("DTSTART")->parameters.at("TZID"), "America/New_York");
  EXPECT_EQ(event->line("DTEND")->value, "20261220T103000");
  // SEQUENCE goes up by one from the phone's 4, and DTSTAMP is kStamp written in UTC.
  EXPECT_EQ(event->line("SEQUENCE")->value, "5");
  EXPECT_EQ(event->line("DTSTAMP")->value, "20251214T000000Z");
  // Description, location, attendee, UID and the phone's own property all come through unchanged.
  EXPECT_EQ(untouchedLines(*event), untouchedLines(*child(testing::readComponents(kPhoneEvent), "VEVENT")));
  ASSERT_NE(child(*event, "VALARM"), nullptr);
  EXPECT_EQ(child(*event, "VALARM")->line("TRIGGER")->value, "-PT15M");
  // The task beside the event survives as well.
  ASSERT_NE(child(calendar, "VTODO"), nullptr);
  EXPECT_EQ(child(calendar, "VTODO")->line("SUMMARY")->value, "Floss");
}

TEST(EventRevision, AnotherDayAtTheSameTimeMovesTheEventInItsOwnZoneAndKeepsItsLength) {
  // The entry keeps 15:00, so the event keeps its own New York wall time and only its date moves
  // three days; the 90 minutes from 09:00 to 10:30 stay.
  const auto calendar = revised(kPhoneEvent, {{}, EntryChange{entry(2026, 12, 20, "15:00 Dentist"),
                                                                 entry(2026, 12, 23, "15:00 Dentist")}});
  const auto* event = child(calendar, "VEVENT");
  EXPECT_EQ(event->line("DTSTART")->value, "20261223T090000");
  EXPECT_EQ(event->line("DTSTART")->parameters.at("TZID"), "America/New_York");
  EXPECT_EQ(event->line("DTEND")->value, "20261223T103000");
  EXPECT_EQ(event->line("SUMMARY")->value, "Dentist");
  EXPECT_EQ(untouchedLines(*event), untouchedLines(*child(testing::readComponents(kPhoneEvent), "VEVENT")));
}

TEST(EventRevision, AnEventInUtcMovesToAnotherDayInUtc) {
  constexpr const char* kUtcEvent =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\n"
      "BEGIN:VEVENT\r\nUID:call\r\nDTSTAMP:20261101T100000Z\r\n"
      "DTSTART:20261220T103000Z\r\nDTEND:20261220T113000Z\r\nSUMMARY:Call Bob\r\nEND:VEVENT\r\n"
      "END:VCALENDAR\r\n";
  // The machine's zone is set to UTC so the entry's 10:30 is the event's 10:30Z.
  const testing::LocalZone utc("UTC");
  const auto calendar = revised(kUtcEvent, {{}, EntryChange{entry(2026, 12, 20, "10:30 Call Bob"),
                                                               entry(2026, 12, 27, "10:30 Call Bob")}});
  const auto* event = child(calendar, "VEVENT");
  ASSERT_NE(event, nullptr);
  // A week later, the times are still in UTC form with no TZID.
  EXPECT_EQ(event->line("DTSTART")->value, "20261227T103000Z");
  EXPECT_EQ(event->line("DTEND")->value, "20261227T113000Z");
  EXPECT_EQ(event->line("DTSTART")->parameters.count("TZID"), 0u);
}

// A time read under a UTC zone name (TZID=Etc/UTC, as a UTC machine wrote it) moves as a
// UTC time, which carries no TZID (RFC 5545 3.3.5): never "TZID=Etc/UTC:...Z".
TEST(EventRevision, AnEventInAUtcZoneMovesWithoutATzidOnItsUtcTime) {
  constexpr const char* kEtcUtcEvent =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\n"
      "BEGIN:VEVENT\r\nUID:choir\r\nDTSTAMP:20261101T100000Z\r\n"
      "DTSTART;TZID=Etc/UTC:20261223T180000\r\nDTEND;TZID=Etc/UTC:20261223T190000\r\nSUMMARY:Choir\r\n"
      "END:VEVENT\r\nEND:VCALENDAR\r\n";
  // The Etc/UTC zone name is used here too, so the entry's 18:00 matches the event's time.
  const testing::LocalZone utc("Etc/UTC");
  const auto calendar = revised(kEtcUtcEvent, {{}, EntryChange{entry(2026, 12, 23, "18:00 Choir"),
                                                                  entry(2026, 12, 30, "18:00 Choir")}});
  const auto* event = child(calendar, "VEVENT");
  ASSERT_NE(event, nullptr);
  for (const char* name : {"DTSTART", "DTEND"}) {
    SCOPED_TRACE(name);
    const testing::ContentLine* line = event->line(name);
    ASSERT_NE(line, nullptr);
    // Either form passes, a Z time without a TZID or a TZID time without a Z, but never both on
    // one line.
    EXPECT_TRUE(line->value.back() != 'Z' || line->parameters.count("TZID") == 0) << line->value;
    // The first 15 characters leave out any Z: both times move a week and keep their hour.
    EXPECT_EQ(line->value.substr(0, 15), name == std::string("DTSTART") ? "20261230T180000" : "20261230T190000");
  }
  // The event had no SEQUENCE, so its first change gives 1.
  EXPECT_EQ(event->line("SEQUENCE")->value, "1");
}

TEST(EventRevision, ANewTimeOfDayIsTheLocalZonesAndTheLengthStays) {
  // With the machine in Berlin, the entry's changed time is read as Berlin time.
  const testing::LocalZone berlin("Europe/Berlin");
  const auto calendar = revised(kPhoneEvent, {{}, EntryChange{entry(2026, 12, 20, "15:00 Dentist"),
                                                                 entry(2026, 12, 21, "16:15 Dentist")}});
  const auto* event = child(calendar, "VEVENT");
  // 16:15 on the 21st is written in the local zone, not in the event's New York zone.
  EXPECT_EQ(event->line("DTSTART")->value, "20261221T161500");
  EXPECT_EQ(event->line("DTSTART")->parameters.at("TZID"), "Europe/Berlin");
  // The 90-minute length stays: 16:15 plus 90 minutes is 17:45.
  EXPECT_EQ(event->line("DTEND")->value, "20261221T174500");
  int berlinZones = 0;
  for (const auto& c : calendar.children)
    if (c.kind == "VTIMEZONE" && c.line("TZID")->value == "Europe/Berlin") ++berlinZones;
  // The object had only a New York zone, so the Berlin one must have been added, and only once.
  EXPECT_EQ(berlinZones, 1);
}

// DTEND of a date is exclusive: the trip covers 28, 29 and 30 December.
constexpr const char* kAllDay =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Web//EN\r\n"
    "BEGIN:VEVENT\r\nUID:trip\r\nDTSTAMP:20261101T100000Z\r\n"
    "DTSTART;VALUE=DATE:20261228\r\nDTEND;VALUE=DATE:20261231\r\nSUMMARY:Ski trip\r\n"
    "DESCRIPTION:Chalet 4\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

TEST(EventRevision, AnAllDayEventMovesWithAllItsDaysAndGetsATimeWhenTheEntryDoes) {
  const testing::LocalZone berlin("Europe/Berlin");
  auto calendar = revised(kAllDay, {{}, EntryChange{entry(2026, 12, 28, "Ski trip"), entry(2027, 1, 2, "Ski trip")}});
  const auto* event = child(calendar, "VEVENT");
  // Moved to 2 January, the three days now end before 5 January, across the change of year.
  EXPECT_EQ(event->line("DTSTART")->value, "20270102");
  EXPECT_EQ(event->line("DTEND")->value, "20270105");
  EXPECT_EQ(event->line("SEQUENCE")->value, "1");
  EXPECT_EQ(event->line("DESCRIPTION")->value, "Chalet 4");

  // The same event is revised again from its original text, this time with the entry gaining a
  // time.
  calendar = revised(kAllDay, {{}, EntryChange{entry(2026, 12, 28, "Ski trip"), entry(2026, 12, 28, "23:30 Ski trip")}});
  event = child(calendar, "VEVENT");
  EXPECT_EQ(event->line("DTSTART")->value, "20261228T233000");
  // 23:30 plus an hour would be 00:30 on the 29th, so the end stops at 00:00.
  EXPECT_EQ(event->line("DTEND")->value, "20261229T000000");  // an hour, to midnight at most
}

constexpr const char* kYearly =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Web//EN\r\n"
    "BEGIN:VEVENT\r\nUID:anna\r\nDTSTAMP:20261101T100000Z\r\n"
    "DTSTART;VALUE=DATE:19900305\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Anna\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

TEST(EventRevision, AYearlyEventKeepsItsFirstYearWhenItsDayMoves) {
  // The entry is the 2027 occurrence on 5 March; moving it a day moves the series' day and keeps
  // 1990 as the first year.
  const auto calendar = revised(kYearly, {{}, EntryChange{entry(2027, 3, 5, "Anna", 'P'), entry(2027, 3, 6, "Anna", 'P')}});
  const auto* event = child(calendar, "VEVENT");
  EXPECT_EQ(event->line("DTSTART")->value, "19900306");
  EXPECT_EQ(event->line("RRULE")->value, "FREQ=YEARLY");
}

// A weekly series, plus an override that moves the 21 December occurrence to 10:00.
constexpr const char* kWeekly =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Web//EN\r\n"
    "BEGIN:VEVENT\r\nUID:standup\r\nDTSTAMP:20261101T100000Z\r\n"
    "DTSTART;TZID=Europe/Berlin:20261207T090000\r\nDTEND;TZID=Europe/Berlin:20261207T091500\r\n"
    "RRULE:FREQ=WEEKLY\r\nSUMMARY:Standup\r\nLOCATION:Room 2\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:standup\r\nDTSTAMP:20261101T100000Z\r\nRECURRENCE-ID;TZID=Europe/Berlin:20261221T090000\r\n"
    "DTSTART;TZID=Europe/Berlin:20261221T100000\r\nDTEND;TZID=Europe/Berlin:20261221T101500\r\n"
    "SUMMARY:Standup (late)\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

TEST(EventRevision, AnOccurrenceLeftOutIsAnExdateInTheSeriesZoneAndItsOverrideGoes) {
  // The first member lists occurrences to leave out by their start in the series' wall time, and
  // no entry changes.
  const auto calendar = revised(kWeekly, {{"20261214T090000", "20261221T090000"}, std::nullopt});
  // The series and the override share one UID; with the 21st left out, the override goes too.
  ASSERT_EQ(calendar.children.size(), 1u);  // the moved occurrence of the 21st is gone with it
  const auto& series = calendar.children[0];
  EXPECT_EQ(series.count("EXDATE"), 2);
  for (const auto& line : series.lines) {
    if (line.name != "EXDATE") continue;
    // Each EXDATE carries the series' TZID, Europe/Berlin, so its value names the same wall time
    // as DTSTART.
    EXPECT_EQ(line.parameters.at("TZID"), "Europe/Berlin");
    EXPECT_TRUE(line.value == "20261214T090000" || line.value == "20261221T090000") << line.value;
  }
  EXPECT_EQ(series.line("RRULE")->value, "FREQ=WEEKLY");
  EXPECT_EQ(series.line("DTSTART")->value, "20261207T090000");
  EXPECT_EQ(series.line("LOCATION")->value, "Room 2");
  // The rest of the series stays, and its first change gives SEQUENCE 1.
  EXPECT_EQ(series.line("SEQUENCE")->value, "1");
}

TEST(EventRevision, AnAllDaySeriesLeavesOutADate) {
  const std::string ics =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Web//EN\r\nBEGIN:VEVENT\r\nUID:bins\r\nDTSTAMP:20261101T100000Z\r\n"
      "DTSTART;VALUE=DATE:20261201\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:Bins\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  const auto calendar = revised(ics, {{"20261215"}, std::nullopt});
  const auto* exdate = calendar.children[0].line("EXDATE");
  ASSERT_NE(exdate, nullptr);
  EXPECT_EQ(exdate->value, "20261215");
  // A date-only series gets a date-only EXDATE marked VALUE=DATE.
  EXPECT_EQ(exdate->parameters.at("VALUE"), "DATE");
}

TEST(EventRevision, AnAllDayEventOverSeveralDaysIsMadeShorter) {
  constexpr const char* kTrip =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\nBEGIN:VEVENT\r\nUID:trip\r\n"
      "DTSTAMP:20261101T100000Z\r\nDTSTART;VALUE=DATE:20261220\r\nDTEND;VALUE=DATE:20261223\r\n"
      "SUMMARY:Trip\r\nDESCRIPTION:Rome\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  // The day span keeps 21 and 22 December, both days included.
  ObjectRevision revision{{}, std::nullopt, DaySpan{{2026, 12, 21}, {2026, 12, 22}}};
  const auto calendar = revised(kTrip, revision);
  const auto* event = child(calendar, "VEVENT");
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(event->line("DTSTART")->value, "20261221");
  // DTEND is exclusive again, so a span ending on the 22nd writes the 23rd, while the start moves
  // from the 20th to the 21st.
  EXPECT_EQ(event->line("DTEND")->value, "20261223");
  EXPECT_EQ(event->line("DESCRIPTION")->value, "Rome");
  EXPECT_EQ(event->line("SEQUENCE")->value, "1");
  // A timed event is not changed this way.
  EXPECT_TRUE(std::holds_alternative<ReadError>(reviseEventObject(kPhoneEvent, revision, kStamp)));
}

TEST(EventRevision, WhatIsNotAnEventObjectIsRefused) {
  // An empty text, plain text and a calendar with no VEVENT are all refused with a ReadError.
  for (const char* text : {"", "not a calendar", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"}) {
    const auto result =
        reviseEventObject(text, {{}, EntryChange{entry(2026, 12, 20, "A"), entry(2026, 12, 20, "B")}}, kStamp);
    EXPECT_TRUE(std::holds_alternative<ReadError>(result)) << text;
  }
}

}  // namespace
}  // namespace tembrola::exchange
