// Cutting a prepared iCalendar text into its calendar and its events: what each event keeps
// for the parser, and the texts left whole because the parser could read them otherwise.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/ical_parts.h"

namespace tembrola::exchange {
namespace {

// Each line is joined with CRLF, including after the last one, which is how the expected calendar
// and event texts end.
std::string lines(const std::vector<std::string>& each) {
  std::string text;
  for (const std::string& line : each) text += line + "\r\n";
  return text;
}

// This time zone block belongs to the calendar part, so it must appear there unchanged and in
// place.
const std::string kZone = lines({"BEGIN:VTIMEZONE", "TZID:Europe/Berlin", "BEGIN:STANDARD", "DTSTART:19701025T030000",
                                 "TZOFFSETFROM:+0200", "TZOFFSETTO:+0100", "END:STANDARD", "END:VTIMEZONE"});

TEST(IcalParts, EventsKeepTheLinesReadAndTheCalendarKeepsTheRest) {
  const std::string single = lines({"BEGIN:VEVENT", "UID:a", "DTSTAMP:20260101T000000Z", "DTSTART;TZID=Europe/Berlin:20270105T093000",
                                    "DESCRIPTION:long words", "summary:Dentist", "BEGIN:VALARM", "ACTION:DISPLAY",
                                    "TRIGGER:-PT15M", "END:VALARM", "X-TEMBROLA-STATUS:P", "X-OTHER:1", "END:VEVENT"});
  // UID comes after DTSTART here, and the expected series lines show it moved to just after BEGIN.
  const std::string series = lines({"BEGIN:VEVENT", "DTSTART:20270105", "UID:b", "RRULE:FREQ=WEEKLY", "EXDATE:20270112",
                                    "STATUS:CONFIRMED", "END:VEVENT"});
  // RECURRENCE-ID makes this a changed instance of series b: it keeps UID and RECURRENCE-ID, while
  // LOCATION is dropped.
  const std::string instance = lines({"BEGIN:VEVENT", "UID:b", "RECURRENCE-ID:20270119", "DTSTART:20270120",
                                      "DTEND:20270121", "LOCATION:there", "END:VEVENT"});
  const std::string head = lines({"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:x"});
  const std::string text = head + kZone + single + series + "BEGIN:VTODO\r\nSUMMARY:Todo\r\nEND:VTODO\r\n" + instance +
                           "END:VCALENDAR\r\n";

  const auto parts = calendarParts(text);
  ASSERT_TRUE(parts);
  // The calendar part is the text with every VEVENT cut out; the VTODO stays where it stood,
  // between the zone and END:VCALENDAR.
  EXPECT_EQ(parts->calendar, head + kZone + "BEGIN:VTODO\r\nSUMMARY:Todo\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
  // Three events come out, and the VTODO is not among them. In the first, DTSTAMP, DESCRIPTION and
  // X-OTHER are dropped, while summary keeps its lower-case name as written.
  ASSERT_EQ(parts->events.size(), 3u);
  // A single event needs no UID; an alarm keeps only its BEGIN and END.
  EXPECT_EQ(parts->events[0].lines, lines({"BEGIN:VEVENT", "DTSTART;TZID=Europe/Berlin:20270105T093000", "summary:Dentist",
                                           "BEGIN:VALARM", "END:VALARM", "X-TEMBROLA-STATUS:P", "END:VEVENT"}));
  EXPECT_FALSE(parts->events[0].instanceOfSeries);
  // A series and a changed instance keep their UID, first.
  EXPECT_EQ(parts->events[1].lines, lines({"BEGIN:VEVENT", "UID:b", "DTSTART:20270105", "RRULE:FREQ=WEEKLY",
                                           "EXDATE:20270112", "STATUS:CONFIRMED", "END:VEVENT"}));
  EXPECT_FALSE(parts->events[1].instanceOfSeries);
  EXPECT_EQ(parts->events[2].lines,
            lines({"BEGIN:VEVENT", "UID:b", "RECURRENCE-ID:20270119", "DTSTART:20270120", "DTEND:20270121", "END:VEVENT"}));
  EXPECT_TRUE(parts->events[2].instanceOfSeries);
}

TEST(IcalParts, ANameTheParserMightReadOtherwiseIsKept) {
  // A quoted name holding a semicolon, and a name with a backslash before a semicolon: both lines
  // come through byte for byte, unlike X-OTHER in the test above, which is dropped.
  const std::string text = lines({"BEGIN:VCALENDAR", "BEGIN:VEVENT", "DTSTART:20270105", "X\"a;b\":c", "X\\;Y:z",
                                  "END:VEVENT", "END:VCALENDAR"});
  const auto parts = calendarParts(text);
  ASSERT_TRUE(parts);
  ASSERT_EQ(parts->events.size(), 1u);
  EXPECT_EQ(parts->events[0].lines, lines({"BEGIN:VEVENT", "DTSTART:20270105", "X\"a;b\":c", "X\\;Y:z", "END:VEVENT"}));
}

TEST(IcalParts, TextsTheParserCouldNestOtherwiseAreLeftWhole) {
  const std::string event = lines({"BEGIN:VEVENT", "DTSTART:20270105", "END:VEVENT"});
  const std::string begin = "BEGIN:VCALENDAR\r\n", end = "END:VCALENDAR\r\n";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"an END that closes another component", begin + lines({"BEGIN:VEVENT", "BEGIN:VALARM", "END:VEVENT", "END:VALARM"}) + end},
      {"a name the parser reads by its beginning", begin + lines({"BEGIN:VEVENTS", "END:VEVENTS"}) + end},
      {"a BEGIN line with a blank after the name", begin + "BEGIN:VEVENT \r\nEND:VEVENT\r\n" + end},
      {"a BEGIN line with a parameter", begin + "BEGIN;X=1:VEVENT\r\nEND:VEVENT\r\n" + end},
      {"a component never closed", begin + event},
      {"two calendars", begin + event + end + begin + event + end},
      {"an event after the end of the calendar", begin + event + end + event},
      {"an event outside any calendar", event},
  };
  // Each case gives an empty result rather than parts. The cases cover nesting, a name that only
  // begins like VEVENT, a BEGIN line that is not exactly BEGIN:VEVENT, an unclosed component, and
  // events outside a single calendar.
  for (const auto& c : cases) EXPECT_FALSE(calendarParts(c.text)) << c.what;
}

}  // namespace
}  // namespace tembrola::exchange
