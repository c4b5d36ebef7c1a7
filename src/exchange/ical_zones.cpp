#include "exchange/ical_zones.h"

#include <algorithm>
#include <cstdlib>

#include "exchange/zone_names.h"

namespace tembrola::exchange {

namespace {
icaltimetype floating(icaltimetype time) {
  time.zone = nullptr;
  return time;
}

// The earliest DTSTART of the zone's observances.
icaltimetype earliestRule(icalcomponent* vtimezone) {
  icaltimetype earliest = icaltime_null_time();
  for (icalcomponent* rule = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); rule != nullptr;
       rule = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT)) {
    icalproperty* start = icalcomponent_get_first_property(rule, ICAL_DTSTART_PROPERTY);
    if (start == nullptr) continue;
    const icaltimetype time = floating(icalproperty_get_dtstart(start));
    if (icaltime_is_null_time(time)) continue;
    if (icaltime_is_null_time(earliest) || icaltime_compare(time, earliest) < 0) earliest = time;
  }
  return earliest;
}

constexpr int kTransitionsCounted = 1000;  // of a rule with COUNT, looked at to find its last

icaltimetype later(const icaltimetype& a, const icaltimetype& b) {
  if (icaltime_is_null_time(a)) return b;
  if (icaltime_is_null_time(b)) return a;
  return icaltime_compare(a, b) < 0 ? b : a;
}

// The last transition of an observance, floating; `endless` is set when its rule never ends.
icaltimetype lastTransition(icalcomponent* observance, bool& endless) {
  icalproperty* startProperty = icalcomponent_get_first_property(observance, ICAL_DTSTART_PROPERTY);
  if (startProperty == nullptr) return icaltime_null_time();
  const icaltimetype start = floating(icalproperty_get_dtstart(startProperty));
  icaltimetype last = start;
  for (icalproperty* p = icalcomponent_get_first_property(observance, ICAL_RDATE_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(observance, ICAL_RDATE_PROPERTY)) {
    const icaldatetimeperiodtype date = icalproperty_get_rdate(p);
    last = later(last, floating(icaltime_is_null_time(date.time) ? date.period.start : date.time));
  }
  for (icalproperty* p = icalcomponent_get_first_property(observance, ICAL_RRULE_PROPERTY); p != nullptr;
       p = icalcomponent_get_next_property(observance, ICAL_RRULE_PROPERTY)) {
    const icalrecurrencetype rule = icalproperty_get_rrule(p);
    if (!icaltime_is_null_time(rule.until)) {
      last = later(last, floating(rule.until));
    } else if (rule.count > 0 && !icaltime_is_null_time(start)) {
      icalrecur_iterator* steps = icalrecur_iterator_new(rule, start);
      if (steps == nullptr) continue;
      int seen = 0;
      for (icaltimetype next; seen < kTransitionsCounted && !icaltime_is_null_time(next = icalrecur_iterator_next(steps)); ++seen)
        last = later(last, floating(next));
      icalrecur_iterator_free(steps);
      if (seen == kTransitionsCounted) endless = true;
    } else {
      endless = true;
    }
  }
  return last;
}

// The latest transition of a zone whose rules all stop; null when one goes on for ever.
icaltimetype latestRule(icalcomponent* vtimezone) {
  icaltimetype latest = icaltime_null_time();
  bool endless = false;
  for (icalcomponent* rule = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT); rule != nullptr;
       rule = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT))
    latest = later(latest, lastTransition(rule, endless));
  return endless ? icaltime_null_time() : latest;
}

