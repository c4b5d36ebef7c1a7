// The date typed on an entry line ("MM/DD") checked and given its year: add and update
// take this year when the date lies after today and next year otherwise; post add takes
// this year unless the month lies after the current month, then last year.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/today.h"

namespace tembrola::entries {

enum class YearRule { kAddOrUpdate, kPostAdd };

struct CheckedDate {
  std::string key;  // the date key, month and day written out with two digits
  int weekday;      // 0 Sunday .. 6 Saturday
};

// The date of the five characters of a date field, or nothing when it is refused: no "/" in
// the third place, a month outside 1..12, a day the month of the chosen year lacks, or a
// year the calendar cannot hold.
std::optional<CheckedDate> checkDateText(std::string_view text, YearRule rule, const shell::Today& today);

}  // namespace tembrola::entries
