/*
 * Turns table entries into iCalendar text with libical. writeICalendar builds a VCALENDAR and
 * makes a VEVENT of each entry except year markers through eventOf. It holds the events back until
 * the shared ExportZone has seen every timed value, so that the VTIMEZONE can be added ahead of
 * them. writeEventObject does the same for a single entry, under a UID the caller gives. uidOf
 * keeps a map of the UID bases already built, so entries with the same date and text get
 * increasing numbers.
 */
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
#include "exchange/export_zone.h"
#include "shell/dates.h"

namespace tembrola::exchange {

namespace {
constexpr char kPermanent = 'P';
constexpr char kYearMarker = '*';
constexpr const char* kUidDomain = "@tembrola";

// icalcomponent_free frees a component together with the components added to it, so once they are
// added, the events and the VTIMEZONE belong to the root.
struct ComponentFree {
  void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// FNV-1a, 64 bits: a stable hash of the event text for the UID.
std::uint64_t textHash(std::string_view text) {
  // The 64-bit FNV offset basis and prime.
  constexpr std::uint64_t kOffset = 14695981039346656037ULL;
  constexpr std::uint64_t kPrime = 1099511628211ULL;
  std::uint64_t hash = kOffset;
  for (char c : text) {
    // Each byte is taken as unsigned, so text bytes above 127 hash the same on every platform.
    hash ^= static_cast<unsigned char>(c);
    hash *= kPrime;
  }
  return hash;
}

// For digit '3' and a temporary entry on 5 March 2024, the base is "3-20240305-" followed by the
// hash in 16 hex digits. The first such entry ends in "-0@tembrola", and a second with the same
// date and text ends in "-1".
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
  // operator[] starts an unseen base at 0, and the post-increment hands out 0, 1, 2 and so on per
  // base. The same map must therefore serve every entry of one export.
  const int repeat = seen[base]++;
  return base + "-" + std::to_string(repeat) + kUidDomain;
}

// The x-property takes its value when it is made and its name afterwards.
icalproperty* xProperty(const char* name, const std::string& value) {
  icalproperty* property = icalproperty_new_x(value.c_str());
  icalproperty_set_x_name(property, name);
  return property;
}

// The event of a timed entry lasts an hour, or to midnight when that comes first: a
// calendar shows an event that runs past midnight on the next day too.
icaltimetype endOf(const icaltimetype& start) {
  constexpr int kMinutesPerHour = 60, kHoursPerDay = 24;
  icaltimetype end = start;
  const int startMinute = start.hour * kMinutesPerHour + start.minute;
  // Start 23:30 gives startMinute 1410, and the cap of 1440 leaves 30 minutes, so the end is 00:00
  // of the next day. A start of 10:15 gets the full 60 minutes and ends at 11:15.
  const int endMinute = std::min(startMinute + kMinutesPerHour, kHoursPerDay * kMinutesPerHour);
  icaltime_adjust(&end, 0, 0, endMinute - startMinute, 0);
  return end;
}

icalcomponent* eventOf(const shell::EntryRecord& entry, const std::string& uid, std::time_t stamp, ExportZone& zone) {
  const shell::DateKeyParts date = shell::splitDateKey(entry.key());
  // The key holds the year as an offset from kKeyBaseYear.
  const int year = date.yearByte + shell::kKeyBaseYear;
  icaltimetype day = icaltime_null_date();
  day.year = year;
  day.month = date.month;
  day.day = date.day;
  day.is_date = 1;

  // The text is converted before the time is looked for, so entryTimeOf and the SUMMARY see the
  // same UTF-8 characters.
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
    // DTEND also goes through timed(), so it carries the same TZID as DTSTART and widens the
    // zone's range too.
    icalcomponent_add_property(event, zone.timed(icalproperty_new(ICAL_DTEND_PROPERTY), endOf(start)));
  } else {
    icalproperty* start = icalproperty_new_dtstart(day);
    icalproperty_add_parameter(start, icalparameter_new_value(ICAL_VALUE_DATE));
    icalcomponent_add_property(event, start);
  }
  // A timed entry's SUMMARY drops the first kEntryTimeLength characters; min keeps substr in range
  // for a text shorter than that.
  const std::string summary = time ? text.substr(std::min(kEntryTimeLength, text.size())) : text;
  icalcomponent_add_property(event, icalproperty_new_summary(summary.c_str()));
  icalcomponent_add_property(event, xProperty(kStatusProperty, std::string(1, entry.status())));
  if (entry.status() == kPermanent) {
    icalrecurrencetype yearly;
    // Clearing leaves the rule's lists empty and without count or until, so only the frequency is
    // set.
    icalrecurrencetype_clear(&yearly);
    yearly.freq = ICAL_YEARLY_RECURRENCE;
    icalcomponent_add_property(event, icalproperty_new_rrule(yearly));
  }
  return event;
}

Component newCalendar() {
  Component root(icalcomponent_new_vcalendar());
  icalcomponent_add_property(root.get(), icalproperty_new_prodid(kProductId));
  icalcomponent_add_property(root.get(), icalproperty_new_version("2.0"));
  icalcomponent_add_property(root.get(), icalproperty_new_calscale("GREGORIAN"));
  return root;
}

std::string textOf(icalcomponent* root) {
  // The buffer from the _r call belongs to the caller: it is copied and then freed, and a null
  // result gives an empty text.
  char* text = icalcomponent_as_ical_string_r(root);
  std::string out(text ? text : "");
  icalmemory_free_buffer(text);
  return out;
}
}  // namespace

std::string writeICalendar(const CalendarToExport& calendar, std::time_t stamp) {
  Component root = newCalendar();
  icalcomponent_add_property(root.get(), xProperty("X-WR-CALNAME", entryTextToUtf8(calendar.title)));

  std::map<std::string, int> seen;
  ExportZone zone;
  std::vector<icalcomponent*> events;
  for (const shell::EntryRecord& entry : calendar.entries) {
    // Year markers are skipped before uidOf, so they use up no UID number.
    if (entry.status() == kYearMarker) continue;
    const int year = entry.yearByte() + shell::kKeyBaseYear;
    events.push_back(eventOf(entry, uidOf(calendar.digit, entry, year, seen), stamp, zone));
  }
  zone.addTo(root.get());  // zones come before the events that use them
  // Until they are added here, the events are held only through raw pointers.
  for (icalcomponent* event : events) icalcomponent_add_component(root.get(), event);
  return textOf(root.get());
}

std::string writeEventObject(const shell::EntryRecord& entry, const std::string& uid, std::time_t stamp) {
  Component root = newCalendar();
  ExportZone zone;
  // A fresh ExportZone per object, so its VTIMEZONE covers only this event's times.
  icalcomponent* event = eventOf(entry, uid, stamp, zone);
  zone.addTo(root.get());
  icalcomponent_add_component(root.get(), event);
  return textOf(root.get());
}

}  // namespace tembrola::exchange