// Whether a yearly or monthly rule can never name a day: a weekday numbered past the fifth
// of a month (past the 53rd of a year), or a day of the month that none of its months has.
// libical searches for such a day from the zone's first year on.
bool namesNoDay(const icalrecurrencetype& rule) {
  constexpr int kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  constexpr int kWeeksInMonth = 5, kWeeksInYear = 53;
  const bool withinMonths = rule.freq == ICAL_MONTHLY_RECURRENCE || rule.by_month[0] != ICAL_RECURRENCE_ARRAY_MAX;
  const int weeks = withinMonths ? kWeeksInMonth : kWeeksInYear;
  bool anyDay = rule.by_day[0] == ICAL_RECURRENCE_ARRAY_MAX;
  for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
    anyDay = anyDay || std::abs(icalrecurrencetype_day_position(rule.by_day[i])) <= weeks;
  if (!anyDay) return true;
  int longestMonth = 31;
  if (rule.by_month[0] != ICAL_RECURRENCE_ARRAY_MAX) {
    longestMonth = 0;
    for (int i = 0; i < ICAL_BY_MONTH_SIZE && rule.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
      const int month = icalrecurrencetype_month_month(rule.by_month[i]);
      if (month >= 1 && month <= 12) longestMonth = std::max(longestMonth, kDaysInMonth[month - 1]);
    }
  }
  bool anyMonthDay = rule.by_month_day[0] == ICAL_RECURRENCE_ARRAY_MAX;
  for (int i = 0; i < ICAL_BY_MONTHDAY_SIZE && rule.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
    anyMonthDay = anyMonthDay || std::abs(static_cast<int>(rule.by_month_day[i])) <= longestMonth;
  return !anyMonthDay;
}

// Whether every rule of the zone's observances changes the clocks at most monthly on a day
// that exists: a rule of days or shorter steps names no real zone, and libical would step
// through it for minutes (one of seconds on 30 February never matches); one that names no
// day (the 31st Sunday of October) it would search for from the zone's first year on.
bool hasZoneRules(icalcomponent* vtimezone) {
  for (icalcomponent* observance = icalcomponent_get_first_component(vtimezone, ICAL_ANY_COMPONENT);
       observance != nullptr; observance = icalcomponent_get_next_component(vtimezone, ICAL_ANY_COMPONENT))
    for (icalproperty* p = icalcomponent_get_first_property(observance, ICAL_RRULE_PROPERTY); p != nullptr;
         p = icalcomponent_get_next_property(observance, ICAL_RRULE_PROPERTY)) {
      const icalrecurrencetype rule = icalproperty_get_rrule(p);
      if (rule.freq != ICAL_YEARLY_RECURRENCE && rule.freq != ICAL_MONTHLY_RECURRENCE) return false;
      if (namesNoDay(rule)) return false;
    }
  return true;
}

// The seconds east of UTC the zone's rules give a wall-clock time.
long offsetAt(const icaltimetype& wallClock, icaltimezone* zone) {
  const icaltimetype utcFields = floating(wallClock);
  const std::time_t asUtc = icaltime_as_timet_with_zone(utcFields, icaltimezone_get_utc_timezone());
  return static_cast<long>(asUtc - icaltime_as_timet_with_zone(wallClock, zone));
}

// The instant of a wall-clock time in a zone. A time in the gap a change of clocks leaves
// is read with the offset before the gap: of the offset libical used and the one in force
// at the instant it gave, the smaller (clocks that skip an hour go forward).
std::time_t instantIn(const icaltimetype& wallClock, icaltimezone* zone) {
  const std::time_t instant = icaltime_as_timet_with_zone(wallClock, zone);
  icaltimezone* utc = icaltimezone_get_utc_timezone();
  const std::time_t fieldsAsUtc = icaltime_as_timet_with_zone(floating(wallClock), utc);
  const icaltimetype back = icaltime_from_timet_with_zone(instant, 0, zone);
  const std::time_t backAsUtc = icaltime_as_timet_with_zone(floating(back), utc);
  if (backAsUtc == fieldsAsUtc) return instant;
  const std::time_t used = fieldsAsUtc - instant;       // the offset libical read the time with
  const std::time_t inForce = backAsUtc - instant;      // the offset at the instant it gave
  return fieldsAsUtc - std::min(used, inForce);
}
}  // namespace

icaltimezone* ZoneBook::systemZone(const std::string& tzid) {
  for (const std::string& name : zoneNameCandidates(tzid)) {
    if (name == "UTC" || name == "Etc/UTC" || name == "GMT" || name == "Z") return icaltimezone_get_utc_timezone();
    if (icaltimezone* zone = icaltimezone_get_builtin_timezone(name.c_str())) return zone;
  }
  return nullptr;
}

