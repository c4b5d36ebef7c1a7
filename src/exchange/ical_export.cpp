#include "exchange/ical_export.h"

#include <libical/ical.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>

#include "exchange/entry_time.h"
#include "exchange/event_text.h"
#include "exchange/local_zone.h"
#include "shell/dates.h"

namespace tembrola::exchange {

namespace {
constexpr char kPermanent = 'P';
constexpr char kYearMarker = '*';
constexpr const char* kUidDomain = "@tembrola";

struct ComponentFree {
  void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// FNV-1a, 64 bits: a stable hash of the event text for the UID.
std::uint64_t textHash(std::string_view text) {
  constexpr std::uint64_t kOffset = 14695981039346656037ULL;
  constexpr std::uint64_t kPrime = 1099511628211ULL;
  std::uint64_t hash = kOffset;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= kPrime;
  }
  return hash;
}

std::string uidOf(char digit, const shell::EntryRecord& entry, int year, std::map<std::string, int>& seen) {
  const shell::DateKeyParts date = shell::splitDateKey(entry.key());
  char datePart[40];
  if (entry.status() == kPermanent)
    std::snprintf(datePart, sizeof datePart, "P%02d%02d", date.month, date.day);
  else
    std::snprintf(datePart, sizeof datePart, "%04d%02d%02d", year, date.month, date.day);
  char hash[20];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(textHash(entry.eventText())));
  std::string base = std::string(1, digit) + "-" + datePart + "-" + hash;
  const int repeat = seen[base]++;
  return base + "-" + std::to_string(repeat) + kUidDomain;
}

icalproperty* xProperty(const char* name, const std::string& value) {
  icalproperty* property = icalproperty_new_x(value.c_str());
  icalproperty_set_x_name(property, name);
  return property;
}

// The zone timed events are written in: the local zone by its name, with its VTIMEZONE;
// without a name for it, times are written in UTC.
class ExportZone {
 public:
  ExportZone() {
    name_ = localZoneName();
    if (name_) zone_ = icaltimezone_get_builtin_timezone(name_->c_str());
    // UTC itself has no VTIMEZONE: its times are written as UTC.
    if (zone_ == nullptr || icaltimezone_get_component(zone_) == nullptr) name_.reset();
  }

  // The property's value at that local wall-clock time, with TZID or in UTC.
  icalproperty* timed(icalproperty* property, icaltimetype wallClock) {
    wallClock.zone = nullptr;
    if (name_) {
      icalproperty_set_value(property, icalvalue_new_datetime(wallClock));
      icalproperty_add_parameter(property, icalparameter_new_tzid(name_->c_str()));
      used_ = true;
      return property;
    }
    std::tm local{};
    local.tm_year = wallClock.year - kTmBaseYear;
    local.tm_mon = wallClock.month - 1;
    local.tm_mday = wallClock.day;
    local.tm_hour = wallClock.hour;
    local.tm_min = wallClock.minute;
    local.tm_isdst = -1;
    const std::time_t instant = std::mktime(&local);
    icalproperty_set_value(property, icalvalue_new_datetime(
                                         icaltime_from_timet_with_zone(instant, 0, icaltimezone_get_utc_timezone())));
    return property;
  }

  // The zone's VTIMEZONE under the plain name, once a timed event uses it.
  void addTo(icalcomponent* calendar) const {
    if (!used_) return;
    icalcomponent* vtimezone = icalcomponent_new_clone(icaltimezone_get_component(zone_));
    if (icalproperty* tzid = icalcomponent_get_first_property(vtimezone, ICAL_TZID_PROPERTY))
      icalproperty_set_tzid(tzid, name_->c_str());
    icalcomponent_add_component(calendar, vtimezone);
  }

