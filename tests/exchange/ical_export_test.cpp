// Export read back by the tests' own iCalendar reader (not libical): line form, escaping,
// the properties of the calendar and of each event, and UIDs that stay put.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include "exchange/ical_export.h"
#include "exchange/ical_import.h"
#include "support/calendar_builder.h"
#include "support/ical_lines.h"
#include "support/local_zone.h"

namespace tembrola::exchange {
namespace {

using testing::PlannedEntry;

// Each export takes this value as its DTSTAMP, which is why the events are expected to carry
// "20260101T000000Z" and why a later stamp is used to show UIDs do not depend on it.
constexpr std::time_t kStamp = 1767225600;  // 2026-01-01 00:00:00 UTC

// Builds entries whose order the tests depend on. They are a permanent 'P' entry, a text full of
// characters iCalendar must escape, a year marker, non-ASCII bytes, and two identical entries.
CalendarToExport sample() {
  shell::EntryRecord marker = testing::makeEntry({2026, 1, 1, '*', "----- 2026 -----"});
  std::vector<shell::EntryRecord> entries = testing::makeEntries({
      {2025, 12, 24, 'P', "Christmas Eve"},
      {2025, 12, 30, 'T', "Lunch; with Bob, Ann \\ Eve"},
  });
  // The marker is pushed after the first two entries so that calendar.entries[0] and [1] stay the
  // Christmas Eve and Lunch entries that UidsStayTheSameFromOneExportToTheNext replaces.
  entries.push_back(marker);
  for (const auto& entry : testing::makeEntries({{2026, 1, 7, 'W', "\x9A" "berpr\x81" "fung der Jahresabschl\x81sse"},
                                                 {2026, 2, 2, 'D', "Dentist"},
                                                 {2026, 2, 2, 'D', "Dentist"}}))
    entries.push_back(entry);
  // The title is padded to kTitleWidth, yet the expected X-WR-CALNAME is the bare title, so
  // whatever padded adds must not reach the export.
  return {'3', shell::App::padded("Caf\x82, Work; Home", shell::kTitleWidth), entries};
}

// checkFolding measures each physical line in octets, not characters, so a continuation that cut a
// multi-byte UTF-8 sequence in two would set splitsCharacter.
TEST(IcalExport, LinesEndInCrlfAndFoldWithinSeventyFiveOctetsWithoutSplittingCharacters) {
  const std::string text = writeICalendar(sample(), kStamp);
  const testing::FoldingReport report = testing::checkFolding(text);
  EXPECT_TRUE(report.crlfOnly);
  EXPECT_LE(report.longestLine, 75u);
  EXPECT_FALSE(report.splitsCharacter);
  // The last line must be terminated as well, not only the lines between.
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

TEST(IcalExport, CalendarAndEventsCarryWhatOtherCalendarsRead) {
  const testing::IcalComponent calendar = testing::readComponents(writeICalendar(sample(), kStamp));
  ASSERT_EQ(calendar.kind, "VCALENDAR");
  ASSERT_NE(calendar.line("VERSION"), nullptr);
  EXPECT_EQ(calendar.line("VERSION")->value, "2.0");
  ASSERT_NE(calendar.line("PRODID"), nullptr);
  ASSERT_NE(calendar.line("X-WR-CALNAME"), nullptr);
  EXPECT_EQ(testing::unescapeText(calendar.line("X-WR-CALNAME")->value), "Café, Work; Home");

  struct Wanted {
    std::string date, status, summary;
    // Marks the permanent entry, the only one expected to carry an RRULE.
    bool yearly;
  };
  const std::vector<Wanted> wanted{{"20251224", "P", "Christmas Eve", true},
                                   {"20251230", "T", "Lunch; with Bob, Ann \\ Eve", false},
                                   {"20260107", "W", "Überprüfung der Jahresabschlüsse", false},
                                   {"20260202", "D", "Dentist", false},
                                   {"20260202", "D", "Dentist", false}};  // the year marker is left out
  // Children follow entry order, so wanted[i] pairs with children[i]. No entry here has a time, so
  // no VTIMEZONE comes before the events and the count is five.
  ASSERT_EQ(calendar.children.size(), wanted.size());
  std::set<std::string> uids;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    SCOPED_TRACE(i);
    const testing::IcalComponent& event = calendar.children[i];
    EXPECT_EQ(event.kind, "VEVENT");
    ASSERT_NE(event.line("DTSTART"), nullptr);
    EXPECT_EQ(event.line("DTSTART")->value, wanted[i].date);
    // Entries without a leading time become all-day events, with a date and no time.
    EXPECT_EQ(event.line("DTSTART")->parameters.at("VALUE"), "DATE");
    ASSERT_NE(event.line("SUMMARY"), nullptr);
    EXPECT_EQ(testing::unescapeText(event.line("SUMMARY")->value), wanted[i].summary);
    ASSERT_NE(event.line("X-TEMBROLA-STATUS"), nullptr);
    // The status letter has no standard property, so it travels in this extension for the importer
    // to restore.
    EXPECT_EQ(event.line("X-TEMBROLA-STATUS")->value, wanted[i].status);
    ASSERT_NE(event.line("DTSTAMP"), nullptr);
    EXPECT_EQ(event.line("DTSTAMP")->value, "20260101T000000Z");
    EXPECT_EQ(event.count("RRULE"), wanted[i].yearly ? 1 : 0);
    if (wanted[i].yearly) {
      EXPECT_EQ(event.line("RRULE")->value, "FREQ=YEARLY");
    }
    ASSERT_NE(event.line("UID"), nullptr);
    uids.insert(event.line("UID")->value);
  }
  // Two identical Dentist entries must still get distinct UIDs, or the set would hold four.
  EXPECT_EQ(uids.size(), wanted.size());  // two equal entries still get two UIDs
}

// Exports and reads back, collecting each event's UID in event order. Every event is assumed to
// have a UID, since line() is dereferenced without a check.
std::vector<std::string> uidsOf(const CalendarToExport& calendar, std::time_t stamp) {
  std::vector<std::string> uids;
  for (const auto& event : testing::readComponents(writeICalendar(calendar, stamp)).children)
    uids.push_back(event.line("UID")->value);
  return uids;
}

TEST(IcalExport, UidsStayTheSameFromOneExportToTheNext) {
  CalendarToExport calendar = sample();
  const std::vector<std::string> first = uidsOf(calendar, kStamp);
  // A stamp one day later changes DTSTAMP only, so the UID must come from the entry and not from
  // the time of export.
  EXPECT_EQ(uidsOf(calendar, kStamp + 86400), first);

  // Clean moves a permanent entry on a year: still the same event.
  calendar.entries[0] = testing::makeEntry({2026, 12, 24, 'P', "Christmas Eve"});
  EXPECT_EQ(uidsOf(calendar, kStamp)[0], first[0]);
  // A new status keeps the UID; a new text gives another.
  calendar.entries[1] = testing::makeEntry({2025, 12, 30, 'W', "Lunch; with Bob, Ann \\ Eve"});
  // Status is not part of the UID, but text is, as the next two lines show.
  EXPECT_EQ(uidsOf(calendar, kStamp)[1], first[1]);
  calendar.entries[1] = testing::makeEntry({2025, 12, 30, 'T', "Lunch with Bob"});
  EXPECT_NE(uidsOf(calendar, kStamp)[1], first[1]);
}

// Only a valid HH:MM prefix followed by text makes an entry timed. "24:00" is out of range and
// "9:30" lacks a digit, so both stay all-day with their text whole. The permanent entry checks a
// timed yearly event.
CalendarToExport timedSample() {
  return {'1', shell::App::padded("Work", shell::kTitleWidth),
          testing::makeEntries({{2026, 3, 10, 'T', "09:30 Team call"},
                                {2026, 3, 10, 'T', "23:30 Night train"},
                                {2026, 3, 11, 'T', "24:00 Not a time"},
                                {2026, 3, 11, 'T', "9:30 Not one either"},
                                {2026, 7, 4, 'P', "07:00 Breakfast birthday"}})};
}

TEST(IcalExport, TimedEntriesAreTimedEventsInTheLocalZoneWithItsTimezone) {
  if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin")) GTEST_SKIP() << "no time zone data";
  // Held for the whole test, so that the export sees this zone as the local one.
  const testing::LocalZone berlin("Europe/Berlin");
  const testing::IcalComponent calendar = testing::readComponents(writeICalendar(timedSample(), kStamp));
  // One VTIMEZONE plus the five entries.
  ASSERT_EQ(calendar.children.size(), 6u);
  EXPECT_EQ(calendar.children[0].kind, "VTIMEZONE");
  ASSERT_NE(calendar.children[0].line("TZID"), nullptr);
  EXPECT_EQ(calendar.children[0].line("TZID")->value, "Europe/Berlin");

  struct Wanted {
    const char* start;
    const char* end;  // nullptr: an all-day event
    const char* summary;
  };
  // Each timed event lasts an hour. 23:30 ends at 00:00 on the next day rather than at 24:00.
  const std::vector<Wanted> wanted{{"20260310T093000", "20260310T103000", "Team call"},
                                   {"20260310T233000", "20260311T000000", "Night train"},  // to midnight
                                   {"20260311", nullptr, "24:00 Not a time"},
                                   {"20260311", nullptr, "9:30 Not one either"},
                                   {"20260704T070000", "20260704T080000", "Breakfast birthday"}};
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    SCOPED_TRACE(i);
    // The i + 1 skips the VTIMEZONE at index 0.
    const testing::IcalComponent& event = calendar.children[i + 1];
    const testing::ContentLine* start = event.line("DTSTART");
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->value, wanted[i].start);
    EXPECT_EQ(testing::unescapeText(event.line("SUMMARY")->value), wanted[i].summary);
    if (wanted[i].end == nullptr) {
      EXPECT_EQ(start->parameters.at("VALUE"), "DATE");
      EXPECT_EQ(event.count("DTEND"), 0);
      continue;
    }
    EXPECT_EQ(start->parameters.at("TZID"), "Europe/Berlin");
    ASSERT_NE(event.line("DTEND"), nullptr);
    EXPECT_EQ(event.line("DTEND")->value, wanted[i].end);
    EXPECT_EQ(event.line("DTEND")->parameters.at("TZID"), "Europe/Berlin");
  }
  // Index 5 is the Breakfast birthday entry, both timed and yearly.
  EXPECT_EQ(calendar.children[5].line("RRULE")->value, "FREQ=YEARLY");
}

