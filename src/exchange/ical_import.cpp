#include "exchange/ical_import.h"

#include <libical/ical.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <tuple>

#include "exchange/event_text.h"
#include "exchange/ical_parts.h"
#include "exchange/ical_zones.h"
#include "exchange/kept_entries.h"
#include "exchange/local_days.h"
#include "exchange/rule_steps.h"
#include "exchange/visible_text.h"
#include "shell/dates.h"
#include "shell/entry_record.h"

namespace tembrola::exchange {

namespace {
constexpr char kTemporary = 'T';
constexpr char kPermanent = 'P';
constexpr std::string_view kStatuses = "TPDWM";  // what a file may set; year markers are ours
constexpr std::string_view kBlanks = " \t\r\n";
constexpr int kMinutesPerHour = 60;
constexpr long kSecondsPerHour = 60L * 60;
constexpr long kSecondsPerDay = 24 * kSecondsPerHour;
constexpr int kTmBaseYear = 1900;
constexpr int kMaxSpreadDays = 14;           // longer events stand on their first and last day
constexpr std::size_t kQuotedSummary = 40;   // characters of a SUMMARY named in a message
constexpr int kPermanentYearsLooked = 200;   // a yearly rule from long ago reaches the window
constexpr long kLongestSpanDays = 5 * 366;   // occurrences looked back for, at most

struct ComponentFree {
  void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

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

int countOf(icalcomponent* event, icalproperty_kind kind) { return icalcomponent_count_properties(event, kind); }

bool isEmptyList(const short* list) { return list[0] == ICAL_RECURRENCE_ARRAY_MAX; }
bool isOnlyValue(const short* list, int value) { return list[0] == value && list[1] == ICAL_RECURRENCE_ARRAY_MAX; }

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
  const std::string text = summary != nullptr ? visibleText(summaryText(summary), kQuotedSummary) : "";
  return text.empty() ? std::string("an event without SUMMARY") : "the event \"" + text + "\"";
}

// A date of the calendar and a time of day that exists: libical takes 30 February and
// hour 25 as they are written.
bool isRealTime(const icaltimetype& time) {
  if (time.month < 1 || time.month > shell::kMonthsPerYear || time.day < 1 ||
      time.day > shell::monthLength(time.year, time.month))
    return false;
  constexpr int kHoursPerDay = 24, kLastSecond = 60;  // 60: a leap second
  return time.is_date || (time.hour >= 0 && time.hour < kHoursPerDay && time.minute >= 0 &&
                          time.minute < kMinutesPerHour && time.second >= 0 && time.second <= kLastSecond);
}

shell::CivilDate writtenDay(const icaltimetype& time) { return {time.year, time.month, time.day}; }

bool isInKeyRange(int year) { return year >= shell::kKeyBaseYear && year <= shell::kLastKeyYear; }

// How long each occurrence lasts: whole days for an all-day event, else seconds.
struct Span {
  long days = 1;
  long seconds = 0;
};

// Where a repeating event's instances were deleted or moved: by day where either side is a
// date (compared by the day as written in the value's own zone), else by instant.
struct Exclusions {
  std::set<std::tuple<int, int, int>> days;
  std::set<std::time_t> instants;
};

// A "this and all following" change of a series: from `from` on, starts move by the shift
// and the SUMMARY is the override's.
struct FollowingChange {
  bool byDay;
  shell::CivilDate day;
  std::time_t instant;
  long shiftSeconds;
  long shiftDays;
  std::string summary;
};

// The end of a rule, compared the way the start's value type asks.
struct RuleEnd {
  bool any = false;
  bool byDay = false;
  shell::CivilDate day{};
  std::time_t instant = 0;
};

// A recurrence identifier or EXDATE value as read from the file.
struct InstanceValue {
  icaltimetype time;  // zoned where its TZID names a zone
  bool thisAndFuture;
  icalcomponent* event;  // the override, or nullptr for an EXDATE
};

// Reads the events of the calendars of one file into `reading`.
class EventReader {
 public:
  EventReader(const ReadOptions& options, EventReading& reading)
      : options_(options), reading_(reading), kept_(options.room) {
    if (options.budget == nullptr) ownBudget_.emplace(options.occurrenceBudget, options.timeBudget);
  }

