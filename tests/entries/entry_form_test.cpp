/*
 * Tests the entry form and Clean by queuing keys on the console and running the flow from the
 * entries screen, then reading the calendar table back slot by slot. The fixture binds the real
 * entryForm and clean steps, so 'a', 'p', 'u' and 'c' reach them through the command loop.
 * stored() turns each slot into a Stored value with a full year and trimmed text, and also checks
 * each stored weekday. The cases cover Add, Post Add, Update, the edit journal of a linked
 * calendar, daily, weekly and monthly series with their year markers, the 500-entry limit, Clean's
 * moving of past repeating entries, and the 2076 limit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <tuple>

#include "entries/clean.h"
#include "entries/edit_journal.h"
#include "entries/entry_form.h"
#include "entries_fixture.h"
#include "shell/dates.h"

namespace tembrola::entries {
namespace {

using platform::kEnter;
using platform::kEscape;
using platform::ScanCode;
using testing::PlannedEntry;

// One calendar entry as stored: a full year, the month, the day, the status byte and the event
// text without trailing spaces.
struct Stored {
  int year;
  int month;
  int day;
  char status;
  std::string text;
};

class EntryForm : public testing::EntriesFixture {
 protected:
  // Binds the real form and Clean steps, so the command keys in these tests run them instead of
  // returning to the loop.
  EntryForm() {
    steps.on(shell::Step::kEntryForm, entryForm);
    steps.on(shell::Step::kClean, clean);
  }

  // Types an entry line: date, status, event text, Enter.
  void typeEntry(const std::string& date, const std::string& status, const std::string& text) {
    // Only queues keys. Nothing runs until runFrom, which handles them in order.
    console.type(date);
    console.type(status);
    console.type(text);
    console.press(kEnter);
  }

  // The calendar's entries, slot 1 onwards, as dates, statuses and texts.
  std::vector<Stored> stored() {
    std::vector<Stored> out;
    // Reads slots 1 to entryCount as raw bytes and decodes each one. The year is yearByte + 1980.
    for (int slot = 1; slot <= app->entries.entryCount; ++slot) {
      const std::string bytes = testing::slotBytes(*engine, shell::kCalendarTable, slot);
      shell::EntryRecord record;
      record.setWhole(bytes);
      const shell::DateKeyParts date = shell::splitDateKey(record.key());
      std::string text = record.eventText();
      // If the text is all spaces, find_last_not_of returns npos and npos + 1 wraps to 0, so the
      // text becomes empty.
      text.erase(text.find_last_not_of(' ') + 1);
      out.push_back({date.yearByte + 1980, date.month, date.day, record.status(), text});
      // The weekday byte stored with each entry must match the Gregorian weekday of its date.
      EXPECT_EQ(record.weekday(), shell::gregorianWeekday(date.yearByte + 1980, date.month, date.day))
          << "slot " << slot;
    }
    return out;
  }

  static std::vector<Stored> series(char status, const std::string& text,
                                    std::initializer_list<std::array<int, 3>> dates) {
    std::vector<Stored> out;
    // All entries of a series share one status and text. A date whose year is 0 gets status '*'.
    for (const auto& d : dates) out.push_back({d[0], d[1], d[2], d[0] == 0 ? '*' : status, text});
    return out;
  }
};

// EXPECT_EQ needs this operator to compare vectors of Stored. PrintTo lets gtest show a mismatch
// as year-month-day, status and quoted text.
bool operator==(const Stored& a, const Stored& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.status == b.status && a.text == b.text;
}
void PrintTo(const Stored& s, std::ostream* os) {
  *os << s.year << "-" << s.month << "-" << s.day << " " << s.status << " '" << s.text << "'";
}

// A year marker entry: January 1 of that year, status '*', and the year set between dashes.
Stored marker(int year) { return {year, 1, 1, '*', "----- " + std::to_string(year) + " -----"}; }

// Today is June 15, 1991, so "07/04" is filed under 1991 and sorted into slot 2. The list is then
// shown from the new entry: firstShownSlot is 2 and the arrow is on row 8.
TEST_F(EntryForm, AddStoresTheTypedEntryAndShowsItOnTheFirstRow) {
  withCalendar({{1991, 6, 1, 'T', "Earlier"}, {1991, 8, 1, 'T', "Later"}});
  console.type("a");
  typeEntry("07/04", "p", "Independence Day");
  runFrom(shell::Step::kEntriesFromTop);
  EXPECT_EQ(stored(), (std::vector<Stored>{{1991, 6, 1, 'T', "Earlier"},
                                           {1991, 7, 4, 'P', "Independence Day"},
                                           {1991, 8, 1, 'T', "Later"}}));
  EXPECT_EQ(testing::rowText(screen(), 8, 18, 26), "07/04 Thr");
  EXPECT_EQ(testing::rowText(screen(), 8, 29, 29), "P");
  EXPECT_EQ(arrowRow(), 8);
  EXPECT_EQ(app->entries.firstShownSlot, 2);
}

TEST_F(EntryForm, OpensWithShadeAndStatusTAndReturnsToTheListOnEscape) {
  withCalendar({{1991, 7, 1, 'T', "Only"}});
  console.type("a");
  runFrom(shell::Step::kEntriesFromTop);
  // The form opens on row 8 with a shaded date cell and status T, and clears the list rows below
  // it. The cursor waits in column 18, the start of the date.
  EXPECT_EQ(testing::rowText(screen(), 8, 16, 30), "│       ░░░ │T│");
  EXPECT_EQ(testing::rowText(screen(), 9, 32, 35), "    ");  // the list is cleared
  EXPECT_EQ(screen().cursor().row, 8);
  EXPECT_EQ(screen().cursor().column, 18);

  console.press(kEscape);
  runFrom(shell::Step::kEntryForm);
  EXPECT_EQ(app->entries.entryCount, 1);
  EXPECT_EQ(testing::rowText(screen(), 8, 32, 35), "Only");
}

// April has 30 days, so "04/31" is refused. The result is one bell, the Date Format box on row 10,
// and nothing stored.
TEST_F(EntryForm, ARefusedDateShowsTheDateFormatBox) {
  withCalendar({});
  console.type("a");
  typeEntry("04/31", "t", "Nothing");
  runFrom(shell::Step::kEntriesFromTop);  // stops while the box waits for a key
  EXPECT_EQ(testing::rowText(screen(), 10, 25, 64), "╔════════  Date Format         ════════╗");
  EXPECT_EQ(console.bells(), 1);
  EXPECT_EQ(app->entries.entryCount, 0);
}

// Enter closes the box and editing resumes at the date, with the status and text kept. "04/30"
// falls before June 15, so it is filed under 1992.
TEST_F(EntryForm, AfterARefusedDateEditingResumesAtTheDateWithTheTextKept) {
  withCalendar({});
  console.type("a");
  typeEntry("04/31", "t", "Nothing");
  console.press(kEnter);  // closes "Date Format"
  console.type("04/30");
  console.press(kEnter);
  runFrom(shell::Step::kEntriesFromTop);
  EXPECT_EQ(stored(), (std::vector<Stored>{{1992, 4, 30, 'T', "Nothing"}}));
}

TEST_F(EntryForm, ARefusedStatusShowsItsBoxAndEditingResumesAtTheStatus) {
  withCalendar({});
  console.type("a");
  typeEntry("07/01", "x", "Choir");
  runFrom(shell::Step::kEntriesFromTop);
  EXPECT_EQ(testing::rowText(screen(), 7, 35, 74), "╔════════  Status Indicators   ════════╗");

  // The second half starts again from June 15, 1991. After the box is closed and 'w' is typed, the
  // weekly series stores 13 entries starting on July 1.
  startOn("06-15-1991");
  withCalendar({});
  console.type("a");
  typeEntry("07/01", "x", "Choir");
  console.press(kEnter);  // closes "Status Indicators"
  console.type("w");
  console.press(kEnter);
  runFrom(shell::Step::kEntriesFromTop);
  EXPECT_EQ(app->entries.entryCount, 13);
  EXPECT_EQ(stored().front(), (Stored{1991, 7, 1, 'W', "Choir"}));
}

// With Post Add, 07/01 lies after today and goes under last year, 1990, while 06/30 stays in 1991.
// Neither status W nor T makes a series: there is one entry each.
TEST_F(EntryForm, PostAddFilesUnderThisOrLastYearAndNeverPropagates) {
  withCalendar({});
  console.type("p");
  typeEntry("07/01", "w", "Last summer");
  console.type("p");
  typeEntry("06/30", "t", "This month");
  runFrom(shell::Step::kEntriesFromTop);
  EXPECT_EQ(stored(), (std::vector<Stored>{{1990, 7, 1, 'W', "Last summer"}, {1991, 6, 30, 'T', "This month"}}));
}

// Tab passes over the date to the status. The entry keeps slot 1 and its year 1991, and the mode
// ends as kUpdateInPlace.
TEST_F(EntryForm, UpdateKeepingTheDateKeepsSlotAndYear) {
  withCalendar({{1991, 6, 1, 'T', "Dentist"}, {1991, 7, 8, 'T', "Gym"}});
  console.type("u");
  console.press(platform::kTab);
  console.type("p");  // the status, then on to the event text
  console.press(ScanCode::kCtrlEnd);
  console.type("Dentist at nine");
  console.press(kEnter);
  runFrom(shell::Step::kEntriesFromTop);
  EXPECT_EQ(stored(), (std::vector<Stored>{{1991, 6, 1, 'P', "Dentist at nine"}, {1991, 7, 8, 'T', "Gym"}}));
  EXPECT_EQ(app->entries.entryMode, shell::EntryMode::kUpdateInPlace);
}

// Only the date is retyped. The entry moves after Gym into slot 2, and the list is shown from
// there.
TEST_F(EntryForm, UpdateWithAnotherDateMovesTheEntry) {
  withCalendar({{1991, 6, 1, 'T', "Dentist"}, {1991, 7, 8, 'T', "Gym"}});
  console.type("u");
  console.type("07/09");
  console.press(kEnter);
  runFrom(shell::Step::kEntriesFromTop);
  EXPECT_EQ(stored(), (std::vector<Stored>{{1991, 7, 8, 'T', "Gym"}, {1991, 7, 9, 'T', "Dentist"}}));
  EXPECT_EQ(app->entries.firstShownSlot, 2);
}

// A linked calendar writes down which entry an Update replaced, so that its sync changes the
// event the entry stood for; an unlinked one writes nothing.
TEST_F(EntryForm, UpdateOfALinkedCalendarWritesDownTheEntryItReplaced) {
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "linked" : "not linked");
    // The journal is removed on every pass, and the sync file that links the calendar is written
    // only in the linked pass.
    std::filesystem::remove(file("TEMBROL1.EDT"));
    if (linked) std::ofstream(file("TEMBROL1.SYN")) << "tembrola-sync 1\nend\n";
    withCalendar({{1991, 6, 1, 'T', "Dentist"}, {1991, 7, 8, 'T', "Gym"}});
    console.type("u");
    console.type("07/09");
    console.type("t");  // the status, then on to the event text
    console.press(ScanCode::kCtrlEnd);
    console.type("Dentist at nine");
    console.press(kEnter);
    // Then the new entry changes again: one edit from the first entry to the last.
    console.press(ScanCode::kDown);
    console.type("u");
    console.press(platform::kTab);
    console.type("t");
    console.press(ScanCode::kCtrlEnd);
    console.type("Dentist at ten");
    console.press(kEnter);
    runFrom(shell::Step::kEntriesFromTop);
    // Two Updates of the same entry give one journal edit. Its before half is the original June 1
    // "Dentist", and its after half is the final July 9 text.
    ASSERT_EQ(stored(), (std::vector<Stored>{{1991, 7, 8, 'T', "Gym"}, {1991, 7, 9, 'T', "Dentist at ten"}}));
    const std::vector<EntryEdit> edits = loadEditJournal(file("TEMBROL1.EDT"));
    if (!linked) {
      EXPECT_TRUE(edits.empty());
      // An unlinked calendar does not even create the journal file.
      EXPECT_FALSE(std::filesystem::exists(file("TEMBROL1.EDT")));
      continue;
    }
    ASSERT_EQ(edits.size(), 1u);
    // The event text is padded with spaces, so the eight-character prefix with its trailing space
    // shows the old text ended after "Dentist".
    EXPECT_EQ(edits[0].before.eventText().substr(0, 8), "Dentist ");
    EXPECT_EQ(edits[0].before.monthDay(), "06/01");
    EXPECT_EQ(edits[0].after.eventText().substr(0, 15), "Dentist at ten ");
    EXPECT_EQ(edits[0].after.monthDay(), "07/09");
  }
}

// Delete writes down the entry it took, so that the sync deletes its event whatever its
// date; Clean writes nothing (past entries it takes keep their events).
TEST_F(EntryForm, DeleteOfALinkedCalendarWritesDownTheEntryAndCleanDoesNot) {
  std::ofstream(file("TEMBROL1.SYN")) << "tembrola-sync 1\nend\n";
  std::filesystem::remove(file("TEMBROL1.EDT"));
  withCalendar({{1991, 6, 1, 'T', "Old talk"}, {1991, 6, 8, 'T', "Old lunch"}, {1991, 7, 8, 'T', "Gym"}});
  console.press(ScanCode::kDown);
  console.type("dy");  // the lunch, a past day
  console.press(ScanCode::kDown);
  console.type("cy");  // Clean above the Gym: the talk
  runFrom(shell::Step::kEntriesFromTop);
  // Delete removed the lunch and Clean removed the talk, but only the delete is in the journal,
  // with deleted set.
  ASSERT_EQ(stored(), (std::vector<Stored>{{1991, 7, 8, 'T', "Gym"}}));
  const std::vector<EntryEdit> edits = loadEditJournal(file("TEMBROL1.EDT"));
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_TRUE(edits[0].deleted);
  EXPECT_EQ(edits[0].before.eventText().substr(0, 10), "Old lunch ");
  EXPECT_EQ(edits[0].before.monthDay(), "06/08");
}

// Case fields: date, the day count typed after the entry, and the weekend answer. June 28, 1991 is
// a Friday. With 'n', the count of 5 skips June 29 and 30 without counting them and ends on July
// 4. With 'y', the days run on without a gap.
TEST_F(EntryForm, DailyPropagationSkipsWeekendsWithoutCountingThem) {
  struct Case {
    const char* date;
    const char* count;
    const char* weekend;
    std::vector<Stored> expected;
  };
  const Case cases[] = {
      {"06/28", "05", "n", series('D', "Meeting", {{1991, 6, 28}, {1991, 7, 1}, {1991, 7, 2}, {1991, 7, 3}, {1991, 7, 4}})},
      {"06/28", "05", "y", series('D', "Meeting", {{1991, 6, 28}, {1991, 6, 29}, {1991, 6, 30}, {1991, 7, 1}, {1991, 7, 2}})},
      {"06/29", "02", "n", series('D', "Meeting", {{1991, 6, 29}, {1991, 7, 1}})},  // a Saturday stays
      {"06/28", "  ", "n", series('D', "Meeting", {{1991, 6, 28}})},
      {"06/28", "01", "y", series('D', "Meeting", {{1991, 6, 28}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.date) + " count " + c.count + " weekend " + c.weekend);
    startOn("06-15-1991");
    withCalendar({});
    console.type("a");
    typeEntry(c.date, "d", "Meeting");
    console.type(c.count);
    console.press(kEnter);
    console.type(c.weekend);
    runFrom(shell::Step::kEntriesFromTop);
    EXPECT_EQ(stored(), c.expected);
  }
}

// Four days from December 30, 1991 cross into 1992. The 1992 marker is stored between December 31
// and January 1 and does not count as one of the four.
TEST_F(EntryForm, DailyPropagationIntoANewYearMakesItsMarker) {
  withCalendar({});
  console.type("a");
  typeEntry("12/30", "d", "Holiday");
  console.type("4");
  console.press(kEnter);
  console.type("y");
  runFrom(shell::Step::kEntriesFromTop);
  std::vector<Stored> expected = series('D', "Holiday", {{1991, 12, 30}, {1991, 12, 31}});
  expected.push_back(marker(1992));
  for (const Stored& s : series('D', "Holiday", {{1992, 1, 1}, {1992, 1, 2}})) expected.push_back(s);
  EXPECT_EQ(stored(), expected);
}

TEST_F(EntryForm, WeeklyPropagationCrossesALeapDay) {
  // On June 1, 1995, "02/22" is filed under 1996. The weekly series of 13 entries runs from
  // February 22 through the leap day to May 16, all in 1996.
  startOn("06-01-1995");
  withCalendar({});
  console.type("a");
  typeEntry("02/22", "w", "Choir");
  runFrom(shell::Step::kEntriesFromTop);
  const std::vector<Stored> all = stored();
  ASSERT_EQ(all.size(), 13u);  // the series stays in 1996: no marker
  EXPECT_EQ(all[0], (Stored{1996, 2, 22, 'W', "Choir"}));
  EXPECT_EQ(all[1], (Stored{1996, 2, 29, 'W', "Choir"}));
  EXPECT_EQ(all[2], (Stored{1996, 3, 7, 'W', "Choir"}));
  EXPECT_EQ(all[12], (Stored{1996, 5, 16, 'W', "Choir"}));
}

// January 31 goes under 1992. Every later month gets the 28th, even March onward, and even though
// 1992 has a February 29.
TEST_F(EntryForm, MonthlyPropagationKeepsACutDayCut) {
  withCalendar({});
  console.type("a");
  typeEntry("01/31", "m", "Pay rent");
  runFrom(shell::Step::kEntriesFromTop);
  std::vector<Stored> expected = {{1992, 1, 31, 'M', "Pay rent"}};
  for (int month = 2; month <= 12; ++month) expected.push_back({1992, month, 28, 'M', "Pay rent"});
  EXPECT_EQ(stored(), expected);
}

// Twelve monthly entries from November 15, 1991: two in 1991, the 1992 marker, then January to
// October 1992.
TEST_F(EntryForm, MonthlyPropagationFromNovemberMakesTheNextYearsMarker) {
  withCalendar({});
  console.type("a");
  typeEntry("11/15", "m", "Club");
  runFrom(shell::Step::kEntriesFromTop);
  std::vector<Stored> expected = {{1991, 11, 15, 'M', "Club"}, {1991, 12, 15, 'M', "Club"}, marker(1992)};
  for (int month = 1; month <= 10; ++month) expected.push_back({1992, month, 15, 'M', "Club"});
  EXPECT_EQ(stored(), expected);
}

TEST_F(EntryForm, AFullCalendarStopsTheSeriesAfterFileFull) {
  // There are 495 fillers, all in 1993, sorted by month and day so that the slots are in date
  // order.
  std::vector<PlannedEntry> many;
  for (int i = 0; i < 495; ++i) many.push_back({1993, 1 + i % 12, 1 + i % 28, 'T', "Filler"});
  std::sort(many.begin(), many.end(), [](const PlannedEntry& a, const PlannedEntry& b) {
    return std::tie(a.month, a.day) < std::tie(b.month, b.day);
  });
  withCalendar(many);
  console.type("a");
  typeEntry("07/01", "m", "Series");
  console.press(kEnter);  // answers "File FULL"
  runFrom(shell::Step::kEntriesFromTop);
  // Only five series entries fit before the count reaches the 500 maximum. The Enter queued for
  // "File FULL" is used, so no key is left.
  EXPECT_EQ(app->entries.entryCount, 500);
  const std::vector<Stored> all = stored();
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const Stored& s) { return s.text == "Series"; }), 5);
  EXPECT_EQ(console.pendingKeys(), 0u);
}

// The bar is on slot 4, "Later". Old is before today and is removed. Birthday, with status P,
// moves on to 1992. Daily lies after June 15 and stays. The list then starts again at slot 1 on
// row 8.
TEST_F(EntryForm, CleanRemovesPastEntriesAboveTheBarAndWrapsAnnualOnes) {
  withCalendar({{1991, 6, 8, 'T', "Old"}, {1991, 6, 14, 'P', "Birthday"}, {1991, 6, 20, 'D', "Daily"},
                {1991, 7, 1, 'T', "Later"}});
  console.press(ScanCode::kDown);
  console.press(ScanCode::kDown);
  console.press(ScanCode::kDown);
  console.type("cy");
  runFrom(shell::Step::kEntriesFromTop);
  EXPECT_EQ(stored(), (std::vector<Stored>{{1991, 6, 20, 'D', "Daily"},
                                           {1991, 7, 1, 'T', "Later"},
                                           {1992, 6, 14, 'P', "Birthday"}}));
  EXPECT_EQ(app->entries.firstShownSlot, 1);
  EXPECT_EQ(arrowRow(), 8);
}

// The monthly entry ends on May 20, 1992, because May 20, 1991 would still lie before today.
TEST_F(EntryForm, CleanWrapsAMonthlyEntryUntilItsPassesRunOut) {
  withCalendar({{1990, 5, 20, 'M', "Monthly"}, {1991, 7, 1, 'T', "Later"}, {1991, 8, 1, 'T', "Much later"}});
  console.press(ScanCode::kDown);
  console.press(ScanCode::kDown);
  console.type("cy");
  runFrom(shell::Step::kEntriesFromTop);
  EXPECT_EQ(stored(), (std::vector<Stored>{{1991, 7, 1, 'T', "Later"},
                                           {1991, 8, 1, 'T', "Much later"},
                                           {1992, 5, 20, 'M', "Monthly"}}));
}

TEST_F(EntryForm, CleanWithTheBarOnTheFirstEntryOrAnsweredNoChangesNothing) {
  // "cy" with the bar on the first entry has nothing above the bar to clean. "cn" with the bar
  // moved down answers no. Either way both entries remain.
  for (const char* keys : {"cy", "cn"}) {
    SCOPED_TRACE(keys);
    startOn("06-15-1991");
    withCalendar({{1990, 1, 1, 'T', "Old"}, {1991, 7, 1, 'T', "Later"}});
    if (std::string(keys) == "cn") console.press(ScanCode::kDown);
    console.type(keys);
    runFrom(shell::Step::kEntriesFromTop);
    EXPECT_EQ(app->entries.entryCount, 2);
  }
}

// In 1993 there is no February 29, so the annual entry moves to February 28.
TEST_F(EntryForm, CleanWrapsALeapDayToTheTwentyEighth) {
  startOn("06-15-1993");
  withCalendar({{1992, 2, 29, 'P', "Leap"}, {1993, 7, 1, 'T', "Later"}});
  console.press(ScanCode::kDown);
  console.type("cy");
  runFrom(shell::Step::kEntriesFromTop);
  EXPECT_EQ(stored(), (std::vector<Stored>{{1993, 2, 28, 'P', "Leap"}, {1993, 7, 1, 'T', "Later"}}));
}

// With the clock in the last year a date key can hold, a series stops at its last date of
// that year and says so; no entry and no year marker of a later year is written.
TEST_F(EntryForm, ASeriesStopsAtTheLastYearAKeyCanHold) {
  struct Case {
    const char* today;
    const char* date;
    const char* status;
    const char* dayCount;  // daily series only
    std::vector<Stored> expected;
  };
  // Weekly from December 21 stops after December 28. The daily count of 5 from December 30 stops
  // at December 31. Monthly from December 21 keeps only the first entry, and from November 15
  // stops at December 15.
  const Case cases[] = {
      {"12-20-2076", "12/21", "w", "", series('W', "Choir", {{2076, 12, 21}, {2076, 12, 28}})},
      {"12-20-2076", "12/30", "d", "05", series('D', "Choir", {{2076, 12, 30}, {2076, 12, 31}})},
      {"12-20-2076", "12/21", "m", "", series('M', "Choir", {{2076, 12, 21}})},
      {"06-15-2076", "11/15", "m", "", series('M', "Choir", {{2076, 11, 15}, {2076, 12, 15}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.today) + " " + c.date + " " + c.status);
    startOn(c.today);
    withCalendar({});
    console.type("a");
    typeEntry(c.date, c.status, "Choir");
    if (std::string(c.status) == "d") {
      console.type(c.dayCount);
      console.press(kEnter);
      console.type("y");
    }
    runFrom(shell::Step::kEntriesFromTop);  // stops at the message, unanswered
    EXPECT_EQ(stored(), c.expected);
    // The limit message is left on row 8 in blinking yellow because no key answers it.
    EXPECT_EQ(testing::rowText(screen(), 8, 1, 12), "2076 LIMIT  ");
    EXPECT_EQ(testing::colourAt(screen(), 8, 1), (testing::CellColour{platform::kBlinkingYellow, platform::kBlack}));
  }
}

TEST_F(EntryForm, CleanLeavesAnAnnualEntryItCannotMoveOnAndSaysSo) {
  // The bar is on slot 6. Birthday and Club would have to move into 2077, so they stay where they
  // are. Old is removed. In the answered pass, Enter clears the message and the list is shown from
  // the top.
  for (const bool answered : {false, true}) {
    SCOPED_TRACE(answered ? "message answered" : "message waiting");
    startOn("12-20-2076");
    withCalendar({{2075, 12, 2, 'P', "Anniversary"}, {2076, 12, 1, 'P', "Birthday"}, {2076, 12, 5, 'T', "Old"},
                  {2076, 12, 10, 'M', "Club"}, {2076, 12, 25, 'T', "Later"}, {2076, 12, 30, 'T', "Last"}});
    for (int i = 0; i < 5; ++i) console.press(ScanCode::kDown);  // bar on slot 6
    console.type("cy");
    if (answered) console.press(kEnter);
    runFrom(shell::Step::kEntriesFromTop);
    // The 2075 entry moves on into 2076, where it lies before today again and stays.
    EXPECT_EQ(stored(), (std::vector<Stored>{{2076, 12, 1, 'P', "Birthday"},
                                             {2076, 12, 2, 'P', "Anniversary"},
                                             {2076, 12, 10, 'M', "Club"},
                                             {2076, 12, 25, 'T', "Later"},
                                             {2076, 12, 30, 'T', "Last"}}));
    if (!answered) {
      EXPECT_EQ(testing::rowText(screen(), 8, 1, 12), "2076 LIMIT  ");
      EXPECT_EQ(testing::colourAt(screen(), 8, 1), (testing::CellColour{platform::kBlinkingYellow, platform::kBlack}));
    } else {
      EXPECT_EQ(console.pendingKeys(), 0u);
      EXPECT_EQ(app->entries.firstShownSlot, 1);
      EXPECT_EQ(arrowRow(), 8);
    }
  }
}

// Birthday moves from 2075 to December 21, 2076, which lies after today. Since every past entry
// could be moved, no limit message appears, no key is left and the arrow returns to row 8.
TEST_F(EntryForm, CleanThatMovesEverythingSaysNothingOfTheLimit) {
  startOn("12-20-2076");
  withCalendar({{2075, 12, 21, 'P', "Birthday"}, {2076, 12, 25, 'T', "Later"}});
  console.press(ScanCode::kDown);
  console.type("cy");
  runFrom(shell::Step::kEntriesFromTop);
  EXPECT_EQ(stored(), (std::vector<Stored>{{2076, 12, 21, 'P', "Birthday"}, {2076, 12, 25, 'T', "Later"}}));
  EXPECT_EQ(console.pendingKeys(), 0u);
  EXPECT_EQ(arrowRow(), 8);
}

}  // namespace
}  // namespace tembrola::entries
