/*
 * Reads local time for the date and time texts and works out how long remains until the minute
 * changes.
 */
#include "platform/clock.h"

#include <cstdio>
#include <ctime>

namespace tembrola::platform {

namespace {
std::tm localNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}
}  // namespace

std::string SystemClock::dateText() {
  const std::tm t = localNow();
  char text[32];
  // tm_mon counts from 0 and tm_year from 1900, so month index 2 prints as "03".
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900);
  return text;
}

std::string SystemClock::timeText() {
  const std::tm t = localNow();
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  return text;
}

std::chrono::milliseconds SystemClock::untilNextMinute() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto sinceMinute = now.time_since_epoch() % minutes(1);
  // At 12.3 s into a minute this gives 47 700 ms plus 5 ms, so the wake-up lands just after the
  // change, not before it.
  return duration_cast<milliseconds>(minutes(1) - sinceMinute) + milliseconds(5);
}

}  // namespace tembrola::platform
