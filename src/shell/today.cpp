/*
 * Splits the fixed-position date text into the Today fields by slicing characters and reading
 * digits. It also builds the refusal notice for a year that no key can store. For "03-05-1991" it
 * gives "03/05/91", year 1991, yearByte 11 and "March 05, 1991".
 */
#include "shell/today.h"

#include "shell/dates.h"

namespace tembrola::shell {

namespace {
// Characters of the system date text MM-DD-YYYY.
constexpr std::size_t kMonthAt = 0, kDayAt = 3, kYearAt = 6, kTwoDigitYearAt = 8;

std::string trimmedRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return std::string(text);
}

// Reads at most width characters starting at at and skips non-digits. It stops at the end of the
// text, so a short or garbled field gives a smaller number or 0 instead of failing.
int numberAt(std::string_view text, std::size_t at, std::size_t width) {
  int value = 0;
  for (std::size_t i = at; i < at + width && i < text.size(); ++i)
    if (text[i] >= '0' && text[i] <= '9') value = value * 10 + (text[i] - '0');
  return value;
}
}  // namespace

Today makeToday(std::string_view systemDateText) {
  Today t;
  t.systemDateText = std::string(systemDateText);
  // substr throws std::out_of_range when the text is shorter than its offset. The year slice at 8
  // needs at least 8 characters.
  t.monthText = t.systemDateText.substr(kMonthAt, 2);
  t.dayText = t.systemDateText.substr(kDayAt, 2);
  t.yearText = t.systemDateText.substr(kTwoDigitYearAt, 2);
  t.shortDate = t.monthText + "/" + t.dayText + "/" + t.yearText;
  t.month = numberAt(systemDateText, kMonthAt, 2);
  t.day = numberAt(systemDateText, kDayAt, 2);
  t.year = numberAt(systemDateText, kYearAt, 4);
  t.yearByte = t.year - kKeyBaseYear;
  // A month outside 1 to kMonthsPerYear falls back to the first table entry, so the lookup stays
  // in range.
  const int monthIndex = (t.month >= 1 && t.month <= kMonthsPerYear) ? t.month - 1 : 0;
  t.longDate = trimmedRight(kMonthTable[monthIndex].name) + " " + t.dayText + ", " + t.systemDateText.substr(kYearAt, 4);
  t.key = makeDateKey(t.yearByte, t.month, t.day);
  return t;
}

std::optional<std::string> unusableTodayNotice(const Today& today) {
  if (isStorableYear(today.year)) return std::nullopt;
  // late picks both the bound and its wording: a year past kLastKeyYear names it as the last year,
  // and any other unstorable year names kKeyBaseYear as the first.
  const bool late = today.year > kLastKeyYear;
  return "the system date " + today.systemDateText + " lies " + (late ? "after " : "before ") +
         std::to_string(late ? kLastKeyYear : kKeyBaseYear) + ", the " + (late ? "last" : "first") +
         " year a calendar can hold; set the clock right and start again";
}

}  // namespace tembrola::shell
