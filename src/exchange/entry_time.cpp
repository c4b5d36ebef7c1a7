/*
 * Reads the "HH:MM" a timed entry's text begins with, checking its shape first and then the ranges
 * of hour and minute.
 */
#include "exchange/entry_time.h"

namespace tembrola::exchange {

namespace {
constexpr int kHoursPerDay = 24, kMinutesPerHour = 60, kDecimal = 10;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
int twoDigits(std::string_view text) { return (text[0] - '0') * kDecimal + (text[1] - '0'); }
}  // namespace

std::optional<EntryTime> entryTimeOf(std::string_view text) {
  constexpr std::size_t kTimeOnly = kEntryTimeLength - 1;  // "HH:MM" alone: an event without text
  // Five characters alone pass; a longer text needs a blank at index 5, so "09:30x" fails while
  // "09:30 lunch" passes.
  if (text.size() < kTimeOnly || !isDigit(text[0]) || !isDigit(text[1]) || text[2] != ':' || !isDigit(text[3]) ||
      !isDigit(text[4]) || (text.size() > kTimeOnly && text[kTimeOnly] != ' '))
    return std::nullopt;
  const EntryTime time{twoDigits(text.substr(0, 2)), twoDigits(text.substr(3, 2))};
  if (time.hour >= kHoursPerDay || time.minute >= kMinutesPerHour) return std::nullopt;
  return time;
}

}  // namespace tembrola::exchange
