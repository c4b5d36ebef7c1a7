/*
 * Turns a command's date text into a day. An ISO date is tried first; otherwise a word becomes a
 * count of days from today, which is added to today. The resulting year is then checked against
 * the years a calendar stores. Words are compared lowercased, so "Fri", "FRI" and "friday" all
 * match.
 */
#include "cli/command_dates.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "cli/command_options.h"
#include "exchange/local_days.h"

namespace tembrola::cli {

namespace {
constexpr std::size_t kShortWeekday = 3;  // "fri"
constexpr int kDaysPerWeek = 7;
constexpr long kMostDays = 100000;  // beyond every day a calendar holds; keeps the sum small
constexpr std::size_t kMostDigits = 6;
constexpr std::array<std::string_view, kDaysPerWeek> kWeekdayNames{"sunday",   "monday", "tuesday", "wednesday",
                                                                  "thursday", "friday", "saturday"};

std::string lowered(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return out;
}

// Days from today the word names, or nothing.
std::optional<long> daysFromToday(std::string_view text, const shell::Today& today) {
  const std::string word = lowered(text);
  if (word == "today") return 0;
  if (word == "tomorrow") return 1;
  if (word == "yesterday") return -1;
  // word[0] is read before any size check; commandDate returns early on empty text, so word is
  // never empty here.
  if ((word[0] == '+' || word[0] == '-') && word.size() > 1 &&
      std::all_of(word.begin() + 1, word.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    // So many digits lie beyond every day a calendar holds: the count is capped, not read.
    const std::string_view digits = std::string_view(word).substr(1);
    // Six digits or fewer are parsed, and wholeNumber cannot fail on them, since only digits
    // passed the check above. E.g. "+250000" gives 100000 and "-1234567" gives -100000 without
    // being parsed.
    const long count = digits.size() > kMostDigits ? kMostDays : std::min(*wholeNumber(digits), kMostDays);
    return word[0] == '-' ? -count : count;
  }
  // A weekday needs at least its three-letter form, so "fr" names nothing.
  if (word.size() < kShortWeekday) return std::nullopt;
  for (int weekday = 0; weekday < kDaysPerWeek; ++weekday) {
    const std::string_view name = kWeekdayNames[static_cast<std::size_t>(weekday)];
    // Only the full name or exactly its first three letters match; "frid" matches neither and
    // falls through to nothing.
    if (word != name && word != name.substr(0, kShortWeekday)) continue;
    const int todays = shell::gregorianWeekday(today.year, today.month, today.day);
    // Adding seven before the modulo keeps the result from 0 to 6, and 0 means today. E.g. if
    // today's number is 4 and the word names weekday 1: (1 - 4 + 7) % 7 = 4 days ahead.
    return (weekday - todays + kDaysPerWeek) % kDaysPerWeek;
  }
  return std::nullopt;
}
}  // namespace

std::optional<shell::CivilDate> commandDate(std::string_view text, const shell::Today& today) {
  if (text.empty()) return std::nullopt;
  // isoDate already bounds the year, so an ISO date returns without the later check.
  if (const auto date = isoDate(text)) return date;
  const auto days = daysFromToday(text, today);
  if (!days) return std::nullopt;
  const shell::CivilDate date = exchange::addDays(today.civil(), *days);
  // A relative day can leave the storable years, e.g. "+100000", so the sum is checked here.
  if (!shell::isStorableYear(date.year)) return std::nullopt;
  return date;
}

std::string dateForms() {
  return "YYYY-MM-DD, today, tomorrow, yesterday, +N or -N (days from today) or a weekday (fri, friday), from " +
         std::to_string(shell::kKeyBaseYear) + " to " + std::to_string(shell::kLastKeyYear);
}

}  // namespace tembrola::cli