  // Overrides of single instances (RECURRENCE-ID): noted by UID, for their series.
  void noteOverrides(icalcomponent* calendar, const std::vector<icalcomponent*>& events) {
    for (icalcomponent* event : events) {
      icalproperty* id = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
      const char* uid = icalcomponent_get_uid(event);
      if (id == nullptr || uid == nullptr) continue;
      const icaltimetype time = zones_.zoned(id, icalproperty_get_recurrenceid(id), calendar);
      if (icaltime_is_null_time(time) || !isRealTime(time)) continue;
      icalparameter* range = icalproperty_get_first_parameter(id, ICAL_RANGE_PARAMETER);
      const bool following = range != nullptr && icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE;
      overrides_[uid].push_back({time, following, event});
      overrideCalendar_[event] = calendar;
    }
  }

  // The events of one calendar; `calendar` holds the time zones their TZIDs name.
  void readEvents(icalcomponent* calendar, const std::vector<icalcomponent*>& events) {
    for (icalcomponent* event : events) readEvent(calendar, event);
  }

  void finish() {
    reading_.entries = kept_.entries();
    reading_.repeated = kept_.repeated();
    reading_.beyondRoom = kept_.beyond();
  }

 private:
  // --- one event ---

  void readEvent(icalcomponent* calendar, icalcomponent* event) {
    const char* summary = icalcomponent_get_summary(event);
    icalproperty* startProperty = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (startProperty == nullptr) return skip(quoted(summary) + " has no DTSTART");
    const icaltimetype start = zones_.zoned(startProperty, icalproperty_get_dtstart(startProperty), calendar);
    if (icaltime_is_null_time(start) || !isRealTime(start)) {
      const char* value = icalproperty_get_value_as_string(startProperty);
      return skip(quoted(summary) + " has a DTSTART that is not a date" +
                  (value != nullptr ? std::string(": ") + visibleText(value, kQuotedSummary) : std::string()));
    }
    const std::string summaryText = exchange::summaryText(summary);
    if (const std::size_t length = utf8Length(summaryText); length > kMaxSummaryLength)
      return skip("the SUMMARY of " + quoted(summary) + " has " + std::to_string(length) +
                  " characters; an event text is at most " + std::to_string(kMaxSummaryLength));
    if (icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) return;
    if (start.year > shell::kLastKeyYear) {  // and every later occurrence
      ++reading_.outOfRange;
      return;
    }

    const std::optional<char> given = statusProperty(event);
    const bool plainYearly = isPlainYearly(event, start);
    const char status = given ? *given : (plainYearly ? kPermanent : kTemporary);
    const Span span = spanOf(calendar, event, start);
    const bool isOverride = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) != nullptr;

    if (plainYearly && status == kPermanent)
      readPermanent(event, start, span, status, summaryText);
    else if (recurs(event) && !isOverride)
      readSeries(calendar, event, start, span, status, summaryText);
    else if (isOverride)
      countUnplaced(placeOccurrence(icalproperty_get_recurrenceid(
                                        icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY)),
                                    start, span, status, summaryText));
    else
      countUnplaced(place(start, span, status, summaryText));
  }

  void skip(std::string why) { reading_.skipped.push_back(std::move(why)); }

