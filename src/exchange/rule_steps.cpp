/*
 * Gives the occurrences of a recurrence rule from one of three sources, chosen by the constructor:
 * a libical iterator, a DayRuleSteps, or a fixed step of seconds from a first time. next() checks
 * them in that order. The wall-clock helpers step and measure by the time's fields alone, with no
 * zone rules applied.
 */
#include "exchange/rule_steps.h"

#include "exchange/local_days.h"

namespace tembrola::exchange {

namespace {
constexpr long kSecondsPerMinute = 60;
constexpr long kSecondsPerHour = 60 * kSecondsPerMinute;
constexpr long kSecondsPerDay = 24 * kSecondsPerHour;

// libical ends each BY list with ICAL_RECURRENCE_ARRAY_MAX, so a list whose first slot holds it is
// empty.
bool isEmptyList(const short* list) { return list[0] == ICAL_RECURRENCE_ARRAY_MAX; }

shell::CivilDate dayOf(const icaltimetype& time) { return {time.year, time.month, time.day}; }
}  // namespace

bool hasNoByParts(const icalrecurrencetype& rule) {
  return isEmptyList(rule.by_second) && isEmptyList(rule.by_minute) && isEmptyList(rule.by_hour) &&
         isEmptyList(rule.by_day) && isEmptyList(rule.by_month_day) && isEmptyList(rule.by_year_day) &&
         isEmptyList(rule.by_week_no) && isEmptyList(rule.by_month) && isEmptyList(rule.by_set_pos);
}

icaltimetype wallClockAdd(icaltimetype time, long seconds) {
  const icaltimezone* zone = time.zone;
  // Whole days move by calendar date so that months and years roll over, and only the remainder
  // goes through icaltime_adjust. For example, 90000 seconds is 1 day followed by 3600 seconds.
  const long days = seconds / kSecondsPerDay;
  if (days != 0) {
    const shell::CivilDate day = addDays(dayOf(time), days);
    time.year = day.year, time.month = day.month, time.day = day.day;
  }
  icaltime_adjust(&time, 0, 0, 0, static_cast<int>(seconds - days * kSecondsPerDay));
  // The input's zone pointer is put back on the result, whatever the adjustment left there.
  time.zone = zone;
  return time;
}

// From 23:30 on one day to 00:15 on the next: 86400 - 82800 - 900 = 2700 seconds.
long wallSecondsBetween(const icaltimetype& from, const icaltimetype& to) {
  return daysBetween(dayOf(from), dayOf(to)) * kSecondsPerDay + (to.hour - from.hour) * kSecondsPerHour +
         (to.minute - from.minute) * kSecondsPerMinute + (to.second - from.second);
}

icaltimetype RuleSteps::next() {
  if (iterator_) return icalrecur_iterator_next(iterator_.get());
  if (days_) return days_->next();
  // left_ reaches 0 only after the counted occurrences; -1 never reaches it, so that series has no
  // end.
  if (left_ == 0) return icaltime_null_time();
  if (left_ > 0) --left_;
  const icaltimetype current = next_;
  next_ = wallClockAdd(next_, period_);
  return current;
}

}  // namespace tembrola::exchange
