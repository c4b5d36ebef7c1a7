// What the commands that write an entry (add, change) read as the entry form would: a date
// as a command date (command_dates.h) or as the form's MM/DD, filed on the next such day
// (this year while the day is still to come, else next year), and a text that an entry can
// hold as typed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "entries/date_check.h"
#include "shell/today.h"

namespace tembrola::cli {

// The date key and weekday of DATE, or nothing.
std::optional<entries::CheckedDate> formDate(const std::string& text, const shell::Today& today);
// What a command says of a DATE formDate refuses.
std::string formDateProblem(std::string_view text);

// "MM/DD": the form's own five characters.
bool isMonthDayText(std::string_view text);

// The UTF-8 text as the form would hold it typed: code page 437, at most the field's
// width. Nothing, with the problem, for a text an entry cannot hold.
std::optional<std::string> typedEntryText(const std::string& utf8, std::string& problem);

}  // namespace tembrola::cli