 private:
  static constexpr int kTmBaseYear = 1900;
  std::optional<std::string> name_;
  icaltimezone* zone_ = nullptr;
  bool used_ = false;
};

// The event of a timed entry lasts an hour, or to midnight when that comes first: a
// calendar shows an event that runs past midnight on the next day too.
icaltimetype endOf(const icaltimetype& start) {
  constexpr int kMinutesPerHour = 60, kHoursPerDay = 24;
  icaltimetype end = start;
  const int startMinute = start.hour * kMinutesPerHour + start.minute;
  const int endMinute = std::min(startMinute + kMinutesPerHour, kHoursPerDay * kMinutesPerHour);
  icaltime_adjust(&end, 0, 0, endMinute - startMinute, 0);
  return end;
}

icalcomponent* eventOf(const shell::EntryRecord& entry, const std::string& uid, std::time_t stamp, ExportZone& zone) {
  const shell::DateKeyParts date = shell::splitDateKey(entry.key());
  const int year = date.yearByte + shell::kKeyBaseYear;
  icaltimetype day = icaltime_null_date();
  day.year = year;
  day.month = date.month;
  day.day = date.day;
  day.is_date = 1;

  const std::string text = entryTextToUtf8(entry.eventText());
  const std::optional<EntryTime> time = entryTimeOf(text);

  icalcomponent* event = icalcomponent_new_vevent();
  icalcomponent_add_property(event, icalproperty_new_uid(uid.c_str()));
  icalcomponent_add_property(event,
                             icalproperty_new_dtstamp(icaltime_from_timet_with_zone(stamp, 0, icaltimezone_get_utc_timezone())));
  if (time) {
    icaltimetype start = icaltime_null_time();
    start.year = year, start.month = date.month, start.day = date.day;
    start.hour = time->hour, start.minute = time->minute;
    icalcomponent_add_property(event, zone.timed(icalproperty_new(ICAL_DTSTART_PROPERTY), start));
    icalcomponent_add_property(event, zone.timed(icalproperty_new(ICAL_DTEND_PROPERTY), endOf(start)));
  } else {
    icalproperty* start = icalproperty_new_dtstart(day);
    icalproperty_add_parameter(start, icalparameter_new_value(ICAL_VALUE_DATE));
    icalcomponent_add_property(event, start);
  }
  const std::string summary = time ? text.substr(kEntryTimeLength) : text;
  icalcomponent_add_property(event, icalproperty_new_summary(summary.c_str()));
  icalcomponent_add_property(event, xProperty(kStatusProperty, std::string(1, entry.status())));
  if (entry.status() == kPermanent) {
    icalrecurrencetype yearly;
    icalrecurrencetype_clear(&yearly);
    yearly.freq = ICAL_YEARLY_RECURRENCE;
    icalcomponent_add_property(event, icalproperty_new_rrule(yearly));
  }
  return event;
}
}  // namespace

std::string writeICalendar(const CalendarToExport& calendar, std::time_t stamp) {
  Component root(icalcomponent_new_vcalendar());
  icalcomponent_add_property(root.get(), icalproperty_new_prodid(kProductId));
  icalcomponent_add_property(root.get(), icalproperty_new_version("2.0"));
  icalcomponent_add_property(root.get(), icalproperty_new_calscale("GREGORIAN"));
  icalcomponent_add_property(root.get(), xProperty("X-WR-CALNAME", entryTextToUtf8(calendar.title)));

  std::map<std::string, int> seen;
  ExportZone zone;
  std::vector<icalcomponent*> events;
  for (const shell::EntryRecord& entry : calendar.entries) {
    if (entry.status() == kYearMarker) continue;
    const int year = entry.yearByte() + shell::kKeyBaseYear;
    events.push_back(eventOf(entry, uidOf(calendar.digit, entry, year, seen), stamp, zone));
  }
  zone.addTo(root.get());  // zones come before the events that use them
  for (icalcomponent* event : events) icalcomponent_add_component(root.get(), event);
  char* text = icalcomponent_as_ical_string_r(root.get());
  std::string out(text ? text : "");
  icalmemory_free_buffer(text);
  return out;
}

}  // namespace tembrola::exchange
