/*
 * Decides how the timed properties of exported events are written. At construction it looks up the
 * local zone's name among libical's built-in zones, and keeps that name only when libical has a
 * VTIMEZONE for it and it is not one of the UTC names. timed() then either tags the wall-clock
 * value with that TZID and widens the UTC range of times written, or turns the value into a UTC
 * time through the process's local time. addTo() must come after every timed() call, because it
 * cuts the VTIMEZONE to that range.
 */
#include "exchange/export_zone.h"

#include <algorithm>
#include <ctime>
#include <string_view>

#include "exchange/local_zone.h"

namespace tembrola::exchange {

namespace {
// std::tm counts years from 1900, so 2024 becomes a tm_year of 124.
constexpr int kTmBaseYear = 1900;

// Names of the zone database for UTC itself: a time there is written in UTC.
constexpr std::string_view kUtcNames[] = {"UTC",     "Etc/UTC",       "UCT",       "Etc/UCT", "Universal",
                                          "Etc/Universal", "Zulu",    "Etc/Zulu", "GMT",     "Etc/GMT",
                                          "GMT0",    "Etc/GMT0",      "GMT+0",     "Etc/GMT+0", "GMT-0",
                                          "Etc/GMT-0", "Greenwich",   "Etc/Greenwich"};

bool isUtcName(const std::string& name) {
  return std::find(std::begin(kUtcNames), std::end(kUtcNames), name) != std::end(kUtcNames);
}

// Matches the TZID of each VTIMEZONE already in the calendar, so a second addTo() on the same
// calendar adds nothing.
bool holdsZone(icalcomponent* calendar, const std::string& name) {
  for (icalcomponent* zone = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT); zone != nullptr;
       zone = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
    icalproperty* tzid = icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY);
    if (tzid != nullptr && icalproperty_get_tzid(tzid) != nullptr && name == icalproperty_get_tzid(tzid)) return true;
  }
  return false;
}
}  // namespace

ExportZone::ExportZone() {
  name_ = localZoneName();
  if (name_) zone_ = icaltimezone_get_builtin_timezone(name_->c_str());
  // UTC itself has no VTIMEZONE: its times are written as UTC.
  if (zone_ == nullptr || icaltimezone_get_component(zone_) == nullptr || isUtcName(*name_)) name_.reset();
}

icalproperty* ExportZone::timed(icalproperty* property, icaltimetype wallClock) {
  // Cleared so that the value is written as a plain wall-clock text: the TZID parameter, or the
  // UTC conversion below, gives it its zone.
  wallClock.zone = nullptr;
  if (name_) {
    icalproperty_set_value(property, icalvalue_new_datetime(wallClock));
    icalproperty_add_parameter(property, icalparameter_new_tzid(name_->c_str()));
    icaltimetype inZone = wallClock;
    inZone.zone = zone_;
    // The range is kept in UTC so that addTo() can compare the times of both DTSTART and DTEND in
    // one scale.
    const icaltimetype utc = icaltime_convert_to_zone(inZone, icaltimezone_get_utc_timezone());
    if (!used_ || icaltime_compare(utc, earliest_) < 0) earliest_ = utc;
    if (!used_ || icaltime_compare(utc, latest_) > 0) latest_ = utc;
    used_ = true;
    return property;
  }
  std::tm local{};
  local.tm_year = wallClock.year - kTmBaseYear;
  local.tm_mon = wallClock.month - 1;
  local.tm_mday = wallClock.day;
  local.tm_hour = wallClock.hour;
  local.tm_min = wallClock.minute;
  // A value of -1 lets mktime work out whether daylight saving applies at that local time.
  local.tm_isdst = -1;
  // mktime reads the fields as the process's local time: 14:30 in a zone at UTC+2 in summer gives
  // the instant of 12:30 UTC.
  const std::time_t instant = std::mktime(&local);
  icalproperty_set_value(property,
                         icalvalue_new_datetime(icaltime_from_timet_with_zone(instant, 0, icaltimezone_get_utc_timezone())));
  return property;
}

void ExportZone::addTo(icalcomponent* calendar) const {
  // used_ is set only while name_ holds a name, so *name_ and zone_ are present past this test.
  if (!used_ || holdsZone(calendar, *name_)) return;
  icalcomponent* vtimezone = icalcomponent_new_clone(icaltimezone_get_component(zone_));
  // The observances in force from the earliest time to the latest; the rules' own starts kept.
  icaltimezone_truncate_vtimezone(vtimezone, earliest_, latest_, 1);
  if (icalproperty* tzid = icalcomponent_get_first_property(vtimezone, ICAL_TZID_PROPERTY))
    icalproperty_set_tzid(tzid, name_->c_str());
  icalcomponent_add_component(calendar, vtimezone);
}

}  // namespace tembrola::exchange