  // How long the event lasts: DTEND, else DURATION, else one day or no time.
  Span spanOf(icalcomponent* calendar, icalcomponent* event, const icaltimetype& start) {
    Span span;
    if (icalproperty* endProperty = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)) {
      const icaltimetype end = zones_.zoned(endProperty, icalproperty_get_dtend(endProperty), calendar);
      if (icaltime_is_null_time(end) || !isRealTime(end)) return span;
      if (start.is_date) {
        span.days = std::max(1L, daysBetween(writtenDay(start), writtenDay(end)));
      } else {
        icaltimetype zonedEnd = end;
        if (!end.is_date && zonedEnd.zone == nullptr && !icaltime_is_utc(end)) zonedEnd.zone = start.zone;
        span.seconds = std::max(0L, static_cast<long>(zones_.instantOf(zonedEnd) - zones_.instantOf(start)));
      }
    } else if (icalproperty* duration = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
      const long seconds = icaldurationtype_as_int(icalproperty_get_duration(duration));
      if (start.is_date)
        span.days = std::max(1L, seconds / kSecondsPerDay);
      else
        span.seconds = std::max(0L, seconds);
    }
    return span;
  }

  // --- placing occurrences ---

  enum class Placed { InWindow, Before, OutOfRange, Full };

  void countUnplaced(Placed placed) {
    if (placed == Placed::Before) ++reading_.beforeWindow;
    if (placed == Placed::OutOfRange) ++reading_.outOfRange;
  }

  // Offers the entries of one occurrence starting at `begin`: one for each day it covers
  // (at most kMaxSpreadDays, else the first and the last), the first with its time.
  Placed place(const icaltimetype& begin, const Span& span, char status, const std::string& summary) {
    LocalStart first{writtenDay(begin), -1};
    shell::CivilDate last = first.date;
    if (begin.is_date) {
      last = addDays(first.date, span.days - 1);
    } else if (begin.zone == nullptr && !icaltime_is_utc(begin)) {
      first.minuteOfDay = begin.hour * kMinutesPerHour + begin.minute;  // floating: as written
      if (span.seconds > 0) last = writtenDay(wallClockAdd(begin, span.seconds - 1));
    } else {
      const std::time_t instant = zones_.instantOf(begin);
      first = localDays_.startOf(instant);
      last = span.seconds > 0 ? localDays_.startOf(instant + span.seconds - 1).date : first.date;
    }
    if (!isInKeyRange(first.date.year)) return Placed::OutOfRange;
    const long length = daysBetween(first.date, last) + 1;
    const std::string& text = entryText(summary);
    bool any = false;
    for (long offset = 0; offset < length; ++offset) {
      if (length > kMaxSpreadDays && offset != 0 && offset != length - 1) offset = length - 1;
      const shell::CivilDate day = addDays(first.date, offset);
      if (isBefore(day, options_.window.first)) continue;
      if (day.year > shell::kLastKeyYear) break;
      const int minute = offset == 0 ? first.minuteOfDay : -1;
      ImportedEntry entry = entryOf(day, minute, status, text);
      entry.replaced = lastReplaced_;
      entry.occurrence = occurrence_;
      if (!kept_.offer(std::move(entry))) return any ? Placed::InWindow : Placed::Full;
      any = true;
    }
    return any ? Placed::InWindow : Placed::Before;
  }

  // Places one occurrence of a series, its entries marked with the occurrence's identifier.
  Placed placeOccurrence(const icaltimetype& id, const icaltimetype& begin, const Span& span, char status,
                         const std::string& summary) {
    char* written = icaltime_as_ical_string_r(id);
    occurrence_ = written != nullptr ? written : "";
    icalmemory_free_buffer(written);
    const Placed placed = place(begin, span, status, summary);
    occurrence_.clear();
    return placed;
  }

  // The entry text of a SUMMARY, made once for all occurrences of a series.
  const std::string& entryText(const std::string& summary) {
    if (!lastSummary_ || *lastSummary_ != summary) {
      lastSummary_ = summary;
      lastText_ = utf8ToEntryText(summary, lastReplaced_);
    }
    return lastText_;
  }

  static ImportedEntry entryOf(const shell::CivilDate& day, int minuteOfDay, char status, const std::string& text) {
    std::string entryText;
    if (minuteOfDay >= 0) {
      char time[16];
      std::snprintf(time, sizeof time, "%02d:%02d", minuteOfDay / kMinutesPerHour, minuteOfDay % kMinutesPerHour);
      entryText = time;
      if (!text.empty()) entryText += ' ';  // an event without SUMMARY is its time alone
    }
    entryText += text;
    const bool cut = entryText.size() > shell::entry_layout::kEventTextWidth;
    if (cut) entryText.resize(shell::entry_layout::kEventTextWidth);
    ImportedEntry entry{day.year, day.month, day.day, status, std::move(entryText), minuteOfDay};
    entry.cut = cut;
    return entry;
  }

  // --- permanent entries ---

  // A permanent entry's one date: DTSTART when it lies in the window, else its first
  // anniversary there (a birthday from before 1980, a wedding years ago).
  void readPermanent(icalcomponent* event, icaltimetype start, const Span& span, char status,
                     const std::string& summary) {
    if (!isBefore(writtenDay(start), options_.window.first)) return countUnplaced(place(start, span, status, summary));
    const icalrecurrencetype rule = icalproperty_get_rrule(icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY));
    RuleIterator iterator(icalrecur_iterator_new(rule, start));
    if (!iterator) return countUnplaced(Placed::Before);
    for (int year = 0; year < kPermanentYearsLooked; ++year) {
      icaltimetype next = icalrecur_iterator_next(iterator.get());
      if (icaltime_is_null_time(next)) break;
      if (!next.is_date) next.zone = start.zone;
      if (next.year > shell::kLastKeyYear) break;
      if (next.year < shell::kKeyBaseYear) continue;
      const Placed placed = place(next, span, status, summary);
      if (placed != Placed::Before) return countUnplaced(placed);
    }
    countUnplaced(Placed::Before);
  }

  // --- series ---

  struct Series {
    icaltimetype start;
    icaltimezone* dayZone;  // where a UTC value names the day of an all-day series
    Span span;
    char status;
    const std::string* summary;
    Exclusions excluded;
    std::vector<FollowingChange> following;  // by their start, earliest first
    bool inWindow = false;
    bool full = false;
  };

  void readSeries(icalcomponent* calendar, icalcomponent* event, icaltimetype start, const Span& span, char status,
                  const std::string& summary) {
    Series series{start, dayZoneOf(calendar, event), span, status, &summary, {}, {}};
    noteExclusions(calendar, event, series);
    if (!isExcluded(series, start)) consider(series, start);
    for (icalproperty* property : propertiesOf(event, ICAL_RRULE_PROPERTY)) {
      if (series.full) break;
      expandRule(icalproperty_get_rrule(property), series);
    }
    for (icalproperty* property : propertiesOf(event, ICAL_RDATE_PROPERTY)) {
      if (series.full) break;
      const icaldatetimeperiodtype date = icalproperty_get_rdate(property);
      icaltimetype time = icaltime_is_null_time(date.time) ? date.period.start : date.time;
      if (icaltime_is_null_time(time) || !isRealTime(time)) continue;
      time = zones_.zoned(property, time, calendar);
      if (!time.is_date && time.zone == nullptr && !icaltime_is_utc(time)) time.zone = start.zone;
      if (isBefore(options_.window.last, writtenDay(time)) || isExcluded(series, time)) continue;
      consider(series, time);
    }
    if (!series.inWindow && !series.full) countUnplaced(Placed::Before);
  }

  // The zone an all-day series is kept in, for the UTC values that end it or leave days
  // out: Outlook and Exchange write the start of a local day as a UTC time. The zone of
  // the event's EXDATE or RDATE TZID, else the file's only VTIMEZONE, else UTC.
  icaltimezone* dayZoneOf(icalcomponent* calendar, icalcomponent* event) {
    for (icalproperty_kind kind : {ICAL_EXDATE_PROPERTY, ICAL_RDATE_PROPERTY})
      for (icalproperty* property : propertiesOf(event, kind))
        if (icaltimezone* zone = zones_.zoneOf(property, calendar)) return zone;
    if (const char* uid = icalcomponent_get_uid(event)) {
      if (const auto found = overrides_.find(uid); found != overrides_.end())
        for (const InstanceValue& value : found->second)
          if (value.time.zone != nullptr) return const_cast<icaltimezone*>(value.time.zone);
    }
    const std::vector<icalcomponent*> zones = componentsOf(calendar, ICAL_VTIMEZONE_COMPONENT);
    if (zones.size() == 1) {
      icalproperty* tzid = icalcomponent_get_first_property(zones.front(), ICAL_TZID_PROPERTY);
      if (tzid != nullptr) return zones_.zoneNamed(icalproperty_get_tzid(tzid), calendar);
    }
    return nullptr;
  }

  // The day a value names for an all-day series: the day as written in its own zone, or a
  // UTC time's day in the series' zone.
  static icaltimetype dayOfValue(icaltimetype value, icaltimezone* dayZone) {
    constexpr int kLatestZonedYear = 2200;  // beyond it, a zone's changes are not worked out (ical_zones.h)
    if (value.is_date || !icaltime_is_utc(value) || dayZone == nullptr || value.year > kLatestZonedYear) return value;
    return icaltime_convert_to_zone(value, dayZone);
  }

  // EXDATEs, moved or cancelled instances and "this and all following" changes of the
  // series' UID.
  void noteExclusions(icalcomponent* calendar, icalcomponent* event, Series& series) {
    std::vector<InstanceValue> values;
    for (icalproperty* property : propertiesOf(event, ICAL_EXDATE_PROPERTY)) {
      const icaltimetype time = zones_.zoned(property, icalproperty_get_exdate(property), calendar);
      if (!icaltime_is_null_time(time) && isRealTime(time)) values.push_back({time, false, nullptr});
    }
    const char* uid = icalcomponent_get_uid(event);
    if (uid != nullptr) {
      if (const auto found = overrides_.find(uid); found != overrides_.end())
        for (const InstanceValue& value : found->second)
          if (value.event != event) values.push_back(value);
    }
    for (const InstanceValue& value : values) {
      icaltimetype time = value.time;
      if (!time.is_date && time.zone == nullptr && !icaltime_is_utc(time)) time.zone = series.start.zone;
      const bool byDay = series.start.is_date || time.is_date;
      if (byDay) {
        if (series.start.is_date) time = dayOfValue(time, series.dayZone);
        series.excluded.days.insert({time.year, time.month, time.day});
      } else {
        series.excluded.instants.insert(zones_.instantOf(time));
      }
      if (value.thisAndFuture) series.following.push_back(followingChange(value, time, byDay, series));
    }
    std::sort(series.following.begin(), series.following.end(), [](const FollowingChange& a, const FollowingChange& b) {
      return a.byDay ? std::tie(a.day.year, a.day.month, a.day.day) < std::tie(b.day.year, b.day.month, b.day.day)
                     : a.instant < b.instant;
    });
  }

  FollowingChange followingChange(const InstanceValue& value, const icaltimetype& id, bool byDay, const Series& series) {
    FollowingChange change{byDay, writtenDay(id), byDay ? 0 : zones_.instantOf(id), 0, 0, *series.summary};
    icalcomponent* calendar = overrideCalendar_[value.event];
    if (const char* summary = icalcomponent_get_summary(value.event)) change.summary = summaryText(summary);
    if (icalproperty* startProperty = icalcomponent_get_first_property(value.event, ICAL_DTSTART_PROPERTY)) {
      const icaltimetype newStart = zones_.zoned(startProperty, icalproperty_get_dtstart(startProperty), calendar);
      if (!icaltime_is_null_time(newStart) && isRealTime(newStart) && newStart.is_date == id.is_date) {
        if (id.is_date)
          change.shiftDays = daysBetween(writtenDay(id), writtenDay(newStart));
        else if (newStart.zone == id.zone)  // as the clock on the wall moves, whatever the season
          change.shiftSeconds = wallSecondsBetween(id, newStart);
        else
          change.shiftSeconds = static_cast<long>(zones_.instantOf(newStart) - zones_.instantOf(id));
      }
    }
    return change;
  }

  bool isExcluded(const Series& series, const icaltimetype& time) const {
    if (series.start.is_date || time.is_date) return series.excluded.days.count({time.year, time.month, time.day}) != 0;
    return series.excluded.days.count({time.year, time.month, time.day}) != 0 ||
           series.excluded.instants.count(zones_.instantOf(time)) != 0;
  }

  // The latest "this and all following" change at or before the instance, or nothing.
  const FollowingChange* followingChangeOf(const Series& series, const icaltimetype& time) const {
    const FollowingChange* latest = nullptr;
    for (const FollowingChange& change : series.following) {
      const bool reached = change.byDay ? !isBefore(writtenDay(time), change.day) : zones_.instantOf(time) >= change.instant;
      if (!reached) break;
      latest = &change;
    }
    return latest;
  }

  void consider(Series& series, icaltimetype time) {
    const icaltimetype id = time;
    const std::string* summary = series.summary;
    if (const FollowingChange* change = followingChangeOf(series, time)) {
      summary = &change->summary;
      if (change->shiftDays != 0) {
        const shell::CivilDate day = addDays(writtenDay(time), change->shiftDays);
        time.year = day.year, time.month = day.month, time.day = day.day;
      }
      if (change->shiftSeconds != 0) time = wallClockAdd(time, change->shiftSeconds);
    }
    const Placed placed = placeOccurrence(id, time, series.span, series.status, *summary);
    if (placed == Placed::InWindow) series.inWindow = true;
    if (placed == Placed::Full) series.full = true;
  }

  // The rule's occurrences in the window, from its first day on (where libical can start
  // there), until the window ends, the calendar's room is filled or the budget is spent.
  void expandRule(icalrecurrencetype rule, Series& series) {
    const RuleEnd end = ruleEnd(rule, series);
    rule.until = icaltime_null_time();
    RuleSteps steps = stepsFromWindow(rule, series.start, series.span);
    if (!steps.valid()) return;
    while (!series.full) {
      if (!step()) return;
      icaltimetype next = steps.next();
      if (icaltime_is_null_time(next)) {
        if (budget().spent()) noteSpent();
        return;
      }
      if (!next.is_date) next.zone = series.start.zone;
      if (isPast(end, next) || isBefore(options_.window.last, writtenDay(next))) return;
      if (icaltime_compare(next, series.start) == 0 || isExcluded(series, next)) continue;
      consider(series, next);
    }
  }

  RuleEnd ruleEnd(const icalrecurrencetype& rule, const Series& series) const {
    const icaltimetype& start = series.start;
    RuleEnd end;
    if (icaltime_is_null_time(rule.until)) return end;
    end.any = true;
    end.byDay = start.is_date || rule.until.is_date;
    end.day = writtenDay(start.is_date ? dayOfValue(rule.until, series.dayZone) : rule.until);
    icaltimetype until = rule.until;
    if (!until.is_date && !icaltime_is_utc(until) && until.zone == nullptr) until.zone = start.zone;
    if (!end.byDay) end.instant = zones_.instantOf(until);
    return end;
  }

  bool isPast(const RuleEnd& end, const icaltimetype& time) const {
    if (!end.any) return false;
    return end.byDay ? isBefore(end.day, writtenDay(time)) : zones_.instantOf(time) > end.instant;
  }

  // The rule's occurrences from the window's start, less the length of one occurrence (one
  // that starts before the window and runs into it keeps its days there): for a rule without
  // COUNT, libical starts there for daily and longer steps; shorter steps without BY parts
  // are counted from the last step before that (their COUNT lessened by the steps left
  // out); rules of days or shorter steps with BY parts, and shorter steps from a date, are
  // reckoned day by day. Anything else steps from DTSTART, within the budget.
  RuleSteps stepsFromWindow(icalrecurrencetype rule, const icaltimetype& start, const Span& span) {
    const bool shortSteps = rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE ||
                            rule.freq == ICAL_HOURLY_RECURRENCE;
    const long spanDays = start.is_date ? span.days : (span.seconds + kSecondsPerDay - 1) / kSecondsPerDay;
    if (shortSteps && hasNoByParts(rule) && !start.is_date) {
      const long unit = rule.freq == ICAL_SECONDLY_RECURRENCE ? 1 : rule.freq == ICAL_MINUTELY_RECURRENCE ? 60 : 3600;
      const long period = unit * std::max<short>(1, rule.interval);
      const long steps = std::max(0L, (wallSecondsBetween(start, windowStartIn(start)) - span.seconds) / period);
      if (rule.count > 0 && steps >= rule.count) return RuleSteps(nullptr);
      return RuleSteps(wallClockAdd(start, steps * period), period,
                       rule.count > 0 ? rule.count - static_cast<int>(steps) : 0);
    }
    const shell::CivilDate dayBefore = addDays(options_.window.first, -2 - std::min(spanDays, kLongestSpanDays));
    if (stepsByDay(rule) && (!hasNoByParts(rule) || shortSteps))  // short steps here: from a date
      return RuleSteps(DayRuleSteps(rule, start, rule.count > 0 ? writtenDay(start) : dayBefore, options_.window.last,
                                    budget()));
    RuleIterator iterator(icalrecur_iterator_new(rule, start));
    if (!iterator || shortSteps || rule.count > 0 || !isBefore(writtenDay(start), dayBefore))
      return RuleSteps(std::move(iterator));
    icaltimetype from = start;
    from.year = dayBefore.year, from.month = dayBefore.month, from.day = dayBefore.day;
    if (!from.is_date) from.hour = from.minute = from.second = 0;
    if (icalrecur_iterator_set_start(iterator.get(), from) == 0) iterator.reset(icalrecur_iterator_new(rule, start));
    return RuleSteps(std::move(iterator));
  }

  // The start of the window's first local day on the wall clock of the start's zone, an
  // hour early for the hour a change of clocks repeats.
  icaltimetype windowStartIn(const icaltimetype& start) const {
    std::tm local{};
    local.tm_year = options_.window.first.year - kTmBaseYear;
    local.tm_mon = options_.window.first.month - 1;
    local.tm_mday = options_.window.first.day;
    local.tm_isdst = -1;
    const std::time_t instant = std::mktime(&local) - kSecondsPerHour;
    if (start.zone == nullptr && !icaltime_is_utc(start))
      return icaltime_from_timet_with_zone(instant, 0, nullptr);  // floating: the local wall clock
    icaltimetype wall = icaltime_from_timet_with_zone(
        instant, 0, const_cast<icaltimezone*>(start.zone != nullptr ? start.zone : icaltimezone_get_utc_timezone()));
    wall.zone = start.zone;
    return wall;
  }

  ExpansionBudget& budget() { return options_.budget != nullptr ? *options_.budget : *ownBudget_; }

  // One step of a repeating rule from the run's budget; false once it is spent.
  bool step() {
    if (reading_.budgetSpent) return false;
    if (budget().take()) return true;
    noteSpent();
    return false;
  }

  void noteSpent() {
    if (reading_.budgetSpent) return;
    const ExpansionBudget& budget = this->budget();
    reading_.budgetSpent = true;
    reading_.notes.push_back("the repeating events need more than " + std::to_string(budget.steps()) + " steps or " +
                             std::to_string(budget.time().count() / 1000) +
                             " seconds to expand; their later occurrences were left out");
  }

  const ReadOptions& options_;
  EventReading& reading_;
  KeptEntries kept_;
  ZoneBook zones_;
  LocalDays localDays_;
  std::map<std::string, std::vector<InstanceValue>> overrides_;
  std::map<icalcomponent*, icalcomponent*> overrideCalendar_;
  std::string occurrence_;  // of the occurrence being placed, else empty
  std::optional<std::string> lastSummary_;
  std::string lastText_;
  int lastReplaced_ = 0;  // characters of lastText_ that did not stay as they were
  std::optional<ExpansionBudget> ownBudget_;  // when the options share none
};
}  // namespace

