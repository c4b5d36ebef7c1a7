// The dates a command takes as people type them, read against a fixed today (Monday
// 15 June 2026), and the nearest command named for a mistyped one.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "cli/command_dates.h"
#include "cli/commands.h"

namespace tembrola::cli {
namespace {

struct DateCase {
  std::string typed;
  std::optional<std::string> day;  // YYYY-MM-DD, nothing: refused
};

// Reads the typed text against a today built from month-day-year text and formats the result as
// zero-padded YYYY-MM-DD, so it compares with the table's strings; a refused text becomes nullopt,
// which equals an empty expected day.
std::optional<std::string> dayOf(const std::string& typed) {
  const auto date = commandDate(typed, shell::makeToday("06-15-2026"));
  if (!date) return std::nullopt;
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date->year, date->month, date->day);
  return std::string(text);
}

TEST(CommandDates, WordsOffsetsAndWeekdaysNameDaysFromToday) {
  // Offsets count whole days: +200 runs 15 days to 30 June, 184 more to 31 December, then one to 1
  // January 2027. The pairs +18462/+18463 and -16967/-16968 put the edges at 2076-12-31 and
  // 1980-01-01. A weekday name, in three letters or in full, gives the first such day on or after
  // today.
  const DateCase cases[] = {
      {"2026-03-05", "2026-03-05"}, {"today", "2026-06-15"},    {"Tomorrow", "2026-06-16"},
      {"YESTERDAY", "2026-06-14"},  {"+0", "2026-06-15"},       {"-0", "2026-06-15"},
      {"+7", "2026-06-22"},         {"-15", "2026-05-31"},      {"+200", "2027-01-01"},
      {"mon", "2026-06-15"},  // today is a Monday: today included
      {"monday", "2026-06-15"},     {"tue", "2026-06-16"},      {"Fri", "2026-06-19"},
      {"friday", "2026-06-19"},     {"sun", "2026-06-21"},      {"saturday", "2026-06-20"},
      {"+18462", "2076-12-31"},     {"-16967", "1980-01-01"},
      // Days no calendar holds, and what is no date.
      {"+18463", std::nullopt},     {"-16968", std::nullopt},   {"+99999999999", std::nullopt},
      {"2077-01-01", std::nullopt}, {"1979-12-31", std::nullopt}, {"2026-02-29", std::nullopt},
      {"06/15", std::nullopt},      {"fr", std::nullopt},       {"frid", std::nullopt},
      {"fridays", std::nullopt},    {"+", std::nullopt},        {"+1d", std::nullopt},
      {"1", std::nullopt},          {"", std::nullopt},         {"now", std::nullopt},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(dayOf(c.typed), c.day);
  }
}

// Each form must appear in dateForms, including 1980 and 2076, the years the previous test shows
// as the calendars' limits.
TEST(CommandDates, TheFormsNamedInMessagesAreTheOnesTakenWithTheCalendarsYears) {
  const std::string forms = dateForms();
  for (const char* word : {"YYYY-MM-DD", "today", "tomorrow", "yesterday", "+N", "-N", "fri", "friday", "1980", "2076"})
    EXPECT_NE(forms.find(word), std::string::npos) << word << " in " << forms;
}

TEST(UnknownCommand, NamesTheNearestCommandWhenOneIsALetterOrTwoAway) {
  // The expected texts show that the match ignores case (Add gives add), accepts two swapped
  // letters (lsit) and two missing letters (ls), and suggests nothing for frobnicate or x.
  const std::pair<std::string, std::string> cases[] = {
      {"agnda", "unknown command agnda; did you mean agenda?"},
      {"serach", "unknown command serach; did you mean search?"},
      {"lsit", "unknown command lsit; did you mean list?"},
      {"ls", "unknown command ls; did you mean list?"},
      {"Add", "unknown command Add; did you mean add?"},
      {"delte", "unknown command delte; did you mean delete?"},
      {"chnage", "unknown command chnage; did you mean change?"},
      {"frobnicate", "unknown command frobnicate"},
      {"x", "unknown command x"},
  };
  for (const auto& [typed, said] : cases) EXPECT_EQ(unknownCommandProblem(typed), said);
}

}  // namespace
}  // namespace tembrola::cli
