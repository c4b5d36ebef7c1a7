// Days and local times for reading events: whole-day arithmetic on calendar dates, and the
// local date and time of day of an instant, in the program's time zone.
#pragma once

#include <ctime>

#include "shell/dates.h"

namespace tembrola::exchange {

// A date with the minute of the day it starts at (-1: all day).
struct LocalStart {
  shell::CivilDate date;
  int minuteOfDay;
};

bool isBefore(const shell::CivilDate& a, const shell::CivilDate& b);
long daysBetween(const shell::CivilDate& from, const shell::CivilDate& to);  // to - from
shell::CivilDate addDays(const shell::CivilDate& date, long days);

// The local date and time of instants, remembering the zone's offset for the quarter hour
// last asked: a series asks for thousands of instants close together, and every time zone
// changes its offset on a quarter hour.
class LocalDays {
 public:
  LocalStart startOf(std::time_t instant);

 private:
  long bucket_ = -1;
  bool known_ = false;
  long offset_ = 0;  // seconds east of UTC
};

}  // namespace tembrola::exchange
