// tembrola add CAL DATE [--status S] [--days N] [--weekends] TEXT...: an entry added as the
// entry form's A-Add adds it. DATE is a command date, or MM/DD given the year the form
// gives it (entry_arguments.h). A status W, M or D makes the form's series (D with the day
// count N and weekends only when asked), with the year markers it needs. The words of TEXT
// joined by blanks are the event text. Prints each entry added in agenda's format; a full
// calendar ends with the form's own message.
#include <cctype>
#include <ostream>

#include "cli/agenda_lines.h"
#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/data_folder.h"
#include "cli/entry_arguments.h"
#include "entries/entry_series.h"
#include "shell/dates.h"

namespace tembrola::cli {

namespace {
constexpr long kMaxDayCount = 99;  // the form's two-digit "Day Count"

struct AddArguments {
  std::string cal;
  std::string date;
  char status = 'T';
  entries::DailyCount daily;
  bool dayCountGiven = false;
  std::string text;  // UTF-8
};

std::optional<AddArguments> parse(const Arguments& arguments, std::string& problem) {
  AddArguments parsed;
  const auto given = readArguments(
      arguments, "add",
      {{"--status",
        [&](const std::optional<std::string>& value) {
          const char letter =
              value && value->size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>((*value)[0]))) : 0;
          if (letter == 0 || entries::kEntryStatuses.find(letter) == std::string_view::npos)
            return std::string("--status takes one of T, P, D, W, M");
          parsed.status = letter;
          return std::string();
        }},
       {"--days",
        [&](const std::optional<std::string>& value) {
          const auto count = value ? wholeNumber(*value) : std::nullopt;
          if (!count || *count < 0 || *count > kMaxDayCount)
            return "--days takes a day count from 0 to " + std::to_string(kMaxDayCount);
          parsed.daily.days = *count;
          parsed.dayCountGiven = true;
          return std::string();
        }},
       {"--weekends",
        [&](const std::optional<std::string>&) {
          parsed.daily.weekends = true;
          return std::string();
        },
        true}},
      problem);
  if (!given) return std::nullopt;
  const std::vector<std::string>& operands = *given;
  if (operands.size() < 3) {
    problem = "add needs a calendar, a date and a text";
    return std::nullopt;
  }
  if ((parsed.dayCountGiven || parsed.daily.weekends) && parsed.status != 'D') {
    problem = "--days and --weekends go with --status D";
    return std::nullopt;
  }
  if (parsed.status == 'D' && !parsed.dayCountGiven) {
    problem = "--status D needs --days N";
    return std::nullopt;
  }
  parsed.cal = operands[0];
  parsed.date = operands[1];
  for (std::size_t i = 2; i < operands.size(); ++i) parsed.text += (i > 2 ? " " : "") + operands[i];
  return parsed;
}

}  // namespace

int runAdd(CommandContext& context, const Arguments& arguments) {
  std::string problem;
  const auto parsed = parse(arguments, problem);
  if (!parsed) return usageError(context, problem);
  const auto date = formDate(parsed->date, context.today);
  if (!date)
    return usageError(context, formDateProblem(parsed->date));
  const auto text = typedEntryText(parsed->text, problem);
  if (!text) {
    context.err << "tembrola: " << problem << "; nothing added\n";
    return kStatusFailed;
  }

  int openStatus = kStatusFailed;
  auto opened = openCalendarToChange(context, parsed->cal, "add", openStatus);
  if (!opened) return openStatus;
  DataFolder& folder = *opened->folder;
  const directory::CalendarListing& calendar = *opened->calendar;
  int result = 0;
  const int count = folder.load(calendar, result);
  if (result != 0) {
    context.err << "tembrola: cannot read " << calendarFileText(calendar) << " (error " << result << ")\n";
    return kStatusFailed;
  }

  shell::EntryRecord entry;
  entry.setKey(date->key);
  entry.setWeekday(static_cast<std::uint8_t>(date->weekday));
  entry.setStatus(std::string(1, parsed->status));
  entry.setEventText(*text);
  const entries::StoredSeries stored =
      entries::storeSeries(folder.tables(), tables::kCalendarTable, count, entry, parsed->daily, context.today);
  if (!stored.added.empty()) {
    if (const int saved = folder.save(calendar); saved != 0) {
      context.err << "tembrola: cannot write " << calendarFileText(calendar) << " (error " << saved
                  << "); the calendar is as it was\n";
      return kStatusFailed;
    }
  } else {
    folder.release();
  }

  const std::vector<ChosenCalendar> shown{
      {static_cast<int>(&calendar - folder.calendars().data()) + 1, &calendar}};
  std::vector<AgendaItem> items;
  for (const shell::EntryRecord& added : stored.added) items.push_back({0, added});
  writeAgenda(context.out, shown, items, AgendaFormat::kText);
  if (stored.full) {
    context.err << "tembrola: " << titleText(calendar) << ": " << entries::kCalendarFullMessage << " ("
                << stored.entryCount << " entries)";
    if (!stored.added.empty()) context.err << "; the series stops after " << stored.added.size() << " entries";
    context.err << "\n";
    return kStatusFailed;
  }
  if (stored.stoppedAtYearLimit) {
    context.err << "tembrola: " << titleText(calendar) << ": " << entries::yearLimitMessage()
                << "; the series stops at the last year a calendar holds\n";
    return kStatusFailed;
  }
  return kStatusDone;
}

}  // namespace tembrola::cli
