/*
 * Parses a server's iCalendar object, edits its events in place and writes the whole tree back as
 * text. reviseEventObject prepares and parses the text, then runs Reviser's steps in a fixed
 * order: leaveOut drops overrides and adds EXDATEs, change rewrites SUMMARY and moves the start
 * and end, and cover resets an all-day span. Each step edits the master event, the VEVENT without
 * RECURRENCE-ID, and each edited event goes through touched, which sets DTSTAMP from the given
 * stamp and raises SEQUENCE once per run. A problem in any step ends the run with a ReadError and
 * no text.
 */
#include "exchange/event_revision.h"

#include <libical/ical.h>

#include <algorithm>
#include <memory>
#include <set>

#include "exchange/entry_time.h"
#include "exchange/event_text.h"
#include "exchange/export_zone.h"
#include "exchange/ical_zones.h"
#include "exchange/local_days.h"
#include "exchange/rule_steps.h"

namespace tembrola::exchange {

namespace {
constexpr long kSecondsPerMinute = 60;
constexpr long kSecondsPerHour = 3600;
constexpr long kSecondsPerDay = 86400;

// Lets unique_ptr free the parsed root, so every return in reviseEventObject releases the tree
// with the components it holds.
struct ComponentFree {
  void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// The events are gathered into a vector first, so callers can remove and free some of them while
// walking the list.
std::vector<icalcomponent*> eventsOf(icalcomponent* calendar) {
  std::vector<icalcomponent*> events;
  for (icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); event != nullptr;
       event = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
    events.push_back(event);
  return events;
}

// The buffer icaltime_as_ical_string_r returns belongs to the caller; it is copied and freed here,
// and a null result gives an empty string.
std::string valueText(const icaltimetype& time) {
  char* text = icaltime_as_ical_string_r(time);
  std::string out(text != nullptr ? text : "");
  icalmemory_free_buffer(text);
  return out;
}

// Null when the property has no TZID parameter, as for a floating or UTC time.
const char* tzidOf(icalproperty* property) {
  icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
  return tzid != nullptr ? icalparameter_get_tzid(tzid) : nullptr;
}

// The TZID as text; "" for a floating or UTC time, which names none.
std::string tzidText(icalproperty* property) {
  const char* tzid = tzidOf(property);
  return tzid != nullptr ? tzid : "";
}

// Every property of the kind goes, not just the first, so replace leaves exactly one behind.
void removeProperties(icalcomponent* event, icalproperty_kind kind) {
  while (icalproperty* property = icalcomponent_get_first_property(event, kind)) {
    icalcomponent_remove_property(event, property);
    icalproperty_free(property);
  }
}

shell::CivilDate dayOf(const ImportedEntry& entry) { return {entry.year, entry.month, entry.day}; }

// Only the calendar day changes, through addDays; hour, minute, zone and is_date stay as they
// were.
icaltimetype shiftedDay(icaltimetype time, long days) {
  const shell::CivilDate day = addDays({time.year, time.month, time.day}, days);
  time.year = day.year, time.month = day.month, time.day = day.day;
  return time;
}

// A date-time property set to `time` in the zone the TZID names (kept from before).
icalproperty* timedProperty(icalproperty_kind kind, const icaltimetype& time, const char* tzid) {
  icalproperty* property = icalproperty_new(kind);
  icaltimetype wall = time;
  // With the zone cleared the value is written as a plain wall time, so only the TZID parameter
  // names its zone, and without one the time is floating.
  wall.zone = nullptr;
  icalproperty_set_value(property, icalvalue_new_datetime(wall));
  if (tzid != nullptr) icalproperty_add_parameter(property, icalparameter_new_tzid(tzid));
  return property;
}

icalproperty* dateProperty(icalproperty_kind kind, icaltimetype day) {
  // A date value carries no time of day; VALUE=DATE is added so the property is read as a date.
  day.is_date = 1;
  day.hour = day.minute = day.second = 0;
  day.zone = nullptr;
  icalproperty* property = icalproperty_new(kind);
  icalproperty_set_value(property, icalvalue_new_date(day));
  icalproperty_add_parameter(property, icalparameter_new_value(ICAL_VALUE_DATE));
  return property;
}

// The text after a leading "HH:MM ".
std::string summaryPart(const std::string& text) {
  // Only a text whose start passes entryTimeOf is cut; "23:00" alone has five characters, so min
  // clamps the cut to the end and the summary is empty.
  return entryTimeOf(text) ? text.substr(std::min(kEntryTimeLength, text.size())) : text;
}

class Reviser {
 public:
  Reviser(icalcomponent* calendar, std::time_t stamp) : calendar_(calendar), stamp_(stamp) {}

