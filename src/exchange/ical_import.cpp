#include "exchange/ical_import.h"

#include <libical/ical.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "exchange/event_text.h"
#include "platform/cp437.h"
#include "shell/dates.h"
#include "shell/entry_record.h"

namespace tembrola::exchange {

namespace {
constexpr char kTemporary = 'T';
constexpr char kPermanent = 'P';
constexpr std::string_view kStatuses = "TPDWM";  // what a file may set; year markers are ours
constexpr std::string_view kCalendarStart = "BEGIN:VCALENDAR";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t\r\n";
constexpr int kMaxSteps = 100000;  // occurrences looked at per rule; a minutely rule stops here
constexpr int kMinutesPerHour = 60;
constexpr std::size_t kQuotedSummary = 40;

struct ComponentFree {
  void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

struct RuleIteratorFree {
  void operator()(icalrecur_iterator* iterator) const { icalrecur_iterator_free(iterator); }
};
using RuleIterator = std::unique_ptr<icalrecur_iterator, RuleIteratorFree>;

// The children of a kind, gathered first: libical keeps one iteration cursor per component,
// which lookups on the way (UID, time zones, EXDATEs) move.
std::vector<icalproperty*> propertiesOf(icalcomponent* component, icalproperty_kind kind) {
  std::vector<icalproperty*> found;
  for (icalproperty* p = icalcomponent_get_first_property(component, kind); p != nullptr;
       p = icalcomponent_get_next_property(component, kind))
    found.push_back(p);
  return found;
}

std::vector<icalcomponent*> componentsOf(icalcomponent* component, icalcomponent_kind kind) {
  std::vector<icalcomponent*> found;
  for (icalcomponent* c = icalcomponent_get_first_component(component, kind); c != nullptr;
       c = icalcomponent_get_next_component(component, kind))
    found.push_back(c);
  return found;
}

// A date with the time of day it starts at (-1: all day), in the local time zone.
struct LocalStart {
  int year;
  int month;
  int day;
  int minuteOfDay;
};

// The time of a date-time property with its TZID resolved: from a VTIMEZONE of the file,
// else from the system's zone database. Dates, UTC and floating times stay as they are.
icaltimetype zonedTime(icalproperty* property, icaltimetype time, icalcomponent* calendar) {
  if (time.is_date || icaltime_is_utc(time) || time.zone != nullptr) return time;
  icalparameter* tzid = icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
  if (tzid == nullptr) return time;
  const char* id = icalparameter_get_tzid(tzid);
  if (id == nullptr) return time;
  icaltimezone* zone = icalcomponent_get_timezone(calendar, id);
  if (zone == nullptr) zone = icaltimezone_get_builtin_timezone(id);
  if (zone == nullptr) zone = icaltimezone_get_builtin_timezone_from_tzid(id);
  if (zone != nullptr) icaltime_set_timezone(&time, zone);
  return time;
}

// The instant of a time, for telling moved instances apart; floating times count as UTC.
std::time_t instantOf(icaltimetype time) {
  return icaltime_as_timet_with_zone(time, time.zone != nullptr ? time.zone : icaltimezone_get_utc_timezone());
}

LocalStart localStart(icaltimetype time) {
  if (time.is_date) return {time.year, time.month, time.day, -1};
  if (time.zone == nullptr) return {time.year, time.month, time.day, time.hour * kMinutesPerHour + time.minute};
  const std::time_t instant = instantOf(time);
  std::tm local{};
  ::localtime_r(&instant, &local);
  constexpr int kTmBaseYear = 1900;
  return {local.tm_year + kTmBaseYear, local.tm_mon + 1, local.tm_mday, local.tm_hour * kMinutesPerHour + local.tm_min};
}

bool isInKeyRange(int year) { return year >= shell::kKeyBaseYear && year <= shell::kLastKeyYear; }

bool isEmptyList(const short* list) { return list[0] == ICAL_RECURRENCE_ARRAY_MAX; }
bool isOnlyValue(const short* list, int value) { return list[0] == value && list[1] == ICAL_RECURRENCE_ARRAY_MAX; }

int countOf(icalcomponent* event, icalproperty_kind kind) { return icalcomponent_count_properties(event, kind); }

// Every year on the date of DTSTART, for ever: the rule a permanent entry stands for.
bool isPlainYearly(icalcomponent* event, icaltimetype start) {
  if (countOf(event, ICAL_RRULE_PROPERTY) != 1 || countOf(event, ICAL_RDATE_PROPERTY) != 0 ||
      countOf(event, ICAL_EXDATE_PROPERTY) != 0)
    return false;
  const icalrecurrencetype rule = icalproperty_get_rrule(icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY));
  return rule.freq == ICAL_YEARLY_RECURRENCE && rule.interval <= 1 && rule.count == 0 &&
         icaltime_is_null_time(rule.until) && isEmptyList(rule.by_second) && isEmptyList(rule.by_minute) &&
         isEmptyList(rule.by_hour) && isEmptyList(rule.by_day) && isEmptyList(rule.by_year_day) &&
         isEmptyList(rule.by_week_no) && isEmptyList(rule.by_set_pos) &&
         (isEmptyList(rule.by_month) || isOnlyValue(rule.by_month, start.month)) &&
         (isEmptyList(rule.by_month_day) || isOnlyValue(rule.by_month_day, start.day));
}

bool recurs(icalcomponent* event) {
  return countOf(event, ICAL_RRULE_PROPERTY) != 0 || countOf(event, ICAL_RDATE_PROPERTY) != 0;
}

std::optional<char> statusProperty(icalcomponent* event) {
  for (icalproperty* property : propertiesOf(event, ICAL_X_PROPERTY)) {
    const char* name = icalproperty_get_x_name(property);
    if (name == nullptr || std::string_view(name) != "X-TEMBROLA-STATUS") continue;
    const char* value = icalproperty_get_x(property);
    if (value == nullptr) continue;
    std::string_view text(value);
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos || text.find_last_not_of(kBlanks) != first) continue;  // one letter
    const char status = static_cast<char>(std::toupper(static_cast<unsigned char>(text[first])));
    if (kStatuses.find(status) != std::string_view::npos) return status;
  }
  return std::nullopt;
}

std::string quoted(const char* summary) {
  std::string text = summary != nullptr ? summary : "";
  if (text.size() > kQuotedSummary) text = text.substr(0, kQuotedSummary) + "...";
  return text.empty() ? std::string("an event without SUMMARY") : "the event \"" + text + "\"";
}

bool isBefore(const LocalStart& start, const shell::CivilDate& limit) {
  return std::tie(start.year, start.month, start.day) < std::tie(limit.year, limit.month, limit.day);
}

// Reads the events of the calendars of one file into `reading`.
class EventReader {
 public:
  EventReader(const shell::Today& today, EventReading& reading)
      : today_(today),
        horizon_{std::min(today.year + 1, shell::kLastKeyYear), shell::kMonthsPerYear, 31},
        reading_(reading) {}

