// tembrola agenda [--from YYYY-MM-DD] [--days N] [--format text|json] [CAL...]: the entries
// dated from the day (default today) to N days later (0: that day only) of every calendar
// or of those named, in agenda order (by date, a day's timed entries by time first), one a
// line: date, weekday, status, calendar title, event text; or as JSON for scripts and
// status bars. Year markers are not agenda items.
#include <chrono>
#include <ostream>

#include "cli/agenda_lines.h"
#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/data_folder.h"
#include "shell/dates.h"

namespace tembrola::cli {

namespace {
constexpr int kDefaultDays = 7;
constexpr long kMaxDays = 100000;  // beyond the last year a key holds anyway

std::optional<long> dayCount(std::string_view text) {
  const auto days = wholeNumber(text);
  if (!days || *days < 0 || *days > kMaxDays) return std::nullopt;
  return days;
}

std::string keyOf(const shell::CivilDate& date) {
  return shell::makeDateKey(date.year - shell::kKeyBaseYear, date.month, date.day);
}

// The key of the day `days` after the first; the last day a key holds when that lies beyond.
std::string lastKey(const shell::CivilDate& first, long days) {
  using namespace std::chrono;
  const year_month_day last{sys_days{year{first.year} / first.month / first.day} + std::chrono::days{days}};
  if (static_cast<int>(last.year()) > shell::kLastKeyYear)
    return shell::makeDateKey(shell::kLastKeyYear - shell::kKeyBaseYear, shell::kMonthsPerYear, 31);
  return keyOf({static_cast<int>(last.year()), static_cast<int>(static_cast<unsigned>(last.month())),
                static_cast<int>(static_cast<unsigned>(last.day()))});
}
}  // namespace

int runAgenda(CommandContext& context, const Arguments& arguments) {
  long days = kDefaultDays;
  std::optional<shell::CivilDate> from;
  AgendaFormat format = AgendaFormat::kText;
  std::string problem;
  const auto named = readArguments(
      arguments, "agenda",
      {{"--days",
        [&](const std::optional<std::string>& value) {
          if (!value) return std::string("--days needs a number");
          const auto parsed = dayCount(*value);
          if (!parsed) return "--days takes a number of days from 0 to 100000, not \"" + *value + "\"";
          days = *parsed;
          return std::string();
        }},
       dateOption("--from", from, context.today), formatOption(format)},
      problem);
  if (!named) return usageError(context, problem);

  auto folder = DataFolder::open(context.folder, problem);
  if (!folder) {
    context.err << "tembrola: " << problem << "\n";
    return kStatusFailed;
  }
  int status = kStatusDone;
  const auto chosen = chooseCalendars(context, *folder, *named, status);
  if (!chosen) return status;
  if (chosen->empty()) context.err << "tembrola: no calendars here (" << context.folder.string() << ")\n";

  const shell::CivilDate firstDay = from.value_or(context.today.civil());
  const std::string first = keyOf(firstDay);
  const std::string last = lastKey(firstDay, days);
  const auto items = readAgendaItems(
      context, *folder, *chosen,
      [&](const shell::EntryRecord& entry) {
        const std::string key = entry.key();
        return key >= first && key <= last;
      },
      status);
  writeAgenda(context.out, *chosen, items, format);
  return status;
}

}  // namespace tembrola::cli
