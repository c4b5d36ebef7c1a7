/*
 * Expands one libical recurrence rule, stepping by days, into its occurrences, one per call of
 * DayRuleSteps::next, between a start and a last day. The constructor fixes the step length, the
 * interval and the candidate hours, minutes and seconds of a day. next returns the start itself
 * first. It then opens each later day that lies a whole number of steps away and passes the rule's
 * BYMONTH, BYMONTHDAY, BYYEARDAY, BYWEEKNO and BYDAY parts, and walks that day's candidates in
 * order, keeping those after the start that fall on a step. With BYSETPOS the kept times of each
 * step are gathered first and only the chosen positions are returned. Each day and each candidate
 * takes from the shared budget; a spent budget, COUNT or last day ends with the null time.
 */
#include "exchange/day_rule_steps.h"

#include <algorithm>
#include <chrono>

#include "exchange/local_days.h"

namespace tembrola::exchange {

namespace {
constexpr int kHoursPerDay = 24, kMinutesPerHour = 60, kSecondsPerMinute = 60;
constexpr long kSecondsPerDay = 24L * 60 * 60;
constexpr int kDaysPerWeek = 7;

// Reads a BY list up to its size or its first end mark and keeps values within lowest..highest,
// sorted and without repeats. {5, 2, 5, 99} with the range 0..59 gives {2, 5}.
std::vector<int> listOf(const short* list, int size, int lowest, int highest) {
  std::vector<int> values;
  for (int i = 0; i < size && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
    if (list[i] >= lowest && list[i] <= highest) values.push_back(list[i]);
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

// Only the first element is checked: a list with no values starts with the end mark.
bool isEmptyList(const short* list) { return list[0] == ICAL_RECURRENCE_ARRAY_MAX; }

template <std::size_t N>
bool holds(const short (&list)[N], int value) {
  for (std::size_t i = 0; i < N && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
    if (list[i] == value) return true;
  return false;
}

std::chrono::sys_days daysOf(const shell::CivilDate& date) {
  using namespace std::chrono;
  return year_month_day{year{date.year}, month{static_cast<unsigned>(date.month)}, day{static_cast<unsigned>(date.day)}};
}

int yearLength(int year) { return std::chrono::year{year}.is_leap() ? 366 : 365; }

// 1 Sunday .. 7 Saturday, as libical numbers weekdays.
int icalWeekday(const shell::CivilDate& date) {
  // c_encoding gives 0 for Sunday, so adding 1 yields libical's 1..7.
  return static_cast<int>(std::chrono::weekday{daysOf(date)}.c_encoding()) + 1;
}

// The ISO week of the year (weeks start on Monday; week 1 holds 4 January) and how many the
// year has.
int isoWeek(const shell::CivilDate& date, int& weeksInYear) {
  using namespace std::chrono;
  const sys_days day = daysOf(date);
  const int isoWeekday = static_cast<int>(weekday{day}.iso_encoding());  // 1 Monday .. 7 Sunday
  // The Thursday of the date's ISO week decides the week's year. Friday 1 January 2021 has
  // Thursday 31 December 2020, which lies 365 days after 1 January 2020, so the date is in week
  // 365 / 7 + 1 = 53 of 2020.
  const sys_days thursday = day + days{4 - isoWeekday};
  const year_month_day thursdayDate{thursday};
  const sys_days firstOfYear = sys_days{thursdayDate.year() / January / 1};
  const int week = static_cast<int>((thursday - firstOfYear).count() / kDaysPerWeek) + 1;
  const auto weeksOf = [](int y) {
    const weekday first = weekday{sys_days{year{y} / January / 1}};
    // A year has 53 ISO weeks when it starts on a Thursday, or on a Wednesday in a leap year. 2020
    // began on a Wednesday and is a leap year, which is why week 53 above exists.
    const bool longYear = first == Thursday || (year{y}.is_leap() && first == Wednesday);
    return longYear ? 53 : 52;
  };
  weeksInYear = weeksOf(static_cast<int>(thursdayDate.year()));
  return week;
}

icaltimetype timeOn(const icaltimetype& like, const shell::CivilDate& day, int hour, int minute, int second) {
  // Copying `like` keeps all its other fields; only the date and the time of day are replaced.
  icaltimetype time = like;
  time.year = day.year, time.month = day.month, time.day = day.day;
  time.hour = hour, time.minute = minute, time.second = second;
  return time;
}
}  // namespace

bool stepsByDay(const icalrecurrencetype& rule) {
  return rule.freq == ICAL_DAILY_RECURRENCE || rule.freq == ICAL_HOURLY_RECURRENCE ||
         rule.freq == ICAL_MINUTELY_RECURRENCE || rule.freq == ICAL_SECONDLY_RECURRENCE;
}

DayRuleSteps::DayRuleSteps(const icalrecurrencetype& rule, icaltimetype start, shell::CivilDate from,
                           shell::CivilDate last, ExpansionBudget& budget)
    : rule_(rule), budget_(&budget), start_(start), last_(last), interval_(std::max<short>(1, rule.interval)) {
  const shell::CivilDate startDay{start.year, start.month, start.day};
  // No day before the start's own day is searched: the walk begins at the later of `from` and that
  // day.
  day_ = isBefore(from, startDay) ? startDay : from;
  const icalrecurrencetype_frequency freq = rule.freq;
  // Any frequency other than the three finer ones gets a whole day per step.
  unitSeconds_ = freq == ICAL_SECONDLY_RECURRENCE ? 1
                 : freq == ICAL_MINUTELY_RECURRENCE ? kSecondsPerMinute
                 : freq == ICAL_HOURLY_RECURRENCE   ? kSecondsPerMinute * kMinutesPerHour
                                                    : kSecondsPerDay;
  // A part finer than the step adds times to each step (from the start's own value when
  // it is not given); one as coarse as the step or coarser only keeps some of them.
  const auto candidates = [](const short* list, int size, int highest, bool finerThanStep, int startValue) {
    std::vector<int> values = listOf(list, size, 0, highest);
    // A list that was given is used even when none of its values lies in range, which leaves no
    // candidates.
    if (!isEmptyList(list)) return values;
    if (finerThanStep) return std::vector<int>{startValue};
    values.clear();
    for (int v = 0; v <= highest; ++v) values.push_back(v);
    return values;
  };
  // A DAILY rule without BYHOUR tries only the start's hour. An HOURLY rule tries every hour and
  // takes its minute from the start unless BYMINUTE is given: FREQ=HOURLY from 10:30 gives 0:30,
  // 1:30 .. 23:30 each day.
  hours_ = candidates(rule.by_hour, ICAL_BY_HOUR_SIZE, kHoursPerDay - 1, freq == ICAL_DAILY_RECURRENCE, start.hour);
  minutes_ = candidates(rule.by_minute, ICAL_BY_MINUTE_SIZE, kMinutesPerHour - 1,
                        freq == ICAL_DAILY_RECURRENCE || freq == ICAL_HOURLY_RECURRENCE, start.minute);
  // Seconds are stepped through one by one only for SECONDLY rules. A start second above 59 is
  // taken as 59.
  seconds_ = candidates(rule.by_second, ICAL_BY_SECOND_SIZE, kSecondsPerMinute - 1, freq != ICAL_SECONDLY_RECURRENCE,
                        std::min(start.second, kSecondsPerMinute - 1));
  // Values are kept within the BYSETPOS array's size either way, and 0 is removed, since position
  // 0 chooses nothing.
  setPositions_ = listOf(rule.by_set_pos, ICAL_BY_SETPOS_SIZE, -ICAL_BY_SETPOS_SIZE, ICAL_BY_SETPOS_SIZE);
  setPositions_.erase(std::remove(setPositions_.begin(), setPositions_.end(), 0), setPositions_.end());
  if (start.is_date) {
    // A date has no time of day: each day the rule reaches is one occurrence, and steps
    // shorter than a day reach every day (HOURLY;INTERVAL=48 every other one).
    interval_ = std::max(1L, unitSeconds_ * interval_ / kSecondsPerDay);
    unitSeconds_ = kSecondsPerDay;
    // Each list becomes the single value 0, so each day tried has one candidate, and BYSETPOS is
    // dropped.
    hours_ = minutes_ = seconds_ = {0};
    setPositions_.clear();
  }
  // left_ counts COUNT down as occurrences are returned, the start included; at zero, next returns
  // the null time.
  if (rule.count > 0) left_ = rule.count;
}

// Each rule part that is given must hold; a part that is not given lets every day through.
bool DayRuleSteps::dayMatches(const shell::CivilDate& day) const {
  if (!isEmptyList(rule_.by_month)) {
    bool any = false;
    for (int i = 0; i < ICAL_BY_MONTH_SIZE && rule_.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
      any = any || icalrecurrencetype_month_month(rule_.by_month[i]) == day.month;
    if (!any) return false;
  }
  if (!isEmptyList(rule_.by_month_day)) {
    const int length = shell::monthLength(day.year, day.month);
    // A negative month day counts from the end: in a 31-day month, day 31 also matches -1, since
    // 31 - 31 - 1 = -1.
    if (!holds(rule_.by_month_day, day.day) && !holds(rule_.by_month_day, day.day - length - 1)) return false;
  }
  if (!isEmptyList(rule_.by_year_day)) {
    const int dayOfYear = static_cast<int>(daysBetween({day.year, 1, 1}, day)) + 1;
    // Year days work the same way: 31 December of a 365-day year also matches -1.
    if (!holds(rule_.by_year_day, dayOfYear) && !holds(rule_.by_year_day, dayOfYear - yearLength(day.year) - 1))
      return false;
  }
  if (!isEmptyList(rule_.by_week_no)) {
    int weeks = 0;
    const int week = isoWeek(day, weeks);
    // Week numbers also count from the end when negative: week 53 of a 53-week year matches -1.
    if (!holds(rule_.by_week_no, week) && !holds(rule_.by_week_no, week - weeks - 1)) return false;
  }
  if (!isEmptyList(rule_.by_day)) {
    const int weekday = icalWeekday(day);
    const int length = shell::monthLength(day.year, day.month);
    bool any = false;
    for (int i = 0; !any && i < ICAL_BY_DAY_SIZE && rule_.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
      if (static_cast<int>(icalrecurrencetype_day_day_of_week(rule_.by_day[i])) != weekday) continue;
      // A numbered weekday (2MO) counts within the month.
      const int position = icalrecurrencetype_day_position(rule_.by_day[i]);
      // A positive n means the n-th such weekday of the month, so 2MO holds on days 8 to 14. A
      // negative n counts from the month's end, so -1FR holds when fewer than 7 days follow.
      any = position == 0 || (position > 0 && (day.day - 1) / kDaysPerWeek + 1 == position) ||
            (position < 0 && (length - day.day) / kDaysPerWeek + 1 == -position);
    }
    if (!any) return false;
  }
  return true;
}

long DayRuleSteps::unitIndexOf(const shell::CivilDate& day, int hour, int minute, int second) const {
  // This counts the seconds from midnight of the start's day to the given time, and is negative
  // for a time before that day.
  const long seconds = daysBetween({start_.year, start_.month, start_.day}, day) * kSecondsPerDay +
                       static_cast<long>(hour) * kSecondsPerMinute * kMinutesPerHour + minute * kSecondsPerMinute + second;
  // Counted in whole steps from the step the start falls in.
  const long startSeconds = static_cast<long>(start_.hour) * kSecondsPerMinute * kMinutesPerHour +
                            start_.minute * kSecondsPerMinute + start_.second;
  const long startUnit = startSeconds / unitSeconds_;
  // Division rounds down for negative seconds too, so one second before is unit -1, not 0.
  const long unit = seconds >= 0 ? seconds / unitSeconds_ : -((-seconds + unitSeconds_ - 1) / unitSeconds_);
  // For HOURLY from 10:30, 12:15 the same day is 44100 seconds, unit 12, minus the start's unit
  // 10, giving 2.
  return unit - startUnit;
}

// Only steps at or after the start's step, and a whole number of intervals from it, hold
// occurrences.
bool DayRuleSteps::timeMatches(long unitIndex) const { return unitIndex >= 0 && unitIndex % interval_ == 0; }

bool DayRuleSteps::advanceDay() {
  // The walk ends once the day passes last_. Each day looked at takes from the budget, and a spent
  // budget also ends the walk.
  while (!isBefore(last_, day_)) {
    if (!budget_->take()) return false;
    // A day that is not a whole number of steps from the start holds none (days or longer).
    const bool aligned = unitSeconds_ < kSecondsPerDay ||
                         daysBetween({start_.year, start_.month, start_.day}, day_) % interval_ == 0;
    if (aligned && dayMatches(day_)) {
      // Opening a day restarts its candidate walk at the first hour, minute and second.
      hour_ = minute_ = second_ = 0;
      dayOpen_ = true;
      return true;
    }
    day_ = addDays(day_, 1);
  }
  return false;
}

// The next candidate of the open day after the start that the steps reach; false when the
// day has no more.
bool DayRuleSteps::nextInDay(icaltimetype& found) {
  while (hour_ < hours_.size()) {
    if (!budget_->take()) {
      hour_ = hours_.size();
      left_ = 0;  // no more: the budget is spent
      return false;
    }
    // Candidates advance with the second fastest, then the minute, then the hour. Since every list
    // is sorted, times come out in order.
    const int hour = hours_[hour_], minute = minutes_[minute_], second = seconds_[second_];
    if (++second_ == seconds_.size()) {
      second_ = 0;
      if (++minute_ == minutes_.size()) minute_ = 0, ++hour_;
    }
    const icaltimetype time = timeOn(start_, day_, hour, minute, second);
    // next has already returned the start, so the start and anything before it is skipped, as is
    // any time off the interval.
    if (icaltime_compare(time, start_) <= 0 || !timeMatches(unitIndexOf(day_, hour, minute, second))) continue;
    found = time;
    return true;
  }
  return false;
}

void DayRuleSteps::fillPeriodSet() {
  std::vector<icaltimetype> day;
  icaltimetype time;
  while (nextInDay(time)) day.push_back(time);
  periodSet_.clear();
  periodNext_ = 0;
  // The times of one step of the rule (an hour of an HOURLY rule, the day of a DAILY one).
  for (std::size_t begin = 0; begin < day.size();) {
    // Times of one step share a unit index, and since they arrive in order, each step is a run of
    // neighbours.
    const long unit = unitIndexOf(day_, day[begin].hour, day[begin].minute, day[begin].second);
    std::size_t end = begin;
    while (end < day.size() && unitIndexOf(day_, day[end].hour, day[end].minute, day[end].second) == unit) ++end;
    const long size = static_cast<long>(end - begin);
    std::vector<std::size_t> chosen;
    for (const int position : setPositions_) {
      // Positions count from 1 at the step's first time, or from its last when negative: with 3
      // times, -1 picks index 2 and 4 picks none.
      const long index = position > 0 ? position - 1 : size + position;
      if (index >= 0 && index < size) chosen.push_back(begin + static_cast<std::size_t>(index));
    }
    // Sorting returns the chosen times in time order; a time named twice, such as by 1 and -3 of
    // three, is returned once.
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    for (const std::size_t index : chosen) periodSet_.push_back(day[index]);
    begin = end;
  }
}

icaltimetype DayRuleSteps::next() {
  // Once COUNT or the budget is spent, every call returns the null time.
  if (left_ == 0) return icaltime_null_time();
  // The first call returns the start whether or not it passes the rule's parts, and counts it.
  if (!startGiven_) {
    startGiven_ = true;
    if (left_ > 0) --left_;
    return start_;
  }
  for (;;) {
    if (!dayOpen_ && !advanceDay()) return icaltime_null_time();
    icaltimetype found;
    bool any;
    if (setPositions_.empty()) {
      any = nextInDay(found);
    } else {
      // The day's chosen set is built on the first call after the day opens. An empty set means
      // nothing is found, so the day is closed at once.
      if (periodNext_ == 0 && periodSet_.empty()) fillPeriodSet();
      any = periodNext_ < periodSet_.size();
      if (any) found = periodSet_[periodNext_++];
    }
    if (any) {
      if (left_ > 0) --left_;
      return found;
    }
    // A day with nothing left is closed, and the walk moves on to the following day.
    dayOpen_ = false;
    periodSet_.clear();
    periodNext_ = 0;
    day_ = addDays(day_, 1);
  }
}

}  // namespace tembrola::exchange