  // Moved and cancelled instances of recurring events: left out of their series.
  void noteMovedInstances(icalcomponent* calendar) {
    forEachEvent(calendar, [&](icalcomponent* event) {
      icalproperty* id = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
      const char* uid = icalcomponent_get_uid(event);
      if (id == nullptr || uid == nullptr) return;
      const icaltimetype time = zonedTime(id, icalproperty_get_recurrenceid(id), calendar);
      if (!icaltime_is_null_time(time)) moved_[uid].insert(instantOf(time));
    });
  }

  std::optional<ReadError> readEvents(icalcomponent* calendar) {
    std::optional<ReadError> error;
    forEachEvent(calendar, [&](icalcomponent* event) {
      if (!error) error = readEvent(calendar, event);
    });
    return error;
  }

 private:
  template <typename Action>
  static void forEachEvent(icalcomponent* calendar, Action action) {
    for (icalcomponent* event : componentsOf(calendar, ICAL_VEVENT_COMPONENT)) action(event);
  }

  std::optional<ReadError> readEvent(icalcomponent* calendar, icalcomponent* event) {
    const char* summary = icalcomponent_get_summary(event);
    icalproperty* startProperty = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (startProperty == nullptr) return ReadError{quoted(summary) + " has no DTSTART"};
    const icaltimetype start = zonedTime(startProperty, icalproperty_get_dtstart(startProperty), calendar);
    if (icaltime_is_null_time(start) || !icaltime_is_valid_time(start))
      return ReadError{quoted(summary) + " has a DTSTART that is not a date"};
    const std::string summaryText = summary != nullptr ? summary : "";
    if (utf8Length(summaryText) > kMaxSummaryLength)
      return ReadError{"the SUMMARY of " + quoted(summary) + " has " + std::to_string(utf8Length(summaryText)) +
                       " characters; an event text is at most " + std::to_string(kMaxSummaryLength)};
    if (icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) return std::nullopt;

    const std::optional<char> given = statusProperty(event);
    const bool plainYearly = isPlainYearly(event, start);
    const char status = given ? *given : (plainYearly ? kPermanent : kTemporary);

    std::vector<icaltimetype> starts;
    if (plainYearly && status == kPermanent)
      starts = permanentDate(event, start);
    else if (recurs(event) && icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) == nullptr)
      starts = occurrences(calendar, event, start);
    else
      starts = {start};