// One timed event carries the zone's rules now, not its history since 1893: about 1 KB.
TEST(IcalExport, ATimedEventCarriesOnlyTheObservancesItsTimesReach) {
  if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin")) GTEST_SKIP() << "no time zone data";
  const testing::LocalZone berlin("Europe/Berlin");
  const std::string ics =
      writeEventObject(testing::makeEntry({2026, 12, 23, 'T', "18:00 Choir"}), "choir@tembrola", kStamp);
  // The event plus a zone of one or two observances fits in 1100 octets, while a full history
  // would not.
  EXPECT_LE(ics.size(), 1100u) << ics;
  const testing::IcalComponent calendar = testing::readComponents(ics);
  ASSERT_EQ(calendar.children.size(), 2u);
  const testing::IcalComponent& zone = calendar.children[0];
  ASSERT_EQ(zone.kind, "VTIMEZONE");
  EXPECT_GE(zone.children.size(), 1u);
  // At most two observances, for example one standard and one daylight.
  EXPECT_LE(zone.children.size(), 2u) << ics;
  for (const testing::IcalComponent& observance : zone.children)
    EXPECT_NE(observance.line("TZOFFSETFROM")->value, "+005328") << "the zone's history since 1893";
  EXPECT_EQ(calendar.children[1].line("DTSTART")->value, "20261223T180000");
  EXPECT_EQ(calendar.children[1].line("DTSTART")->parameters.at("TZID"), "Europe/Berlin");
}

