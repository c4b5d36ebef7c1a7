// The last year a date key can hold, met by the program in a real terminal.
#include <gtest/gtest.h>

#include "e2e_support.h"
#include "shell/dates.h"

namespace tembrola::testing {
namespace {

using DateLimitsInTerminal = ProgramInTerminal;

// A weekly series typed on 20 December 2076 from 21 December gives 21 and 28 December, then meets
// the year limit; Enter past the "2076 LIMIT" notice keeps just those two, with no year marker for
// 2077 saved.
TEST_F(DateLimitsInTerminal, AWeeklySeriesOnTheTwentiethOfDecember2076StopsInThatYear) {
  prepareCalendars({{'1', "Work"}}, {{}});
  start("2076-12-20");
  waitFor("1-Work");
  keys({"1"});
  waitFor("Entries: 0");
  keys({"a"});
  type("12/21");
  type("w");
  type("Choir");
  keys({"Enter"});
  waitFor("2076 LIMIT");
  keys({"Enter"});
  waitFor("Entries: 2");
  leaveCalendarAndExit();

  // Each key is the year byte followed by the "MM/DD" text of the day.
  const auto saved = entriesOf("TEMBROL1.DTE");
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].key(), std::string(1, '\x60') + "12/21");  // year byte 96: 2076
  EXPECT_EQ(saved[1].key(), std::string(1, '\x60') + "12/28");
}

// With the clock at 1 January 2077, the program ends with status 1 and its message before it
// writes anything, so the data folder stays empty.
TEST_F(DateLimitsInTerminal, AClockPast2076StopsTheStartBeforeAnyFileIsMade) {
  start("2077-01-01");
  waitForExit(1);
  EXPECT_NE(session->captureWithHistory().find("the system date 01-01-2077 lies after 2076"), std::string::npos)
      << session->captureWithHistory();
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "TEMBROLA.DIR"));
  EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

}  // namespace
}  // namespace tembrola::testing