    bool any = false;
    for (const icaltimetype& time : starts) {
      const LocalStart local = localStart(time);
      if (!isInKeyRange(local.year)) continue;
      any = true;
      add(local, status, summaryText);
    }
    if (!any) ++reading_.outOfRange;
    return std::nullopt;
  }

  // A permanent entry's one date: DTSTART when a key can hold it, else (a birthday from
  // before 1980) the first occurrence after today, as typing the date would choose.
  std::vector<icaltimetype> permanentDate(icalcomponent* event, icaltimetype start) {
    if (isInKeyRange(localStart(start).year)) return {start};
    const icalrecurrencetype rule = icalproperty_get_rrule(icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY));
    RuleIterator iterator(icalrecur_iterator_new(rule, start));
    if (!iterator) return {start};
    const shell::CivilDate today = today_.civil();
    for (int step = 0; step < kMaxSteps; ++step) {
      icaltimetype next = icalrecur_iterator_next(iterator.get());
      if (icaltime_is_null_time(next)) break;
      if (!next.is_date) next.zone = start.zone;
      const LocalStart local = localStart(next);
      if (local.year > shell::kLastKeyYear) break;
      if (isBefore(local, today) || (local.year == today.year && local.month == today.month && local.day == today.day))
        continue;
      return {next};
    }
    return {start};
  }

  bool isMoved(icalcomponent* event, icaltimetype time) const {
    const char* uid = icalcomponent_get_uid(event);
    if (uid == nullptr) return false;
    const auto found = moved_.find(uid);
    return found != moved_.end() && found->second.count(instantOf(time)) != 0;
  }

  bool isExcluded(icalcomponent* event, icaltimetype start, icaltimetype time) const {
    return icalproperty_recurrence_is_excluded(event, &start, &time) != 0 || isMoved(event, time);
  }

  // DTSTART and the dates of the event's rules and RDATEs up to the end of next year, less
  // its EXDATEs and its moved instances. DTSTART counts also when it lies later.
  std::vector<icaltimetype> occurrences(icalcomponent* calendar, icalcomponent* event, icaltimetype start) {
    std::vector<icaltimetype> found;
    if (!isExcluded(event, start, start)) found.push_back(start);
    for (icalproperty* property : propertiesOf(event, ICAL_RRULE_PROPERTY)) {
      RuleIterator iterator(icalrecur_iterator_new(icalproperty_get_rrule(property), start));
      if (!iterator) continue;
      for (int step = 0; step < kMaxSteps; ++step) {
        icaltimetype next = icalrecur_iterator_next(iterator.get());
        if (icaltime_is_null_time(next)) break;
        if (!next.is_date) next.zone = start.zone;
        if (!isBefore(localStart(next), horizonEnd())) break;
        if (icaltime_compare(next, start) == 0 || isExcluded(event, start, next)) continue;
        found.push_back(next);
      }
    }
    for (icalproperty* property : propertiesOf(event, ICAL_RDATE_PROPERTY)) {
      const icaldatetimeperiodtype date = icalproperty_get_rdate(property);
      icaltimetype time = icaltime_is_null_time(date.time) ? date.period.start : date.time;
      if (icaltime_is_null_time(time)) continue;
      time = zonedTime(property, time, calendar);
      if (!time.is_date && time.zone == nullptr && !icaltime_is_utc(time)) time.zone = start.zone;
      if (!isBefore(localStart(time), horizonEnd()) || isExcluded(event, start, time)) continue;
      found.push_back(time);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const icaltimetype& a, const icaltimetype& b) { return instantOf(a) < instantOf(b); });
    return found;
  }

  // The first day after the horizon.
  shell::CivilDate horizonEnd() const { return {horizon_.year + 1, 1, 1}; }

  void add(const LocalStart& local, char status, const std::string& summary) {
    std::string text;
    if (local.minuteOfDay >= 0) {
      char time[16];
      std::snprintf(time, sizeof time, "%02d:%02d ", local.minuteOfDay / kMinutesPerHour,
                    local.minuteOfDay % kMinutesPerHour);
      text = time;
    }
    text += utf8ToEntryText(summary);
    if (text.size() > shell::entry_layout::kEventTextWidth) text.resize(shell::entry_layout::kEventTextWidth);
    reading_.entries.push_back({local.year, local.month, local.day, status, text, local.minuteOfDay});
  }

  const shell::Today& today_;
  shell::CivilDate horizon_;  // the last day series are expanded to
  EventReading& reading_;
  std::map<std::string, std::set<std::time_t>> moved_;
};

