// tembrola change CAL DATE TEXT... [--date D] [--status S] [--text T]: the entry of that day
// whose text is TEXT (case and trailing blanks ignored) changed as U on the entries screen
// changes it: a new MM/DD keeps the entry's year when its month and day stay, else takes
// the next such day; a status W, M or D makes no series; a year marker keeps its "*" only
// by taking another status. Prints the entry as it is now. No such entry, or several:
// status 1 and those entries (none changed).
#include <cctype>
#include <ostream>

#include "cli/agenda_lines.h"
#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/entry_arguments.h"
#include "cli/named_entry.h"
#include "entries/entry_edits.h"
#include "entries/entry_series.h"
#include "tables/table_engine.h"

namespace tembrola::cli {

namespace {
struct Changes {
  std::optional<std::string> date;
  char status = 0;  // 0: kept
  std::optional<std::string> text;
};

// The entry as U would leave it, and whether it stays in its slot; nothing after saying why.
std::optional<std::pair<shell::EntryRecord, bool>> changedEntry(CommandContext& context, const shell::EntryRecord& old,
                                                                const Changes& changes, int& status) {
  shell::EntryRecord entry = old;
  bool inPlace = true;
  if (changes.date && !(isMonthDayText(*changes.date) && *changes.date == old.monthDay())) {
    const auto date = formDate(*changes.date, context.today);
    if (!date) {
      status = usageError(context, "--date: " + formDateProblem(*changes.date));
      return std::nullopt;
    }
    inPlace = date->key == old.key();
    entry.setKey(date->key);
    entry.setWeekday(static_cast<std::uint8_t>(date->weekday));
  }
  if (changes.status != 0) entry.setStatus(std::string(1, changes.status));
  if (entries::kEntryStatuses.find(entry.status()) == std::string_view::npos) {
    context.err << "tembrola: the entry is a year marker (status *); give it a status T, P, D, W or M to change it\n";
    status = kStatusFailed;
    return std::nullopt;
  }
  if (changes.text) {
    std::string problem;
    const auto text = typedEntryText(*changes.text, problem);
    if (!text) {
      context.err << "tembrola: " << problem << "; nothing changed\n";
      status = kStatusFailed;
      return std::nullopt;
    }
    entry.setEventText(*text);
  }
  return std::pair{entry, inPlace};
}
}  // namespace

int runChange(CommandContext& context, const Arguments& arguments) {
  Changes changes;
  std::string problem;
  const auto operands = readArguments(
      arguments, "change",
      {{"--date",
        [&](const std::optional<std::string>& value) {
          if (!value) return std::string("--date needs a date");
          changes.date = *value;
          return std::string();
        }},
       {"--status",
        [&](const std::optional<std::string>& value) {
          const char letter =
              value && value->size() == 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>((*value)[0]))) : 0;
          if (letter == 0 || entries::kEntryStatuses.find(letter) == std::string_view::npos)
            return std::string("--status takes one of T, P, D, W, M");
          changes.status = letter;
          return std::string();
        }},
       {"--text",
        [&](const std::optional<std::string>& value) {
          if (!value) return std::string("--text needs a text");
          changes.text = *value;
          return std::string();
        }}},
      problem);
  if (!operands) return usageError(context, problem);
  if (operands->size() < 3) return usageError(context, "change needs a calendar, a date and the entry's text");
  if (!changes.date && changes.status == 0 && !changes.text)
    return usageError(context, "change needs what to change: --date, --status or --text");
  NamedEntry named{(*operands)[0], (*operands)[1], {}};
  for (std::size_t i = 2; i < operands->size(); ++i) named.text += (i > 2 ? " " : "") + (*operands)[i];
  // Wrong usage is said before the calendar is opened.
  if (changes.date && !isMonthDayText(*changes.date) && !formDate(*changes.date, context.today))
    return usageError(context, "--date: " + formDateProblem(*changes.date));

  int status = kStatusFailed;
  auto found = findNamedEntries(context, named, "change", status);
  if (!found) return status;
  DataFolder& folder = *found->opened.folder;
  const directory::CalendarListing& calendar = *found->opened.calendar;
  if (found->slots.size() > 1) {
    context.err << "tembrola: " << titleText(calendar) << " has " << found->slots.size() << " entries \"" << named.text
                << "\" that day; nothing changed:\n";
    writeEntries(context.err, *found, found->slots);
    folder.release();
    return kStatusFailed;
  }

  const int slot = found->slots.front();
  shell::EntryRecord old;
  folder.tables().readSlot(tables::kCalendarTable, slot, old.whole());
  const auto changed = changedEntry(context, old, changes, status);
  if (!changed) {
    folder.release();
    return status;
  }
  entries::EditedCalendar edited{folder.tables(), found->entryCount, folder.path() / calendarFileText(calendar)};
  const auto stored = entries::updateStoredEntry(edited, slot, changed->first, changed->second);
  if (!stored) {
    folder.release();
    context.err << "tembrola: " << titleText(calendar) << ": " << entries::kCalendarFullMessage << "; nothing changed\n";
    return kStatusFailed;
  }
  if (const int saved = folder.save(calendar); saved != 0) {
    context.err << "tembrola: cannot write " << calendarFileText(calendar) << " (error " << saved
                << "); the calendar is as it was\n";
    return kStatusFailed;
  }
  writeAgenda(context.out, found->shown, {{0, changed->first}}, AgendaFormat::kText);
  return kStatusDone;
}

}  // namespace tembrola::cli
