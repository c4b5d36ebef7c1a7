// Today's date and whether the program may start on it.
#include "shell/today.h"

#include <gtest/gtest.h>

#include <string>

namespace tembrola::shell {
namespace {

// Only years outside 1980 to 2076 are refused, the range the notice gives for what a calendar can
// hold; the first and last days of that range pass, and one day past either end fails.
TEST(UnusableToday, RefusesOnlyYearsNoDateKeyCanHold) {
  struct Case {
    const char* date;
    bool refused;
  };
  const Case cases[] = {
      {"01-01-1980", false}, {"06-15-1991", false}, {"12-31-2076", false},
      {"01-01-2077", true},  {"12-20-2100", true},  {"12-31-1979", true}, {"01-01-1970", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(unusableTodayNotice(makeToday(c.date)).has_value(), c.refused);
  }
}

// The notice repeats the date in the month-day-year form it was given in and names the limit it
// crosses: 2076 for a late date, 1980 for an early one.
TEST(UnusableToday, TheNoticeNamesTheDateAndTheLimit) {
  const auto late = unusableTodayNotice(makeToday("01-01-2077"));
  ASSERT_TRUE(late.has_value());
  EXPECT_EQ(*late,
            "the system date 01-01-2077 lies after 2076, the last year a calendar can hold; "
            "set the clock right and start again");
  const auto early = unusableTodayNotice(makeToday("01-01-1970"));
  ASSERT_TRUE(early.has_value());
  EXPECT_EQ(*early,
            "the system date 01-01-1970 lies before 1980, the first year a calendar can hold; "
            "set the clock right and start again");
}

}  // namespace
}  // namespace tembrola::shell