std::string_view withoutByteOrderMark(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  return text;
}

// The lines joined again where a writer folded them: a fold may fall inside a UTF-8
// sequence, which is whole again once unfolded.
std::string unfolded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    const std::size_t breakLength = crlf ? 2 : text[i] == '\n' ? 1 : 0;
    if (breakLength != 0 && i + breakLength < text.size() &&
        (text[i + breakLength] == ' ' || text[i + breakLength] == '\t')) {
      i += breakLength;  // the blank that begins the continuation goes too
      continue;
    }
    out += text[i];
  }
  return out;
}

bool startsLikeICalendar(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return false;
  const std::string_view head = text.substr(first, kCalendarStart.size());
  return head.size() == kCalendarStart.size() &&
         std::equal(head.begin(), head.end(), kCalendarStart.begin(),
                    [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
}
}  // namespace

std::variant<EventReading, ReadError> readICalendar(std::string_view text, const shell::Today& today) {
  text = withoutByteOrderMark(text);
  if (text.find_first_not_of(kBlanks) == std::string_view::npos) return ReadError{"the file is empty"};
  const std::string joined = unfolded(text);
  if (joined.find('\0') != std::string::npos || !platform::isValidUtf8(joined))
    return ReadError{"not an iCalendar file: it is not UTF-8 text"};
  if (!startsLikeICalendar(joined)) return ReadError{"not an iCalendar file: it does not begin with BEGIN:VCALENDAR"};

  icalerror_set_errors_are_fatal(0);
  Component root(icalparser_parse_string(joined.c_str()));
  if (!root) return ReadError{"not an iCalendar file: libical could not parse it"};

  std::vector<icalcomponent*> calendars;
  if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
    calendars.push_back(root.get());
  } else {
    calendars = componentsOf(root.get(), ICAL_VCALENDAR_COMPONENT);
  }
  if (calendars.empty()) return ReadError{"not an iCalendar file: it holds no VCALENDAR"};

  EventReading reading;
  EventReader reader(today, reading);
  for (icalcomponent* calendar : calendars) reader.noteMovedInstances(calendar);
  for (icalcomponent* calendar : calendars)
    if (auto error = reader.readEvents(calendar)) return *error;
  return reading;
}

}  // namespace tembrola::exchange
