/*
 * Whole-day arithmetic on calendar dates goes through std::chrono day counts: a CivilDate becomes
 * a sys_days, is shifted or subtracted, then converts back. LocalDays::startOf turns an instant
 * into a local date and minute of day by adding the zone offset that localtime_r last gave. It
 * reads the offset again only when the instant falls in a different quarter hour from the previous
 * call.
 */
#include "exchange/local_days.h"

#include <chrono>
#include <tuple>

namespace tembrola::exchange {

namespace {
constexpr long kSecondsPerQuarterHour = 15 * 60;
constexpr long kSecondsPerMinute = 60;
constexpr long kSecondsPerDay = 24 * 60 * 60;

std::chrono::sys_days daysOf(const shell::CivilDate& date) {
  using namespace std::chrono;
  return year_month_day{year{date.year}, month{static_cast<unsigned>(date.month)}, day{static_cast<unsigned>(date.day)}};
}

shell::CivilDate civilOf(std::chrono::sys_days days) {
  const std::chrono::year_month_day date{days};
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day()))};
}

// Division that rounds toward negative infinity, where the built-in division rounds toward zero.
// floorDivide(-1, 900) is -1, but -1 / 900 is 0, so instants before the epoch still land in the
// right bucket and day.
long floorDivide(long a, long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

bool isBefore(const shell::CivilDate& a, const shell::CivilDate& b) {
  return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
}

long daysBetween(const shell::CivilDate& from, const shell::CivilDate& to) {
  return static_cast<long>((daysOf(to) - daysOf(from)).count());
}

shell::CivilDate addDays(const shell::CivilDate& date, long days) {
  return civilOf(daysOf(date) + std::chrono::days{days});
}

LocalStart LocalDays::startOf(std::time_t instant) {
  // Instants 0..899 share bucket 0, and 900..1799 share bucket 1.
  const long bucket = floorDivide(static_cast<long>(instant), kSecondsPerQuarterHour);
  // bucket_ starts at -1, which is also the real bucket of instants -900..-1, so known_ is what
  // forces the first call to read the offset.
  if (!known_ || bucket != bucket_) {
    std::tm local{};
    ::localtime_r(&instant, &local);
    offset_ = local.tm_gmtoff;
    bucket_ = bucket;
    known_ = true;
  }
  // Instant 3600 with offset -7200 gives wall -3600, day -1 and secondOfDay 82800, which is minute
  // 1380 (23:00) on the day before the epoch.
  const long wall = static_cast<long>(instant) + offset_;
  const long day = floorDivide(wall, kSecondsPerDay);
  const long secondOfDay = wall - day * kSecondsPerDay;
  return {civilOf(std::chrono::sys_days{std::chrono::days{day}}), static_cast<int>(secondOfDay / kSecondsPerMinute)};
}

}  // namespace tembrola::exchange