// On a machine whose zone is UTC by any of its names, times are UTC and name no TZID.
TEST(IcalExport, AUtcZoneWritesUtcTimesWithoutTzid) {
  for (const char* tz : {"UTC", "Etc/UTC", "Etc/UCT", "Zulu"}) {
    SCOPED_TRACE(tz);
    const testing::LocalZone utc(tz);
    const std::string ics =
        writeEventObject(testing::makeEntry({2026, 12, 23, 'T', "18:00 Choir"}), "choir@tembrola", kStamp);
    const testing::IcalComponent calendar = testing::readComponents(ics);
    // A UTC zone needs no VTIMEZONE, so the event is the calendar's only child.
    ASSERT_EQ(calendar.children.size(), 1u) << ics;
    const testing::ContentLine* start = calendar.children[0].line("DTSTART");
    ASSERT_NE(start, nullptr);
    // The Z suffix marks the time as UTC, in place of a TZID parameter.
    EXPECT_EQ(start->value, "20261223T180000Z");
    EXPECT_EQ(start->parameters.count("TZID"), 0u);
  }
}

TEST(IcalExport, TimedEntriesComeBackExactlyWhenTheExportIsImported) {
  // The last zone is a POSIX rule string rather than a database name, so the round trip must hold
  // without a named zone too.
  for (const char* tz : {"Europe/Berlin", "America/New_York", "UTC", "CET-1CEST,M3.5.0,M10.5.0/3"}) {
    SCOPED_TRACE(tz);
    const testing::LocalZone zone(tz);
    const CalendarToExport calendar = timedSample();
    // The window starts in 1980, so no sample entry falls outside it. The 500 caps the entries
    // read, which is well above the five here.
    const ReadOptions everything{importWindowFrom({1980, 1, 1}, shell::makeToday("03-05-2026")), 500};
    auto read = readICalendar(writeICalendar(calendar, kStamp), everything);
    ASSERT_TRUE(std::holds_alternative<EventReading>(read));
    const std::vector<ImportedEntry>& entries = std::get<EventReading>(read).entries;
    ASSERT_EQ(entries.size(), calendar.entries.size());
    std::multiset<std::string> back, original;
    for (const ImportedEntry& entry : entries)
      back.insert(testing::makeEntry({entry.year, entry.month, entry.day, entry.status, entry.text}).whole());
    for (const shell::EntryRecord& entry : calendar.entries) original.insert(entry.whole());
    EXPECT_EQ(back, original);
  }
}

