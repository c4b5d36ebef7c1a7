// Today's date in the forms the screens use, taken once from the system date text
// "MM-DD-YYYY" at start-up and never changed during the run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/dates.h"

namespace tembrola::shell {

struct Today {
  std::string systemDateText;  // MM-DD-YYYY
  std::string monthText;       // "MM"
  std::string dayText;         // "DD"
  std::string yearText;        // last two digits of the year
  std::string shortDate;       // MM/DD/YY, inserted by Alt+D
  std::string longDate;        // "March 05, 1991"
  int year = 1980;             // four-digit year
  int yearByte = 0;            // year - 1980
  int month = 1;
  int day = 1;
  std::string key;             // today's date key

  CivilDate civil() const { return {year, month, day}; }
};

Today makeToday(std::string_view systemDateText);

// Why the program must not start on this date, as a line for standard error: a system date
// in a year no date key can hold (before 1980, after 2076) would file and clean entries
// under wrong dates. Nothing for a date the calendars can hold.
std::optional<std::string> unusableTodayNotice(const Today& today);

}  // namespace tembrola::shell
