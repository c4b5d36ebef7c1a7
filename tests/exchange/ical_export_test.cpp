// Export read back by the tests' own iCalendar reader (not libical): line form, escaping,
// the properties of the calendar and of each event, and UIDs that stay put.
#include <gtest/gtest.h>

#include <set>

#include "exchange/ical_export.h"
#include "support/calendar_builder.h"
#include "support/ical_lines.h"

namespace tembrola::exchange {
namespace {

using testing::PlannedEntry;

constexpr std::time_t kStamp = 1767225600;  // 2026-01-01 00:00:00 UTC

CalendarToExport sample() {
  shell::EntryRecord marker = testing::makeEntry({2026, 1, 1, '*', "----- 2026 -----"});
  std::vector<shell::EntryRecord> entries = testing::makeEntries({
      {2025, 12, 24, 'P', "Christmas Eve"},
      {2025, 12, 30, 'T', "Lunch; with Bob, Ann \\ Eve"},
  });
  entries.push_back(marker);
  for (const auto& entry : testing::makeEntries({{2026, 1, 7, 'W', "\x9A" "berpr\x81" "fung der Jahresabschl\x81sse"},
                                                 {2026, 2, 2, 'D', "Dentist"},
                                                 {2026, 2, 2, 'D', "Dentist"}}))
    entries.push_back(entry);
  return {'3', shell::App::padded("Caf\x82, Work; Home", shell::kTitleWidth), entries};
}

TEST(IcalExport, LinesEndInCrlfAndFoldWithinSeventyFiveOctetsWithoutSplittingCharacters) {
  const std::string text = writeICalendar(sample(), kStamp);
  const testing::FoldingReport report = testing::checkFolding(text);
  EXPECT_TRUE(report.crlfOnly);
  EXPECT_LE(report.longestLine, 75u);
  EXPECT_FALSE(report.splitsCharacter);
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
    bool yearly;
  };
  const std::vector<Wanted> wanted{{"20251224", "P", "Christmas Eve", true},
                                   {"20251230", "T", "Lunch; with Bob, Ann \\ Eve", false},
                                   {"20260107", "W", "Überprüfung der Jahresabschlüsse", false},
                                   {"20260202", "D", "Dentist", false},
                                   {"20260202", "D", "Dentist", false}};  // the year marker is left out
  ASSERT_EQ(calendar.children.size(), wanted.size());
  std::set<std::string> uids;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    SCOPED_TRACE(i);
    const testing::IcalComponent& event = calendar.children[i];
    EXPECT_EQ(event.kind, "VEVENT");
    ASSERT_NE(event.line("DTSTART"), nullptr);
    EXPECT_EQ(event.line("DTSTART")->value, wanted[i].date);
    EXPECT_EQ(event.line("DTSTART")->parameters.at("VALUE"), "DATE");
    ASSERT_NE(event.line("SUMMARY"), nullptr);
    EXPECT_EQ(testing::unescapeText(event.line("SUMMARY")->value), wanted[i].summary);
    ASSERT_NE(event.line("X-TEMBROLA-STATUS"), nullptr);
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
  EXPECT_EQ(uids.size(), wanted.size());  // two equal entries still get two UIDs
}

std::vector<std::string> uidsOf(const CalendarToExport& calendar, std::time_t stamp) {
  std::vector<std::string> uids;
  for (const auto& event : testing::readComponents(writeICalendar(calendar, stamp)).children)
    uids.push_back(event.line("UID")->value);
  return uids;
}

TEST(IcalExport, UidsStayTheSameFromOneExportToTheNext) {
  CalendarToExport calendar = sample();
  const std::vector<std::string> first = uidsOf(calendar, kStamp);
  EXPECT_EQ(uidsOf(calendar, kStamp + 86400), first);

  // Clean moves a permanent entry on a year: still the same event.
  calendar.entries[0] = testing::makeEntry({2026, 12, 24, 'P', "Christmas Eve"});
  EXPECT_EQ(uidsOf(calendar, kStamp)[0], first[0]);
  // A new status keeps the UID; a new text gives another.
  calendar.entries[1] = testing::makeEntry({2025, 12, 30, 'W', "Lunch; with Bob, Ann \\ Eve"});
  EXPECT_EQ(uidsOf(calendar, kStamp)[1], first[1]);
  calendar.entries[1] = testing::makeEntry({2025, 12, 30, 'T', "Lunch with Bob"});
  EXPECT_NE(uidsOf(calendar, kStamp)[1], first[1]);
}

}  // namespace
}  // namespace tembrola::exchange