bool ExpansionBudget::take() {
  constexpr long kStepsPerClockLook = 1024;  // steps between looks at the clock
  if (spent_) return false;
  ++taken_;
  spent_ = taken_ > steps_ ||
           (taken_ % kStepsPerClockLook == 0 && std::chrono::steady_clock::now() - started_ > time_);
  return !spent_;
}

namespace {
Component parsed(const std::string& text) { return Component(icalparser_parse_string(text.c_str())); }

// One event of calendarParts, as the parser makes it of the lines read.
Component parsedEvent(const EventLines& lines) {
  Component event = parsed(lines.lines);
  if (event && icalcomponent_isa(event.get()) != ICAL_VEVENT_COMPONENT) event.reset();
  return event;
}

// The events of a file read whole: one tree of all its calendars.
std::variant<EventReading, ReadError> readWhole(PreparedText& ready, const ReadOptions& options) {
  Component root(parsed(ready.text));
  if (!root) return ReadError{"not an iCalendar file: libical could not parse it"};

  std::vector<icalcomponent*> calendars;
  if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
    calendars.push_back(root.get());
  } else {
    calendars = componentsOf(root.get(), ICAL_VCALENDAR_COMPONENT);
  }
  if (calendars.empty()) return ReadError{"not an iCalendar file: it holds no VCALENDAR"};

