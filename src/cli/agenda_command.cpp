// tembrola agenda [--days N] [CAL...]: the entries dated from today to N days later (0:
// today only) of every calendar or of those named, in date order, one a line: date,
// weekday, status, calendar title, event text. Year markers are not agenda items.
#include <algorithm>
#include <array>
#include <chrono>
#include <ostream>

#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/data_folder.h"
#include "entries/year_marker.h"
#include "exchange/event_text.h"
#include "shell/dates.h"

namespace tembrola::cli {

namespace {
constexpr int kDefaultDays = 7;
constexpr long kMaxDays = 100000;  // beyond the last year a key holds anyway

struct AgendaLine {
  std::string key;
  std::size_t calendar;  // index into the chosen calendars
  shell::EntryRecord entry;
};

std::optional<long> dayCount(std::string_view text) {
  const auto days = wholeNumber(text);
  if (!days || *days < 0 || *days > kMaxDays) return std::nullopt;
  return days;
}

// The key of the day `days` after today; the last day a key holds when that lies beyond.
std::string lastKey(const shell::Today& today, long days) {
  using namespace std::chrono;
  const year_month_day last{sys_days{year{today.year} / today.month / today.day} + std::chrono::days{days}};
  if (static_cast<int>(last.year()) > shell::kLastKeyYear)
    return shell::makeDateKey(shell::kLastKeyYear - shell::kKeyBaseYear, shell::kMonthsPerYear, 31);
  return shell::makeDateKey(static_cast<int>(last.year()) - shell::kKeyBaseYear,
                            static_cast<int>(static_cast<unsigned>(last.month())),
                            static_cast<int>(static_cast<unsigned>(last.day())));
}

std::string entryDateText(const shell::EntryRecord& entry) {
  const shell::DateKeyParts date = shell::splitDateKey(entry.key());
  return dateText(date.yearByte + shell::kKeyBaseYear, date.month, date.day);
}

// The usual English abbreviations: an agenda is read by people and scripts, not laid
// out beside the screens (which write "Thr").
constexpr std::array<std::string_view, 7> kAgendaWeekdays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

std::string_view weekdayName(const shell::EntryRecord& entry) {
  const std::size_t weekday = entry.weekday();
  return weekday < kAgendaWeekdays.size() ? kAgendaWeekdays[weekday] : std::string_view("   ");
}
}  // namespace

int runAgenda(CommandContext& context, const Arguments& arguments) {
  long days = kDefaultDays;
  std::vector<std::string> named;
  bool optionsEnd = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    bool missing = false;
    if (!optionsEnd && argument == "--") {
      optionsEnd = true;
    } else if (const auto value = optionsEnd ? std::nullopt : optionValue(arguments, i, "--days", missing)) {
      if (missing) return usageError(context, "--days needs a number");
      const auto parsed = dayCount(*value);
      if (!parsed) return usageError(context, "--days takes a number of days from 0 to 100000, not \"" + *value + "\"");
      days = *parsed;
    } else if (!optionsEnd && argument.size() > 1 && argument[0] == '-') {
      return usageError(context, "unknown option " + argument + " for agenda");
    } else {
      named.push_back(argument);
    }
  }

  std::string problem;
  auto folder = DataFolder::open(context.folder, problem);
  if (!folder) {
    context.err << "tembrola: " << problem << "\n";
    return kStatusFailed;
  }
  std::vector<const directory::CalendarListing*> chosen;
  for (const std::string& cal : named) {
    const directory::CalendarListing* calendar = folder->find(cal);
    if (calendar == nullptr) {
      if (!folder->hasDirectory()) {
        context.err << "tembrola: no calendars here (" << context.folder.string() << ")\n";
        return kStatusFailed;
      }
      return usageError(context, "no calendar \"" + cal + "\"");
    }
    if (std::find(chosen.begin(), chosen.end(), calendar) == chosen.end()) chosen.push_back(calendar);
  }
  if (named.empty())
    for (const directory::CalendarListing& calendar : folder->calendars()) chosen.push_back(&calendar);
  if (chosen.empty()) {
    context.err << "tembrola: no calendars here (" << context.folder.string() << ")\n";
    return kStatusDone;
  }

  const std::string first = context.today.key;
  const std::string last = lastKey(context.today, days);
  std::vector<AgendaLine> lines;
  int status = kStatusDone;
  for (std::size_t index = 0; index < chosen.size(); ++index) {
    int result = 0;
    const int count = folder->load(*chosen[index], result);
    if (result != 0) {
      context.err << "tembrola: cannot read " << calendarFileText(*chosen[index]) << " (error " << result << ")\n";
      status = kStatusFailed;
      continue;
    }
    for (const shell::EntryRecord& entry : folder->entries(count)) {
      const std::string key = entry.key();
      if (key < first || key > last || entry.status() == entries::kYearMarkerStatus) continue;
      lines.push_back({key, index, entry});
    }
    folder->release();
  }
  std::stable_sort(lines.begin(), lines.end(), [](const AgendaLine& a, const AgendaLine& b) { return a.key < b.key; });

  std::size_t titleWidth = 0;
  for (const auto* calendar : chosen) titleWidth = std::max(titleWidth, exchange::utf8Length(titleText(*calendar)));
  for (const AgendaLine& line : lines) {
    std::string title = titleText(*chosen[line.calendar]);
    title.append(titleWidth - exchange::utf8Length(title), ' ');
    context.out << entryDateText(line.entry) << " " << weekdayName(line.entry) << " " << line.entry.status() << "  "
                << title << "  " << exchange::entryTextToUtf8(line.entry.eventText()) << "\n";
  }
  return status;
}

}  // namespace tembrola::cli
