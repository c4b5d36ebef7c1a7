/*
 * Builds and splits the six-byte date keys and answers month and weekday questions by plain
 * arithmetic, reading no clock. makeDateKey joins twoDigits parts, and splitDateKey takes a key
 * apart through part and numericValue, so a short or blank key gives zeros instead of an error.
 * Weekdays come from the day count since 1 January 1970 that daysFromCivil works out, and
 * monthLength with isLeapYear feeds isRealDate, monthInfo and the month carry in highlightEndKey.
 */
#include "shell/dates.h"

namespace tembrola::shell {

namespace {

inline constexpr int kFebruary = 2;
inline constexpr int kLastDateServiceYear = 2099;
inline constexpr int kDaysPerWeek = 7;
inline constexpr int kSingleCarryRange = 32;  // up to here the end key carries once

// Reads the unsigned number at the front of the text: " 7" gives 7, while "/3" and an empty view
// give 0.
int numericValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  int value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10 + (text[i] - '0');
  return value;
}

// Checks the start first because substr throws std::out_of_range past the end; a key of three
// bytes thus gives an empty day part.
std::string_view part(std::string_view key, std::size_t from, std::size_t length) {
  return from < key.size() ? key.substr(from, length) : std::string_view{};
}

// Days from 1 January 1970 to the date (negative before), proleptic
// Gregorian. Years are counted from March, so that the leap day ends a year,
// in 400-year eras that all have the same length.
long daysFromCivil(int year, int month, int day) {
  constexpr long kYearsPerEra = 400;
  constexpr long kDaysPerEra = 146097;
  constexpr long kDaysFromEraStartTo1970 = 719468;
  constexpr long kDaysPerYear = 365;
  constexpr long kMonthsFromMarch = 9;  // shifts January and February to months 10, 11
  // For 1 January 1970: y = 1969, era 4, yearOfEra 369, monthFromMarch 10, dayOfYear 306, dayOfEra
  // 135080, and 4 × 146097 + 135080 − 719468 = 0.
  const long y = static_cast<long>(year) - (month <= kFebruary ? 1 : 0);
  // Rounds the division toward minus infinity, so a negative year falls in the era before.
  const long era = (y >= 0 ? y : y - (kYearsPerEra - 1)) / kYearsPerEra;
  const long yearOfEra = y - era * kYearsPerEra;
  const long monthFromMarch = month > kFebruary ? month - 3 : month + kMonthsFromMarch;
  // 153 days in every five months from March on: 31, 30, 31, 30, 31.
  const long dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
  const long dayOfEra = yearOfEra * kDaysPerYear + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * kDaysPerEra + dayOfEra - kDaysFromEraStartTo1970;
}

}  // namespace

bool isStorableYear(int year) { return year >= kKeyBaseYear && year <= kLastKeyYear; }

std::string twoDigits(int n) {
  if (n < 1 || n > kTwoDigitMax) return {};
  return std::string(kTwoDigitTable.substr(static_cast<std::size_t>(2 * n) - 1, 2));
}

std::string makeDateKey(int yearByte, int month, int day) {
  std::string key(1, static_cast<char>(yearByte));
  key += twoDigits(month);
  key += '/';
  key += twoDigits(day);
  return key;
}

DateKeyParts splitDateKey(std::string_view key) {
  const int yearByte = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
  return DateKeyParts{yearByte, numericValue(part(key, 1, 2)), numericValue(part(key, 4, 2))};
}

bool isLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int monthLength(int year, int month) {
  if (month < 1 || month > kMonthsPerYear) return 0;
  const int days = kMonthTable[static_cast<std::size_t>(month - 1)].days;
  return days + (month == kFebruary && isLeapYear(year) ? 1 : 0);
}

bool isRealDate(int year, int month, int day) {
  // A month outside 1..12 makes monthLength 0, so no day passes.
  return year >= 1 && day >= 1 && day <= monthLength(year, month);
}

int gregorianWeekday(int year, int month, int day) {
  // 1 January 1970 was a Thursday (4).
  const long kThursday = 4;
  // The remainder keeps the sign of a negative day count, hence the adjustment below.
  const long weekday = (daysFromCivil(year, month, day) + kThursday) % kDaysPerWeek;
  return static_cast<int>(weekday < 0 ? weekday + kDaysPerWeek : weekday);
}

int weekdayOfDate(int day, int month, int year, const CivilDate& today) {
  if (year >= kKeyBaseYear && year <= kLastDateServiceYear && isRealDate(year, month, day))
    return gregorianWeekday(year, month, day);
  return gregorianWeekday(today.year, today.month, today.day);
}

MonthInfo monthInfo(int year, int month) {
  if (month < 1 || month > kMonthsPerYear || year < 1) return MonthInfo{0, 0};
  return MonthInfo{gregorianWeekday(year, month, 1), monthLength(year, month)};
}

std::string highlightEndKey(int todayYearByte, int todayMonth, int todayDay, int range) {
  int y = todayYearByte;
  int m = todayMonth;
  int d = todayDay + range;
  // Ranges up to 32 keep the single carry the end key always had.
  const int carries = range <= kSingleCarryRange ? 1 : range;
  for (int i = 0; i < carries; ++i) {
    const int length = monthLength(y + kKeyBaseYear, m);
    if (length == 0 || d <= length) break;
    d -= length;
    if (++m > kMonthsPerYear) {
      m = 1;
      ++y;
    }
  }
  return makeDateKey(y, m, d);
}

}  // namespace tembrola::shell
