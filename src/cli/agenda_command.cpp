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
  shell::CivilDate from = context.today.civil();
  AgendaFormat format = AgendaFormat::kText;
  std::vector<std::string> named;
  bool optionsEnd = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    bool missing = false;
    if (optionsEnd || argument.size() < 2 || argument[0] != '-') {
      named.push_back(argument);
    } else if (argument == "--") {
      optionsEnd = true;
    } else if (const auto value = optionValue(arguments, i, "--days", missing)) {
      if (missing) return usageError(context, "--days needs a number");
      const auto parsed = dayCount(*value);
      if (!parsed) return usageError(context, "--days takes a number of days from 0 to 100000, not \"" + *value + "\"");
      days = *parsed;
    } else if (const auto date = optionValue(arguments, i, "--from", missing)) {
      const auto parsed = missing ? std::nullopt : isoDate(*date);
      if (!parsed) return usageError(context, isoDateProblem("--from"));
      from = *parsed;
    } else if (const auto name = optionValue(arguments, i, "--format", missing)) {
      const auto parsed = missing ? std::nullopt : agendaFormat(*name);
      if (!parsed) return usageError(context, "--format takes text or json");
      format = *parsed;
    } else {
      return usageError(context, "unknown option " + argument + " for agenda");
    }
  }

  std::string problem;
  auto folder = DataFolder::open(context.folder, problem);
  if (!folder) {
    context.err << "tembrola: " << problem << "\n";
    return kStatusFailed;
  }
  int status = kStatusDone;
  const auto chosen = chooseCalendars(context, *folder, named, status);
  if (!chosen) return status;
  if (chosen->empty()) context.err << "tembrola: no calendars here (" << context.folder.string() << ")\n";

  const std::string first = keyOf(from);
  const std::string last = lastKey(from, days);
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
