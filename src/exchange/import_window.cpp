/*
 * Works out the days an import brings in from today's date. The first day lies kDaysBeforeToday
 * days back, counted with std::chrono so that month and year changes come out right; 15 January
 * gives 15 December of the year before. The last day is 31 December of next year, but never past
 * shell::kLastKeyYear.
 */
#include "exchange/import_window.h"

#include <chrono>

namespace tembrola::exchange {

namespace {
constexpr int kLastMonth = 12, kLastDay = 31;

shell::CivilDate lastExpandedDay(const shell::Today& today) {
  return {std::min(today.year + 1, shell::kLastKeyYear), kLastMonth, kLastDay};
}
}  // namespace

ImportWindow defaultImportWindow(const shell::Today& today) {
  using namespace std::chrono;
  const sys_days todayDays = year_month_day{year{today.year}, month{static_cast<unsigned>(today.month)},
                                            day{static_cast<unsigned>(today.day)}};
  const year_month_day first{todayDays - days{kDaysBeforeToday}};
  shell::CivilDate start{static_cast<int>(first.year()), static_cast<int>(static_cast<unsigned>(first.month())),
                         static_cast<int>(static_cast<unsigned>(first.day()))};
  // A first day that falls before kKeyBaseYear moves to 1 January of that year.
  if (start.year < shell::kKeyBaseYear) start = {shell::kKeyBaseYear, 1, 1};
  return {start, lastExpandedDay(today)};
}

ImportWindow importWindowFrom(const shell::CivilDate& first, const shell::Today& today) {
  return {first, lastExpandedDay(today)};
}

}  // namespace tembrola::exchange