// A time alone (a timed event without SUMMARY) and blanks after the time survive the way
// out and back.
TEST(IcalExport, ATimeAloneAndBlanksAfterTheTimeComeBackAsTheyWere) {
  const testing::LocalZone berlin("Europe/Berlin");
  const CalendarToExport calendar{'1', shell::App::padded("Work", shell::kTitleWidth),
                                  testing::makeEntries({{2026, 3, 10, 'T', "23:00"},
                                                        {2026, 3, 11, 'T', "12:00  two blanks"},
                                                        {2026, 3, 12, 'T', "08:15    four"}})};
  const std::string text = writeICalendar(calendar, kStamp);
  const testing::IcalComponent written = testing::readComponents(text);
  int timed = 0;
  for (const testing::IcalComponent& event : written.children) {
    if (event.kind != "VEVENT") continue;
    ASSERT_NE(event.line("DTSTART"), nullptr);
    // With no VALUE=DATE, DTSTART is a date-time, which holds even for the entry that is a time
    // alone.
    EXPECT_EQ(event.line("DTSTART")->parameters.count("VALUE"), 0u);  // a time, not a date
    ++timed;
  }
  EXPECT_EQ(timed, 3);
  const ReadOptions everything{importWindowFrom({1980, 1, 1}, shell::makeToday("03-05-2026")), 500};
  auto read = readICalendar(text, everything);
  ASSERT_TRUE(std::holds_alternative<EventReading>(read));
  std::vector<std::string> back;
  for (const ImportedEntry& entry : std::get<EventReading>(read).entries) back.push_back(entry.text);
  // Text returns unchanged: "23:00" gains no trailing blank, and the runs of blanks after the time
  // keep their length.
  EXPECT_EQ(back, (std::vector<std::string>{"23:00", "12:00  two blanks", "08:15    four"}));
}

}  // namespace
}  // namespace tembrola::exchange
