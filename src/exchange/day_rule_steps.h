// The occurrences of a repeating rule of days, hours, minutes or seconds that has BY parts,
// worked out day by day with the program's own arithmetic: a day the rule's day parts
// (BYMONTH, BYMONTHDAY, BYYEARDAY, BYWEEKNO, BYDAY) refuse is passed over whole, so a rule
// that never matches (FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30) ends at the last day asked
// for instead of stepping second by second for centuries. Times are wall-clock times in
// the start's zone, as libical gives them; BYSETPOS picks from each interval's set. For a
// start that is a date, each day the rule reaches is one occurrence, a date.
#pragma once

#include <libical/ical.h>

#include <vector>

#include "exchange/ical_import.h"
#include "shell/dates.h"

namespace tembrola::exchange {

// Whether DayRuleSteps can work out the rule: DAILY or shorter steps.
bool stepsByDay(const icalrecurrencetype& rule);

class DayRuleSteps {
 public:
  // The occurrences from the day `from` (at the earliest the start's day) to the day `last`;
  // the first one given is the start itself, as DTSTART always is one. With COUNT, `from`
  // must be the start's day. Each day and each time looked at takes a step from `budget`.
  // REQUIRES: stepsByDay(rule); `budget` outlives the steps.
  DayRuleSteps(const icalrecurrencetype& rule, icaltimetype start, shell::CivilDate from, shell::CivilDate last,
               ExpansionBudget& budget);

  // The next occurrence, or a null time after the last or once the budget is spent.
  icaltimetype next();

 private:
  bool dayMatches(const shell::CivilDate& day) const;
  bool timeMatches(long unitIndex) const;
  bool advanceDay();       // to the next day that may hold occurrences; false past `last`
  bool nextInDay(icaltimetype& found);
  void fillPeriodSet();    // BYSETPOS: the current period's chosen times
  long unitIndexOf(const shell::CivilDate& day, int hour, int minute, int second) const;

  icalrecurrencetype rule_;
  ExpansionBudget* budget_;
  icaltimetype start_;
  shell::CivilDate day_;
  shell::CivilDate last_;
  long unitSeconds_;
  long interval_;
  std::vector<int> hours_, minutes_, seconds_;  // the candidates of a day, ascending
  std::vector<int> setPositions_;
  bool startGiven_ = false;
  bool dayOpen_ = false;  // day_ matched and its candidates are being walked
  std::size_t hour_ = 0, minute_ = 0, second_ = 0;  // the next candidate of day_
  std::vector<icaltimetype> periodSet_;  // BYSETPOS: chosen times not yet given
  std::size_t periodNext_ = 0;
  long left_ = -1;  // occurrences left under COUNT; -1: no end
};

}  // namespace tembrola::exchange
