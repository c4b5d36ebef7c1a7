// The dates a command takes, as people type them: "YYYY-MM-DD", "today", "tomorrow",
// "yesterday", "+N" and "-N" (days from today), and a weekday's name or its first three
// letters ("fri", "friday": the next such day, today included), case ignored. Every one
// names a day a calendar can hold (1980-01-01 to 2076-12-31).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/dates.h"
#include "shell/today.h"

namespace tembrola::cli {

// The day the text names, or nothing.
std::optional<shell::CivilDate> commandDate(std::string_view text, const shell::Today& today);

// The forms a date can take and the days a calendar holds, for messages.
std::string dateForms();

}  // namespace tembrola::cli