  std::optional<std::string> leaveOut(const std::vector<std::string>& occurrences) {
    for (const std::string& occurrence : occurrences) {
      // A bad occurrence ends the whole revision; edits made for earlier occurrences are dropped
      // with the tree, since reviseEventObject then returns no text.
      const icaltimetype id = icaltime_from_string(occurrence.c_str());
      if (icaltime_is_null_time(id)) return "the occurrence " + occurrence + " is not a date";
      for (icalcomponent* event : eventsOf(calendar_)) {
        icalproperty* recurrence = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
        // Compared as text, so an override is removed only when its RECURRENCE-ID prints exactly
        // as the occurrence string, including any trailing Z.
        if (recurrence != nullptr && valueText(icalproperty_get_recurrenceid(recurrence)) == occurrence) {
          icalcomponent_remove_component(calendar_, event);
          icalcomponent_free(event);
        }
      }
      icalcomponent* master = masterEvent();
      if (master == nullptr) continue;  // only the moved occurrence was here: it is gone now
      icalproperty* start = icalcomponent_get_first_property(master, ICAL_DTSTART_PROPERTY);
      icalproperty* exdate = icalproperty_new(ICAL_EXDATE_PROPERTY);
      icaltimetype value = id;
      // A UTC id keeps the UTC zone so the EXDATE is written with Z; any other id is written as a
      // wall time.
      value.zone = icaltime_is_utc(id) ? icaltimezone_get_utc_timezone() : nullptr;
      if (id.is_date) {
        icalproperty_set_value(exdate, icalvalue_new_date(value));
        icalproperty_add_parameter(exdate, icalparameter_new_value(ICAL_VALUE_DATE));
      } else {
        icalproperty_set_value(exdate, icalvalue_new_datetime(value));
        // A non-UTC date-time takes the master DTSTART's TZID, so the excluded time is read in the
        // same zone as the occurrences it names.
        const char* tzid = start != nullptr ? tzidOf(start) : nullptr;
        if (tzid != nullptr && !icaltime_is_utc(id)) icalproperty_add_parameter(exdate, icalparameter_new_tzid(tzid));
      }
      icalcomponent_add_property(master, exdate);
      touched(master);
    }
    return std::nullopt;
  }

  std::optional<std::string> change(const EntryChange& change) {
    icalcomponent* master = masterEvent();
    if (master == nullptr) return std::string("the object holds no event to change");
    const std::string before = summaryPart(change.before.text);
    const std::string after = summaryPart(change.after.text);
    // SUMMARY is rewritten only when the text after the time differs, so a date-only change leaves
    // it untouched.
    if (before != after) {
      removeProperties(master, ICAL_SUMMARY_PROPERTY);
      icalcomponent_add_property(master, icalproperty_new_summary(entryTextToUtf8(after).c_str()));
    }
    const std::optional<EntryTime> oldTime = entryTimeOf(change.before.text);
    const std::optional<EntryTime> newTime = entryTimeOf(change.after.text);
    const long shift = daysBetween(dayOf(change.before), dayOf(change.after));
    // Both untimed, or both timed with equal hour and minute: "09:30 a" to "09:30 b" is the same
    // time, "09:30 a" to "a" is not.
    const bool sameTime = oldTime.has_value() == newTime.has_value() &&
                          (!oldTime || (oldTime->hour == newTime->hour && oldTime->minute == newTime->minute));
    if (shift != 0 || !sameTime) {
      if (auto problem = move(master, change, shift, sameTime, newTime)) return problem;
    }
    // Runs even when neither the summary nor the time changed, so DTSTAMP and SEQUENCE still move.
    touched(master);
    return std::nullopt;
  }

  // An all-day event set to cover the days: DTSTART the first, DTEND the day after the last.
  std::optional<std::string> cover(const DaySpan& days) {
    icalcomponent* master = masterEvent();
    if (master == nullptr) return std::string("the object holds no event to change");
    icalproperty* startProperty = icalcomponent_get_first_property(master, ICAL_DTSTART_PROPERTY);
    // Timed and repeating events are refused; only a single all-day event is reset this way.
    if (startProperty == nullptr || !icalproperty_get_dtstart(startProperty).is_date ||
        icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY) != nullptr)
      return std::string("the event is not a single all-day event");
    const auto dateOf = [](const shell::CivilDate& day) {
      icaltimetype time = icaltime_null_date();
      time.year = day.year, time.month = day.month, time.day = day.day;
      return time;
    };
    replace(master, ICAL_DTSTART_PROPERTY, dateProperty(ICAL_DTSTART_PROPERTY, dateOf(days.first)));
    // A DURATION would compete with the new DTEND, so it is removed.
    removeProperties(master, ICAL_DURATION_PROPERTY);
    // DTEND is exclusive: covering the 3rd and 4th writes DTSTART the 3rd and DTEND the 5th.
    replace(master, ICAL_DTEND_PROPERTY, dateProperty(ICAL_DTEND_PROPERTY, dateOf(addDays(days.last, 1))));
    touched(master);
    return std::nullopt;
  }