icaltimezone* ZoneBook::fileZone(icalcomponent* calendar, const char* id) {
  icaltimezone* zone = icalcomponent_get_timezone(calendar, id);
  if (zone == nullptr || coverage_.count(zone) != 0) return zone;
  if (icalcomponent* vtimezone = icaltimezone_get_component(zone); vtimezone != nullptr && !hasZoneRules(vtimezone))
    return nullptr;  // the zone database's zone of the name, if any, stands in
  Coverage coverage{icaltime_null_time(), icaltime_null_time(), systemZone(id)};
  if (icalcomponent* vtimezone = icaltimezone_get_component(zone)) {
    coverage.firstRule = earliestRule(vtimezone);
    coverage.lastRule = latestRule(vtimezone);
    if (coverage.sameName == nullptr) {
      icalproperty* location = icalcomponent_get_first_property(vtimezone, ICAL_LOCATION_PROPERTY);
      for (icalproperty* p = icalcomponent_get_first_property(vtimezone, ICAL_X_PROPERTY); p != nullptr && !location;
           p = icalcomponent_get_next_property(vtimezone, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(p);
        if (name != nullptr && std::string(name) == "X-LIC-LOCATION") location = p;
      }
      if (location != nullptr) {
        const char* value = icalproperty_get_value_as_string(location);
        if (value != nullptr) coverage.sameName = systemZone(value);
      }
    }
  }
  coverage_[zone] = coverage;
  return zone;
}

icaltimezone* ZoneBook::zoneOf(icalproperty* property, icalcomponent* calendar) {
  icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
  if (tzid == nullptr) return nullptr;
  return zoneNamed(icalparameter_get_tzid(tzid), calendar);
}

icaltimezone* ZoneBook::zoneNamed(const char* id, icalcomponent* calendar) {
  if (id == nullptr || *id == '\0') return nullptr;
  const auto key = std::make_pair(calendar, std::string(id));
  if (const auto found = byTzid_.find(key); found != byTzid_.end()) return found->second;
  icaltimezone* zone = fileZone(calendar, id);
  if (zone == nullptr) zone = systemZone(id);
  byTzid_[key] = zone;
  return zone;
}

icaltimetype ZoneBook::zoned(icalproperty* property, icaltimetype time, icalcomponent* calendar) {
  if (time.is_date || icaltime_is_utc(time) || time.zone != nullptr) return time;
  if (icaltimezone* zone = zoneOf(property, calendar)) icaltime_set_timezone(&time, zone);
  return time;
}

std::time_t ZoneBook::instantOf(const icaltimetype& time) const {
  icaltimezone* utc = icaltimezone_get_utc_timezone();
  // Far beyond any date a calendar holds, a zone's offset matters to nobody, and libical
  // would work out every change of clocks up to that year first (seconds for year 9999).
  constexpr int kLatestZonedYear = 2200;
  if (time.is_date || time.zone == nullptr || time.year > kLatestZonedYear)
    return icaltime_as_timet_with_zone(floating(time), utc);
  auto* zone = const_cast<icaltimezone*>(time.zone);
  const auto covered = coverage_.find(zone);
  if (covered == coverage_.end()) return instantIn(time, zone);
  const Coverage& coverage = covered->second;
  const bool afterLast = !icaltime_is_null_time(coverage.lastRule) && icaltime_compare(floating(time), coverage.lastRule) > 0;
  if (afterLast && coverage.sameName != nullptr) return instantIn(time, coverage.sameName);
  if (icaltime_is_null_time(coverage.firstRule) || icaltime_compare(floating(time), coverage.firstRule) >= 0)
    return instantIn(time, zone);
  if (coverage.sameName != nullptr) return instantIn(time, coverage.sameName);
  // Before the zone's first rule: the offset its rules give the same day and hour a year
  // after they begin, when every observance has started.
  icaltimetype sameDayLater = floating(time);
  sameDayLater.year = coverage.firstRule.year + 1;
  if (sameDayLater.month == 2 && sameDayLater.day == 29) sameDayLater.day = 28;
  icaltime_set_timezone(&sameDayLater, zone);
  const long offset = offsetAt(sameDayLater, zone);
  return icaltime_as_timet_with_zone(floating(time), utc) - offset;
}

}  // namespace tembrola::exchange
