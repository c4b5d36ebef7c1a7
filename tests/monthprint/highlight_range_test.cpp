/*
 * Tests the highlight range in three ways. It checks how typed text is read into a range of 0 to
 * 255, and how the setting screen stores the range in byte 29 of slot 11 of table 5 in
 * TEMBROLA.DIR without touching the 29 bytes before it. It also checks that the entries screen
 * colours entries up to that many days ahead. The fixtures run the program on queued console keys
 * and read the file back with a second TableEngine, which loads the table and saves it again to
 * release it.
 */
#include "monthprint/highlight_range.h"

#include <gtest/gtest.h>

#include "support/calendar_builder.h"
#include "support/program_run.h"
#include "support/screen_text.h"
#include "tables/table_engine.h"

namespace tembrola::monthprint {
namespace {

using testing::rowText;

TEST(HighlightRangeText, TypedLinesGiveTheStoredRange) {
  struct Case {
    const char* typed;
    std::optional<int> range;
  };
  // Values above 255 are clamped to 255. Decimals round to the even neighbour, so 2.5 gives 2 and
  // 3.5 gives 4. Reading stops at the first character that is not part of the number, so "12x"
  // gives 12. Surrounding blanks are ignored, and only empty text and "-1" give no range.
  const Case cases[] = {
      {"", std::nullopt}, {"0", 0},      {"255", 255}, {"256", 255}, {"999", 255},        {"1000", 255},
      {"abcd", 255},      {"abc", 0},    {"12x", 12},  {"2.5", 2},   {"3.5", 4},          {"-1", std::nullopt},
      {"-.4", 0},        {" 7 ", 7},
  };
  // Quotes around the typed text make blank and empty cases readable in failure messages.
  for (const Case& c : cases) EXPECT_EQ(highlightRangeFromText(c.typed), c.range) << '"' << c.typed << '"';
}

class HighlightSetting : public testing::ProgramFixture {
 protected:
  // Reads the 30-byte settings record from slot 11 of table 5.
  std::string settingsRecord() {
    tables::TableEngine reader(folder.path());
    EXPECT_EQ(reader.load(5, "TEMBROLA.DIR"), 0);
    std::string record(30, ' ');
    // The table is saved again after reading, so the file is released for the program's next run.
    reader.readSlot(5, 11, record);
    reader.save(5, "TEMBROLA.DIR");
    return record;
  }
};

TEST_F(HighlightSetting, StoresTheRangeAndShowsItOnTheNextVisit) {
  {  // printer settings that must survive
    tables::TableEngine writer(folder.path());
    ASSERT_EQ(writer.load(5, "TEMBROLA.DIR"), 0);
    // Thirty bytes: "1", the two printer code bytes and 27 blanks. Byte 29, where the range lives,
    // then starts as zero.
    std::string record = "1" + std::string("\x1b" "E") + std::string(27, ' ');
    record[29] = '\0';
    writer.writeSlot(5, 11, record);
    ASSERT_EQ(writer.save(5, "TEMBROLA.DIR"), 0);
  }
  // "s" opens the setting screen and "7" Enter stores the range. The second "s" opens it again to
  // show the stored value, and the run ends there when the script runs out.
  console.type("s7");
  console.press(platform::kEnter);
  console.type("s");
  EXPECT_FALSE(run().has_value());

  EXPECT_EQ(rowText(screen(), 2, 68, 79), "<Enter>-Exit");
  EXPECT_EQ(rowText(screen(), 4, 1, 28), "Set Calendar Highlight Range");
  EXPECT_EQ(rowText(screen(), 7, 1, 15), "Range: 0 to 255");
  EXPECT_EQ(rowText(screen(), 10, 10, 29), "Currently set to: 7 ");
  EXPECT_EQ(rowText(screen(), 11, 10, 27), "Enter Definition: ");
  EXPECT_EQ(app->settings.highlightRange, 7);
  // The end key is today plus the range: 15 June 1991 plus 7 days is 22 June, keyed with year byte
  // 11 (1991 - 1980) and "06/22".
  EXPECT_EQ(app->settings.highlightEndKey, std::string("\x0b" "06/22"));
  const std::string record = settingsRecord();
  // Storing the range must leave the printer settings in front of it exactly as written.
  EXPECT_EQ(record.substr(0, 29), "1\x1b" "E" + std::string(26, ' '));
  // The range is stored as a single byte, 7 here.
  EXPECT_EQ(record[29], '\x07');
}

TEST_F(HighlightSetting, EmptyAndNegativeInputChangeNothing) {
  for (const char* typed : {"", "-3"}) {
    SCOPED_TRACE(typed);
    // Each pass restarts the program on the same day, so the pass before cannot affect the next.
    startOn("06-15-1991");
    const auto stamp = std::filesystem::last_write_time(file("TEMBROLA.DIR"));
    console.type("s");
    console.type(typed);
    console.press(platform::kEnter);
    EXPECT_FALSE(run().has_value());
    EXPECT_EQ(rowText(screen(), 17, 1, 33), "Enter Calendar Number or Option: ");
    // An unchanged write time shows the settings file was not rewritten at all.
    EXPECT_EQ(std::filesystem::last_write_time(file("TEMBROLA.DIR")), stamp);
    EXPECT_EQ(settingsRecord()[29], '\0');
  }
}

}  // namespace
}  // namespace tembrola::monthprint

namespace tembrola::monthprint {
namespace {

class HighlightOnTheEntriesScreen : public testing::ProgramFixture {};

TEST_F(HighlightOnTheEntriesScreen, ANewRangeColoursTheListAtOnce) {
  {
    tables::TableEngine writer(folder.path());
    ASSERT_EQ(writer.load(5, "TEMBROLA.DIR"), 0);
    // Slot 1 of the directory table names calendar 1, so typing "1" opens TEMBROL1.DTE.
    writer.writeSlot(5, 1, "1Work" + std::string(25, ' '));
    ASSERT_EQ(writer.save(5, "TEMBROLA.DIR"), 0);
  }
  // Today is 15 June 1991: an entry 7 days ahead and one 8 days ahead.
  testing::writeCalendarFile(folder.path(), "TEMBROL1.DTE",
                             std::vector<testing::PlannedEntry>{{1991, 6, 22, 'T', "Seven days"}, {1991, 6, 23, 'T', "Eight days"}});
  // Before any range is set, the first entry text at row 8, column 32 is white.
  console.type("1");  // open it: no highlight yet
  EXPECT_FALSE(run().has_value());
  EXPECT_EQ(testing::colourAt(screen(), 8, 32).foreground, platform::kWhite);

  // The program starts again on 15 June 1991. This time the range is set first and the calendar
  // opened in the same run.
  startOn("06-15-1991");
  console.type("s7");
  console.press(platform::kEnter);
  console.type("1");
  EXPECT_FALSE(run().has_value());
  EXPECT_EQ(testing::rowText(screen(), 8, 32, 41), "Seven days");
  // The entry 7 days ahead falls at the range's end and is yellow, so the end day counts.
  EXPECT_EQ(testing::colourAt(screen(), 8, 32).foreground, platform::kYellow);
  // The entry 8 days ahead is past the end and stays white.
  EXPECT_EQ(testing::colourAt(screen(), 9, 32).foreground, platform::kWhite);
}

}  // namespace
}  // namespace tembrola::monthprint