 private:
  // The event that is not an override of one occurrence.
  icalcomponent* masterEvent() const {
    // Overrides carry RECURRENCE-ID; the first VEVENT without one is taken.
    for (icalcomponent* event : eventsOf(calendar_))
      if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) == nullptr) return event;
    return nullptr;
  }

  std::optional<std::string> move(icalcomponent* event, const EntryChange& change, long shift, bool sameTime,
                                  const std::optional<EntryTime>& newTime) {
    icalproperty* startProperty = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (startProperty == nullptr) return std::string("the event has no DTSTART");
    const icaltimetype start = icalproperty_get_dtstart(startProperty);
    const std::string tzid = tzidText(startProperty);
    icalproperty* endProperty = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY);
    const icaltimetype end = endProperty != nullptr ? icalproperty_get_dtend(endProperty) : icaltime_null_time();
    icalproperty* durationProperty = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY);

    if (!newTime) {  // all day: the event's own days move by the shift
      // A timed event made all-day takes the entry's new day rather than shifting its own start.
      const icaltimetype day = start.is_date ? shiftedDay(start, shift) : [&] {
        icaltimetype d = icaltime_null_date();
        d.year = change.after.year, d.month = change.after.month, d.day = change.after.day;
        return d;
      }();
      replace(event, ICAL_DTSTART_PROPERTY, dateProperty(ICAL_DTSTART_PROPERTY, day));
      // The end is shifted only when start and end were both dates; otherwise DTEND is dropped and
      // the event covers its one start day.
      if (endProperty != nullptr && start.is_date && end.is_date)
        replace(event, ICAL_DTEND_PROPERTY, dateProperty(ICAL_DTEND_PROPERTY, shiftedDay(end, shift)));
      else
        removeProperties(event, ICAL_DTEND_PROPERTY);
      // A timed event's DURATION does not fit a date start, so it goes; an all-day event keeps its
      // DURATION.
      if (durationProperty != nullptr && !start.is_date) removeProperties(event, ICAL_DURATION_PROPERTY);
      return std::nullopt;
    }
    if (sameTime && !start.is_date) {  // the same time on another day, in the event's own zone
      replace(event, ICAL_DTSTART_PROPERTY, shiftedTimed(ICAL_DTSTART_PROPERTY, start, shift, tzid));
      // The end keeps its own TZID, which may differ from the start's.
      if (endProperty != nullptr && !end.is_date)
        replace(event, ICAL_DTEND_PROPERTY, shiftedTimed(ICAL_DTEND_PROPERTY, end, shift, tzidText(endProperty)));
      return std::nullopt;
    }
    // A new time of day: the event starts then in the local zone and keeps its length, or
    // lasts an hour (to midnight at the latest) when it had no time before.
    long seconds = kSecondsPerHour;
    if (!start.is_date) {
      // DURATION wins; else the length is DTEND minus DTSTART as instants in their own zones, so
      // ends in another zone still give the true length. Negative lengths become zero.
      if (durationProperty != nullptr)
        seconds = icaldurationtype_as_int(icalproperty_get_duration(durationProperty));
      else if (endProperty != nullptr && !end.is_date)
        seconds = static_cast<long>(zones_.instantOf(inZone(end, zoneOf(endProperty))) -
                                    zones_.instantOf(inZone(start, zoneOf(startProperty))));
      seconds = std::max(0L, seconds);
    }
    icaltimetype wall = icaltime_null_time();
    wall.year = change.after.year, wall.month = change.after.month, wall.day = change.after.day;
    wall.hour = newTime->hour, wall.minute = newTime->minute;
    if (start.is_date) {
      // A former all-day event is cut at midnight: a new time of 23:30 gives 86400 - 84600 = 1800,
      // so it lasts 30 minutes instead of an hour.
      const long toMidnight = kSecondsPerDay - (newTime->hour * kSecondsPerHour + newTime->minute * kSecondsPerMinute);
      seconds = std::min(seconds, toMidnight);
    }
    ExportZone zone;
    // DTSTART and DTEND are both written through the same ExportZone in the local zone, and addTo
    // runs after both are made.
    replace(event, ICAL_DTSTART_PROPERTY, zone.timed(icalproperty_new(ICAL_DTSTART_PROPERTY), wall));
    // The old DURATION is removed so the new DTEND alone gives the length.
    removeProperties(event, ICAL_DURATION_PROPERTY);
    replace(event, ICAL_DTEND_PROPERTY, zone.timed(icalproperty_new(ICAL_DTEND_PROPERTY), wallClockAdd(wall, seconds)));
    zone.addTo(calendar_);
    return std::nullopt;
  }

  static icaltimetype inZone(icaltimetype time, icaltimezone* zone) {
    // A UTC time keeps its zone; any other takes the one its TZID names.
    if (!icaltime_is_utc(time)) time.zone = zone;
    return time;
  }

  icaltimezone* zoneOf(icalproperty* property) const {
    const char* tzid = tzidOf(property);
    // No TZID, or one the book cannot resolve, reads as UTC, so two floating times still give
    // their plain difference.
    if (tzid == nullptr) return icaltimezone_get_utc_timezone();
    if (icaltimezone* zone = zones_.zoneNamed(tzid, calendar_)) return zone;
    return icaltimezone_get_utc_timezone();
  }

  static icalproperty* shiftedTimed(icalproperty_kind kind, const icaltimetype& time, long shift, const std::string& tzid) {
    icalproperty* property = timedProperty(kind, shiftedDay(time, shift), tzid.empty() ? nullptr : tzid.c_str());
    // The UTC value replaces the wall value so it is written with Z.
    if (icaltime_is_utc(time)) {
      // A UTC time carries no TZID, whatever zone name it was read under.
      icaltimetype utc = shiftedDay(time, shift);
      icalproperty_set_value(property, icalvalue_new_datetime(utc));
      icalproperty_remove_parameter_by_kind(property, ICAL_TZID_PARAMETER);
    }
    return property;
  }

  // The property passed in is added to the event after every old one of its kind is removed.
  static void replace(icalcomponent* event, icalproperty_kind kind, icalproperty* property) {
    removeProperties(event, kind);
    icalcomponent_add_property(event, property);
  }

  // A changed event says when it was changed and counts the change.
  void touched(icalcomponent* event) {
    // The stamp given to reviseEventObject is used, written as UTC.
    const icaltimetype now = icaltime_from_timet_with_zone(stamp_, 0, icaltimezone_get_utc_timezone());
    replace(event, ICAL_DTSTAMP_PROPERTY, icalproperty_new_dtstamp(now));
    // LAST-MODIFIED is updated only where the object already had one.
    if (icalcomponent_get_first_property(event, ICAL_LASTMODIFIED_PROPERTY) != nullptr)
      replace(event, ICAL_LASTMODIFIED_PROPERTY, icalproperty_new_lastmodified(now));
    // touched_ keeps SEQUENCE to one step per run: if leaveOut and change both touch the master,
    // SEQUENCE 3 becomes 4, not 5.
    if (touched_.insert(event).second) {
      icalproperty* sequence = icalcomponent_get_first_property(event, ICAL_SEQUENCE_PROPERTY);
      // A missing SEQUENCE counts as 0, so the first change writes 1.
      const int next = sequence != nullptr ? icalproperty_get_sequence(sequence) + 1 : 1;
      replace(event, ICAL_SEQUENCE_PROPERTY, icalproperty_new_sequence(next));
    }
  }

  icalcomponent* calendar_;
  mutable ZoneBook zones_;  // what the object's TZIDs name, as the import reads them
  std::time_t stamp_;
  std::set<icalcomponent*> touched_;
};
}  // namespace