  EventReading reading;
  reading.notes = std::move(ready.notes);
  // Events after an END:VCALENDAR that came too early stand outside any calendar: they are
  // read as the first calendar's.
  const std::vector<icalcomponent*> outside =
      root.get() == calendars.front() ? std::vector<icalcomponent*>{} : componentsOf(root.get(), ICAL_VEVENT_COMPONENT);
  for (icalcomponent* event : outside)
    reading.notes.push_back(quoted(icalcomponent_get_summary(event)) +
                            " stands after the end of the calendar (END:VCALENDAR); it is read all the same");
  EventReader reader(options, reading);
  for (icalcomponent* calendar : calendars) reader.noteOverrides(calendar, componentsOf(calendar, ICAL_VEVENT_COMPONENT));
  reader.noteOverrides(calendars.front(), outside);
  for (icalcomponent* calendar : calendars) reader.readEvents(calendar, componentsOf(calendar, ICAL_VEVENT_COMPONENT));
  reader.readEvents(calendars.front(), outside);
  reader.finish();
  return reading;
}

// The events of one calendar read one at a time, each parsed from its own lines and freed
// once read; the changed instances of series are parsed first and kept to the end.
// Nothing when the calendar alone does not parse as one.
std::optional<EventReading> readByEvent(PreparedText& ready, const CalendarParts& parts, const ReadOptions& options) {
  Component calendar(parsed(parts.calendar));
  if (!calendar || icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT) return std::nullopt;
  EventReading reading;
  reading.notes = std::move(ready.notes);
  EventReader reader(options, reading);
  std::vector<Component> instances(parts.events.size());
  for (std::size_t i = 0; i < parts.events.size(); ++i) {
    if (!parts.events[i].instanceOfSeries) continue;
    instances[i] = parsedEvent(parts.events[i]);
    if (instances[i]) reader.noteOverrides(calendar.get(), {instances[i].get()});
  }
  for (std::size_t i = 0; i < parts.events.size(); ++i) {
    Component event;
    if (!instances[i]) event = parsedEvent(parts.events[i]);
    icalcomponent* read = instances[i] ? instances[i].get() : event.get();
    if (read != nullptr) reader.readEvents(calendar.get(), {read});
  }
  reader.finish();
  return reading;
}
}  // namespace

std::variant<EventReading, ReadError> readICalendar(std::string_view text, const ReadOptions& options) {
  auto prepared = prepareICalendarText(text);
  if (const auto* error = std::get_if<ReadError>(&prepared)) return *error;
  PreparedText& ready = std::get<PreparedText>(prepared);

  icalerror_set_errors_are_fatal(0);
  if (const auto parts = calendarParts(ready.text)) {
    if (auto reading = readByEvent(ready, *parts, options)) return std::move(*reading);
  }
  return readWhole(ready, options);
}

}  // namespace tembrola::exchange
