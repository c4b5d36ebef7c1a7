// The time zones of a file's date-times: what each TZID names, and the instant of a time
// in its zone. A TZID is the file's own VTIMEZONE of that id, else the zone database's zone
// of that name (after a vendor's prefix, or for a Windows name); one nothing names leaves
// the time floating. A VTIMEZONE that begins after a time (a feed that wrote only recent
// rules) is read there by the zone database's zone of the same name, else by its earliest
// rules; one whose rules stop (transitions listed up to some year) is read after its last
// transition by the zone database's zone of the same name, where there is one. A wall-clock
// time that a change of clocks skips (02:30 on the morning clocks go forward) is read with
// the offset in force before the gap, as RFC 5545 asks: 03:30 once the clocks moved.
#pragma once

#include <libical/ical.h>

#include <ctime>
#include <map>
#include <string>

namespace tembrola::exchange {

class ZoneBook {
 public:
  // The zone of the TZID parameter of `property`, looked up in `calendar` first; nullptr
  // when there is none or nothing it names.
  icaltimezone* zoneOf(icalproperty* property, icalcomponent* calendar);
  // The zone a TZID value names, the same way; nullptr when nothing does.
  icaltimezone* zoneNamed(const char* id, icalcomponent* calendar);

  // The time with the zone of its property's TZID set; dates, UTC and zoned times stay as
  // they are.
  icaltimetype zoned(icalproperty* property, icaltimetype time, icalcomponent* calendar);

  // The UTC instant of a time; dates, floating times and times after the year 2200 are read
  // as UTC.
  std::time_t instantOf(const icaltimetype& time) const;

  // The zone database's zone by any of the names a TZID may give it, or nullptr.
  static icaltimezone* systemZone(const std::string& tzid);

 private:
  struct Coverage {
    icaltimetype firstRule;  // the earliest observance's start, floating
    icaltimetype lastRule;   // the latest transition when the rules stop, floating; null when they go on
    icaltimezone* sameName;  // the zone database's zone of that name, or nullptr
  };

  icaltimezone* fileZone(icalcomponent* calendar, const char* id);

  std::map<std::pair<icalcomponent*, std::string>, icaltimezone*> byTzid_;
  std::map<const icaltimezone*, Coverage> coverage_;  // the file's own zones
};

}  // namespace tembrola::exchange
