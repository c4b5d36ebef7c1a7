/*
 * Tests checkDateText, which turns typed MM/DD text into a date key and a weekday. The year is
 * chosen from today under the rule given, and malformed or impossible dates come back empty.
 */
#include "entries/date_check.h"

#include <gtest/gtest.h>

#include "shell/dates.h"

namespace tembrola::entries {
namespace {

struct Case {
  const char* today;  // MM-DD-YYYY
  YearRule rule;
  const char* typed;
  int year;  // 0: refused
  int month;
  int day;
};

TEST(DateCheck, YearRulesAndRefusals) {
  const YearRule add = YearRule::kAddOrUpdate, post = YearRule::kPostAdd;
  // Under kAddOrUpdate, a date on or before today goes to next year. Under kPostAdd, a month after
  // today's month goes to the previous year: with today 06-15-1991, "07/01" gives 1990.
  const Case cases[] = {
      {"06-15-1991", add, "06/15", 1992, 6, 15},   // today counts as passed
      {"06-15-1991", add, "06/16", 1991, 6, 16},
      {"06-15-1991", add, "05/30", 1992, 5, 30},
      {"06-15-1991", add, "12/31", 1991, 12, 31},
      {"06-15-1991", post, "06/30", 1991, 6, 30},  // only the month counts
      {"06-15-1991", post, "07/01", 1990, 7, 1},
      {"06-15-1991", post, "01/10", 1991, 1, 10},
      {"06-15-1991", add, "02/29", 1992, 2, 29},
      {"03-01-1992", add, "02/29", 0, 0, 0},      // 1993 has no 29 February
      {"06-15-1991", add, " 3/ 7", 1992, 3, 7},
      {"06-15-1991", add, "3/07 ", 0, 0, 0},
      {"06-15-1991", add, "13/01", 0, 0, 0},
      {"06-15-1991", add, "00/10", 0, 0, 0},
      {"06-15-1991", add, "04/31", 0, 0, 0},
      {"06-15-1991", add, "04/00", 0, 0, 0},
      {"06-15-1991", add, "     ", 0, 0, 0},
      {"01-15-1980", post, "02/01", 0, 0, 0},      // no year before 1980 in a key
      {"12-20-2076", add, "12/21", 2076, 12, 21},  // the last year a key can hold
      {"12-20-2076", add, "12/20", 0, 0, 0},       // 2077 is past it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.today) + " " + c.typed);
    // makeToday reads its text as MM-DD-YYYY.
    const auto checked = checkDateText(c.typed, c.rule, shell::makeToday(c.today));
    if (c.year == 0) {
      EXPECT_FALSE(checked.has_value());
      continue;
    }
    ASSERT_TRUE(checked.has_value());
    // The key holds the year as an offset from 1980, so 1991 is passed as 11.
    EXPECT_EQ(checked->key, shell::makeDateKey(c.year - 1980, c.month, c.day));
    // The weekday is checked against gregorianWeekday, not against fixed numbers.
    EXPECT_EQ(checked->weekday, shell::gregorianWeekday(c.year, c.month, c.day));
  }
}

TEST(DateCheck, LeapDayGetsItsWeekday) {
  const auto checked = checkDateText("02/29", YearRule::kAddOrUpdate, shell::makeToday("06-15-1999"));
  ASSERT_TRUE(checked.has_value());
  EXPECT_EQ(checked->key, std::string("\x14" "02/29"));  // 2000: year byte 20
  EXPECT_EQ(checked->weekday, 2);                       // a Tuesday
}

}  // namespace
}  // namespace tembrola::entries
