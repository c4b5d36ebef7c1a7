// Date keys, leap years, month lengths, weekdays and the highlight end key.
// Expected weekdays come from a printed calendar, not from the code.
#include "shell/dates.h"

#include <gtest/gtest.h>

#include <string>

namespace tembrola::shell {
namespace {

// Builds a raw key from a year byte and literal month and day text, so tests can make keys that
// makeDateKey would not produce, such as "1 / 7" or a key without its day digits.
std::string key(int yearByte, const char* monthDay) {
  return std::string(1, static_cast<char>(yearByte)) + monthDay;
}

// The table holds common-year lengths only, so February reads 28 here and a leap day has to come
// from monthLength; every name is padded to the nine characters of "September", which leaves "May"
// with six trailing blanks.
TEST(MonthTable, HoldsTheCommonYearLengthsAndNineCharacterNames) {
  const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int m = 0; m < kMonthsPerYear; ++m) {
    EXPECT_EQ(kMonthTable[static_cast<std::size_t>(m)].days, days[m]) << m + 1;
    EXPECT_EQ(kMonthTable[static_cast<std::size_t>(m)].name.size(), 9u) << m + 1;
  }
  EXPECT_EQ(kMonthTable[4].name, "May      ");
  EXPECT_EQ(kMonthTable[8].name, "September");
}

struct TwoDigitCase {
  int n;
  const char* text;
};

class TwoDigits : public ::testing::TestWithParam<TwoDigitCase> {};

// twoDigits zero-pads 1 to 32 and gives an empty string for anything else; 32 is accepted although
// no month has it, which lets the highlight end key reach "12/32".
TEST_P(TwoDigits, GivesTwoDigitsFrom1To32AndNothingElse) {
  EXPECT_EQ(twoDigits(GetParam().n), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoDigits,
                         ::testing::Values(TwoDigitCase{1, "01"}, TwoDigitCase{9, "09"},
                                           TwoDigitCase{10, "10"}, TwoDigitCase{31, "31"},
                                           TwoDigitCase{32, "32"}, TwoDigitCase{33, ""},
                                           TwoDigitCase{0, ""}, TwoDigitCase{-1, ""}));

// A key is one year byte followed by "MM/DD". Year byte 11 is the character 0x0B and year byte 0
// is a real NUL, which is why the expected keys are built with std::string(1, ...) and not from a
// C string that would stop there. Day 33 gets no digits from twoDigits, leaving "02/".
TEST(DateKey, IsTheYearByteMonthSlashDay) {
  EXPECT_EQ(makeDateKey(11, 3, 5), std::string("\x0B") + "03/05");
  EXPECT_EQ(makeDateKey(0, 12, 31), std::string(1, '\0') + "12/31");
  EXPECT_EQ(makeDateKey(44, 2, 33), key(44, "02/")) << "a day above 32 has no digits";
}

// Month and day are read from fixed places in the key: blank-padded digits such as "1 " and " 7"
// still read as 1 and 7, and a key cut short after the slash gives day 0.
TEST(DateKey, SplitsBackIntoItsParts) {
  const DateKeyParts parts = splitDateKey(key(44, "02/29"));
  EXPECT_EQ(parts.yearByte, 44);
  EXPECT_EQ(parts.month, 2);
  EXPECT_EQ(parts.day, 29);
  const DateKeyParts high = splitDateKey(key(127, "1 / 7"));
  EXPECT_EQ(high.yearByte, 127);
  EXPECT_EQ(high.month, 1);
  EXPECT_EQ(high.day, 7);
  const DateKeyParts shortKey = splitDateKey(key(44, "02/"));
  EXPECT_EQ(shortKey.month, 2);
  EXPECT_EQ(shortKey.day, 0);
}

// The year byte comes first and month and day are zero-padded, so plain string comparison follows
// date order: byte 44 before 45 across the year end, and "02/09" before "02/10", which unpadded
// digits would reverse.
TEST(DateKey, KeysSortInDateOrderAcrossMonthAndYearEnds) {
  EXPECT_LT(makeDateKey(44, 12, 31), makeDateKey(45, 1, 1));
  EXPECT_LT(makeDateKey(44, 1, 31), makeDateKey(44, 2, 1));
  EXPECT_LT(makeDateKey(44, 2, 9), makeDateKey(44, 2, 10));
}

struct LeapCase {
  int year;
  bool leap;
  int february;
};

class LeapYears : public ::testing::TestWithParam<LeapCase> {};

// A year is leap when it divides by 4, except centuries, which must divide by 400: 1900 and 2100
// are common, 2000 and 2400 leap. monthLength adds the leap day to February only.
TEST_P(LeapYears, FollowTheGregorianRule) {
  EXPECT_EQ(isLeapYear(GetParam().year), GetParam().leap);
  EXPECT_EQ(monthLength(GetParam().year, 2), GetParam().february);
}

INSTANTIATE_TEST_SUITE_P(Cases, LeapYears,
                         ::testing::Values(LeapCase{1980, true, 29}, LeapCase{2000, true, 29},
                                           LeapCase{2100, false, 28}, LeapCase{1900, false, 28},
                                           LeapCase{2024, true, 29}, LeapCase{2023, false, 28},
                                           LeapCase{2400, true, 29}));

// Months 0 and 13 lie outside the table and give 0.
TEST(MonthLength, OtherMonthsComeFromTheTable) {
  EXPECT_EQ(monthLength(2024, 1), 31);
  EXPECT_EQ(monthLength(2024, 4), 30);
  EXPECT_EQ(monthLength(2024, 12), 31);
  EXPECT_EQ(monthLength(2024, 0), 0);
  EXPECT_EQ(monthLength(2024, 13), 0);
}

struct WeekdayCase {
  const char* name;
  int day, month, year;
  int weekday;  // with today 15 March 2024, a Friday (5)
};

class WeekdayOfDate : public ::testing::TestWithParam<WeekdayCase> {};

// Weekdays count from 0 for Sunday. Any date the function refuses (30 February, 29 February 2023,
// years outside 1980 to 2099, month 13, day 0) gives today's weekday, so each of those cases
// expects the 5 of the fixed Friday.
TEST_P(WeekdayOfDate, RealDatesFrom1980To2099ElseTodaysWeekday) {
  const CivilDate friday{2024, 3, 15};
  const WeekdayCase& c = GetParam();
  EXPECT_EQ(weekdayOfDate(c.day, c.month, c.year, friday), c.weekday);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WeekdayOfDate,
    ::testing::Values(WeekdayCase{"FirstDay", 1, 1, 1980, 2},
                      WeekdayCase{"LastDay", 31, 12, 2099, 4},
                      WeekdayCase{"LeapDay2000", 29, 2, 2000, 2},
                      WeekdayCase{"Sunday", 17, 3, 2024, 0},
                      WeekdayCase{"February30", 30, 2, 2024, 5},
                      WeekdayCase{"February29CommonYear", 29, 2, 2023, 5},
                      WeekdayCase{"After2099", 1, 1, 2100, 5},
                      WeekdayCase{"Before1980", 31, 12, 1979, 5},
                      WeekdayCase{"Month13", 1, 13, 2024, 5},
                      WeekdayCase{"DayZero", 0, 3, 2024, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// 120 years of 365 days plus 30 leap days makes 43,830 days, each checked against a counter that
// starts at Tuesday (2) and steps by one modulo 7. Using year % 4 alone is right here because 2000
// is the only century in range, and it is leap.
TEST(WeekdayOfDate, AdvancesByOneForEveryDayFrom1980To2099) {
  // Counted day by day from Tuesday 1 January 1980 with the calendar's own
  // month lengths, written out here.
  const CivilDate today{2024, 3, 17};
  const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int expected = 2;
  for (int year = 1980; year <= 2099; ++year) {
    const bool leap = year % 4 == 0;  // 2000 is the only century in range, and leap
    for (int month = 1; month <= 12; ++month) {
      const int length = days[month - 1] + (month == 2 && leap ? 1 : 0);
      for (int day = 1; day <= length; ++day) {
        ASSERT_EQ(weekdayOfDate(day, month, year, today), expected) << year << "-" << month << "-" << day;
        expected = (expected + 1) % 7;
      }
    }
  }
}

// The same refused date gives 0 or 1 depending only on the today passed in, so the fallback comes
// from today and not from a fixed value.
TEST(WeekdayOfDate, RefusedDateGivesTheWeekdayOfWhicheverDayIsToday) {
  EXPECT_EQ(weekdayOfDate(30, 2, 2024, CivilDate{2024, 3, 17}), 0);
  EXPECT_EQ(weekdayOfDate(30, 2, 2024, CivilDate{2024, 3, 18}), 1);
}

struct MonthInfoCase {
  const char* name;
  int year, month;
  int firstWeekday, days;
};

class MonthInfoOf : public ::testing::TestWithParam<MonthInfoCase> {};

// Unlike weekdayOfDate, monthInfo is not limited to 1980 to 2099: years 1, 2100, 2200 and 9999 all
// get a first weekday, and 1900 and 2100 get a 28-day February under the century rule.
TEST_P(MonthInfoOf, GivesFirstWeekdayAndLengthForAnyYear) {
  const MonthInfoCase& c = GetParam();
  const MonthInfo info = monthInfo(c.year, c.month);
  EXPECT_EQ(info.firstWeekday, c.firstWeekday);
  EXPECT_EQ(info.daysInMonth, c.days);
}

INSTANTIATE_TEST_SUITE_P(Cases, MonthInfoOf,
                         ::testing::Values(MonthInfoCase{"LeapFebruary", 2024, 2, 4, 29},
                                           MonthInfoCase{"January1980", 1980, 1, 2, 31},
                                           MonthInfoCase{"January2100", 2100, 1, 5, 31},
                                           MonthInfoCase{"February2100", 2100, 2, 1, 28},
                                           MonthInfoCase{"March2200", 2200, 3, 6, 31},
                                           MonthInfoCase{"Year1", 1, 1, 1, 31},
                                           MonthInfoCase{"Year9999", 9999, 12, 3, 31},
                                           MonthInfoCase{"March1900", 1900, 3, 4, 31}),
                         [](const auto& info) { return std::string(info.param.name); });

struct HighlightCase {
  const char* name;
  int yearByte, month, day, range;
  std::string endKey;
};

class HighlightEndKey : public ::testing::TestWithParam<HighlightCase> {};

// The expected keys fit a carry that happens only while the day is above 32, taking off the length
// of the current month each time. For example, 31 January + 30 is day 61, less 31 gives "02/30",
// which is kept; + 33 gives 33 in February, less 28 gives "03/05". Year byte 119 + 255 days passes
// into byte 120, with February 2100 counted as 28 days.
TEST_P(HighlightEndKey, EndsRangeDaysAfterToday) {
  const HighlightCase& c = GetParam();
  EXPECT_EQ(highlightEndKey(c.yearByte, c.month, c.day, c.range), c.endKey);
}

// Year bytes: 43 is 2023 (common), 44 is 2024 (leap), 119 is 2099.
INSTANTIATE_TEST_SUITE_P(
    Cases, HighlightEndKey,
    ::testing::Values(HighlightCase{"RangeZeroIsToday", 44, 3, 25, 0, key(44, "03/25")},
                      HighlightCase{"WithinTheMonth", 44, 3, 5, 10, key(44, "03/15")},
                      HighlightCase{"AcrossMonthEnd", 44, 3, 25, 10, key(44, "04/04")},
                      HighlightCase{"AcrossYearEnd", 44, 12, 25, 10, key(45, "01/04")},
                      HighlightCase{"LastDayOfMonth", 44, 4, 20, 10, key(44, "04/30")},
                      HighlightCase{"IntoLeapFebruary", 44, 1, 25, 10, key(44, "02/04")},
                      HighlightCase{"Range30On31January", 43, 1, 31, 30, key(43, "02/30")},
                      HighlightCase{"Range32On30November", 43, 11, 30, 32, key(43, "12/32")},
                      HighlightCase{"Range33CarriesTwice", 43, 1, 31, 33, key(43, "03/05")},
                      HighlightCase{"Range45AcrossYearEnd", 43, 11, 20, 45, key(44, "01/04")},
                      HighlightCase{"Range100", 43, 12, 1, 100, key(44, "03/10")},
                      HighlightCase{"Range255LeapYear", 44, 1, 1, 255, key(44, "09/12")},
                      HighlightCase{"Range255Into2100", 119, 12, 31, 255, key(120, "09/12")}),
    [](const auto& info) { return std::string(info.param.name); });

// Because keys compare as text, a February 30 from the carry still falls after "02/28" and before
// "03/01", so date order holds for it.
TEST(HighlightEndKey, February30SortsBetween28FebruaryAnd1March) {
  const std::string end = highlightEndKey(43, 1, 31, 30);
  EXPECT_GT(end, makeDateKey(43, 2, 28));
  EXPECT_LT(end, makeDateKey(43, 3, 1));
}

}  // namespace
}  // namespace tembrola::shell
