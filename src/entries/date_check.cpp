/*
 * Checks an "MM/DD" field, gives it a year from today's date and the rule, and builds the date key
 * and weekday.
 */
#include "entries/date_check.h"

#include "shell/dates.h"
#include "shell/numeric_value.h"

namespace tembrola::entries {

namespace {
constexpr std::size_t kFieldWidth = 5;
constexpr std::size_t kSlashAt = 2;
}  // namespace

std::optional<CheckedDate> checkDateText(std::string_view text, YearRule rule, const shell::Today& today) {
  // Length and slash are tested before any substring, so the later substr calls have their
  // characters.
  if (text.size() < kFieldWidth || text[kSlashAt] != '/') return std::nullopt;
  const long month = shell::integerValue(text.substr(0, 2));
  if (month < 1 || month > shell::kMonthsPerYear) return std::nullopt;
  // The day is range-checked only after the year is chosen, because February's length depends on
  // the year.
  const long day = shell::integerValue(text.substr(kSlashAt + 1, 2));

  int year = today.year;
  if (rule == YearRule::kPostAdd) {
    if (month > today.month) --year;
  } else if (month < today.month || (month == today.month && day <= today.day)) {
    ++year;
  }
  // Keys hold years from 1980 on only; a post add in January 1980 cannot go a year back.
  if (!shell::isStorableYear(year)) return std::nullopt;
  if (day < 1 || day > shell::monthLength(year, static_cast<int>(month))) return std::nullopt;

  const int m = static_cast<int>(month), d = static_cast<int>(day);
  return CheckedDate{shell::makeDateKey(year - shell::kKeyBaseYear, m, d),
                     shell::weekdayOfDate(d, m, year, today.civil())};
}

}  // namespace tembrola::entries
