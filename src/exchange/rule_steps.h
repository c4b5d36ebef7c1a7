// The occurrences of a repeating rule one at a time, earliest first: libical's iterator;
// for a rule of seconds, minutes or hours without BY parts the plain steps of its interval
// (libical spends most of its time on calendar fields such a rule never asks for); for a
// rule of days or shorter steps with BY parts the program's own day-by-day reckoning (one
// call of libical's iterator can step for minutes through days no part lets through).
#pragma once

#include <libical/ical.h>

#include <memory>
#include <optional>

#include "exchange/day_rule_steps.h"

namespace tembrola::exchange {

struct RuleIteratorFree {
  void operator()(icalrecur_iterator* iterator) const { icalrecur_iterator_free(iterator); }
};
using RuleIterator = std::unique_ptr<icalrecur_iterator, RuleIteratorFree>;

// True when the rule has no BY part: every step of its interval is an occurrence.
bool hasNoByParts(const icalrecurrencetype& rule);

// The time that many seconds later on the wall clock of its zone (no zone rules applied).
icaltimetype wallClockAdd(icaltimetype time, long seconds);

// Seconds from one wall-clock time to another, as their fields say.
long wallSecondsBetween(const icaltimetype& from, const icaltimetype& to);

class RuleSteps {
 public:
  explicit RuleSteps(RuleIterator iterator) : iterator_(std::move(iterator)) {}
  // Every `period` seconds from `first`; `count` occurrences, or no end when 0.
  RuleSteps(icaltimetype first, long period, int count) : next_(first), period_(period), left_(count > 0 ? count : -1) {}

  explicit RuleSteps(DayRuleSteps days) : days_(std::move(days)) {}

  bool valid() const { return iterator_ != nullptr || period_ > 0 || days_.has_value(); }

  // The next occurrence, or a null time after the last.
  icaltimetype next();

 private:
  RuleIterator iterator_;
  std::optional<DayRuleSteps> days_;
  icaltimetype next_ = icaltime_null_time();
  long period_ = 0;
  int left_ = -1;  // occurrences left under COUNT; -1: no end
};

}  // namespace tembrola::exchange
