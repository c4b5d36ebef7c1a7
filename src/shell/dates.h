// Dates and date keys. A date key is six characters: the year byte (year
// minus 1980, 0..127), the two-digit month, "/", the two-digit day; keys
// compare byte by byte in date order. Digits always come from the two-digit
// table, so numbers outside 1..32 give an empty part.
//
// Everything here is a pure function: today's date and the highlight range
// come in as arguments.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tembrola::shell {

inline constexpr int kKeyBaseYear = 1980;  // year byte 0
// The last year a date key can hold: the table engine folds key bytes 'a' to 'z' to upper
// case, so the year bytes of 2077 on (97 up) would turn into those of 32 years earlier.
inline constexpr int kLastKeyYear = kKeyBaseYear + 96;
inline constexpr int kMonthsPerYear = 12;
inline constexpr int kDateKeyLength = 6;
inline constexpr int kMonthNameWidth = 9;

// One row of the month table: the common-year length and the name padded
// with blanks to 9 characters (users remove the trailing blanks).
struct MonthRow {
  int days;
  std::string_view name;
};

// Rows for January (index 0) to December.
inline constexpr std::array<MonthRow, kMonthsPerYear> kMonthTable{{
    {31, "January  "}, {28, "February "}, {31, "March    "}, {30, "April    "},
    {31, "May      "}, {30, "June     "}, {31, "July     "}, {31, "August   "},
    {30, "September"}, {31, "October  "}, {30, "November "}, {31, "December "},
}};

// The two-digit table: the two-digit forms of 1 to 32.
inline constexpr std::string_view kTwoDigitTable =
    "00102030405060708091011121314151617181920212223242526272829303132";
inline constexpr int kTwoDigitMax = 32;

// A calendar date with the full year.
struct CivilDate {
  int year;
  int month;  // 1..12
  int day;    // 1..31
};

// Parts of a date key.
struct DateKeyParts {
  int yearByte;
  int month;
  int day;
};

// The first weekday and the length of a month, for the month pictures.
struct MonthInfo {
  int firstWeekday;  // 0 Sunday .. 6 Saturday
  int daysInMonth;
};

// The two-digit form of n for n from 1 to 32; an empty text otherwise.
std::string twoDigits(int n);

// True for a year from kKeyBaseYear to kLastKeyYear: one whose date keys a calendar stores
// as they are. No key of another year may be written.
bool isStorableYear(int year);

// The character with code yearByte, the two-digit month, "/", the two-digit day.
std::string makeDateKey(int yearByte, int month, int day);

// Year byte = code of character 1, month = numeric value of characters 2-3,
// day = numeric value of characters 5-6 (leading blanks skipped, digits up to
// the first other character, none gives 0). Missing characters count as absent.
DateKeyParts splitDateKey(std::string_view key);

// The Gregorian rule: divisible by 4 and not by 100, or divisible by 400.
bool isLeapYear(int year);

// Days in the month (1..12) of the full year; 0 for a month outside 1..12.
int monthLength(int year, int month);

// True for a real date of the Gregorian calendar (any year from 1 on).
bool isRealDate(int year, int month, int day);

// 0 (Sunday) to 6 (Saturday) for a real date of the proleptic Gregorian
// calendar; any year from 1 on. REQUIRES: isRealDate(year, month, day).
int gregorianWeekday(int year, int month, int day);

// The weekday of a date, as the system's date service gives it: for a real
// date from 1 January 1980 to 31 December 2099 its weekday, for anything else
// the weekday of `today`.
int weekdayOfDate(int day, int month, int year, const CivilDate& today);

// First weekday and length of the month, for any year from 1 on (the month
// view and printing page beyond 2099). REQUIRES: month 1..12, else {0, 0}.
MonthInfo monthInfo(int year, int month);

// The date key of the last highlighted day: `range` days after today. Ranges
// up to 32 carry the day over into the next month once, so the end key may
// name a day the month lacks (31 January + 30 gives February 30, which sorts
// after every February key); longer ranges carry across as many months (and
// years) as needed. REQUIRES: range >= 0, today's values a real date.
std::string highlightEndKey(int todayYearByte, int todayMonth, int todayDay, int range);

}  // namespace tembrola::shell
