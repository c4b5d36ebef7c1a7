// The zone timed events are written in: the local zone by its name, with its VTIMEZONE;
// without a name for it, or when the zone is UTC itself (UTC, Etc/UTC, ...), times are
// written in UTC, which names no TZID. The VTIMEZONE holds only the observances the times
// written reach (as the big calendar programs write them): the zone's rules of those
// years, not its whole history.
#pragma once

#include <libical/ical.h>

#include <optional>
#include <string>

namespace tembrola::exchange {

class ExportZone {
 public:
  ExportZone();

  // The property's value at that local wall-clock time, with TZID or in UTC.
  icalproperty* timed(icalproperty* property, icaltimetype wallClock);

  // The zone's VTIMEZONE under the plain name, once a timed event uses it and unless the
  // calendar holds one under that name already.
  void addTo(icalcomponent* calendar) const;

 private:
  std::optional<std::string> name_;
  icaltimezone* zone_ = nullptr;
  bool used_ = false;
  icaltimetype earliest_ = icaltime_null_time();  // in UTC, once used
  icaltimetype latest_ = icaltime_null_time();
};

}  // namespace tembrola::exchange
