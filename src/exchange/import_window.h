// The stretch of days an import (and a sync) brings into a calendar: from a first day (by
// default a month before today, so the last weeks stay in view) to the end of next year,
// the last day repeating events are expanded to. Single events after it still come in
// while a date key can hold them.
#pragma once

#include "shell/dates.h"
#include "shell/today.h"

namespace tembrola::exchange {

inline constexpr int kDaysBeforeToday = 31;

struct ImportWindow {
  shell::CivilDate first;  // the earliest day that comes in
  shell::CivilDate last;   // the last day a repeating event is expanded to
};

// 31 days before today to 31 December of next year (at most the last year a key holds).
ImportWindow defaultImportWindow(const shell::Today& today);

// The window from `first` instead.
ImportWindow importWindowFrom(const shell::CivilDate& first, const shell::Today& today);

}  // namespace tembrola::exchange