std::variant<std::string, ReadError> reviseEventObject(std::string_view ics, const ObjectRevision& revision,
                                                       std::time_t stamp) {
  auto prepared = prepareICalendarText(ics);
  if (const auto* error = std::get_if<ReadError>(&prepared)) return *error;
  // Parse errors are made non-fatal, so a malformed object gives a null root or a partial tree
  // instead of stopping the program.
  icalerror_set_errors_are_fatal(0);
  Component root(icalparser_parse_string(std::get<PreparedText>(prepared).text.c_str()));
  // Anything but a VCALENDAR root is refused before any edit.
  if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT)
    return ReadError{"the server's event is not an iCalendar object"};
  Reviser reviser(root.get(), stamp);
  // The order is fixed: occurrences are left out first, then the event is changed, then its days
  // are set.
  if (auto problem = reviser.leaveOut(revision.leftOut)) return ReadError{*problem};
  if (revision.change) {
    if (auto problem = reviser.change(*revision.change)) return ReadError{*problem};
  }
  if (revision.days) {
    if (auto problem = reviser.cover(*revision.days)) return ReadError{*problem};
  }
  // The serialized buffer belongs to the caller; it is copied and freed, and a null result gives
  // an empty string.
  char* text = icalcomponent_as_ical_string_r(root.get());
  std::string out(text != nullptr ? text : "");
  icalmemory_free_buffer(text);
  return out;
}

}  // namespace tembrola::exchange
