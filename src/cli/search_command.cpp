// tembrola search TEXT [CAL...] [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--format text|json]:
// the entries whose text holds TEXT, case and accents ignored, of every date unless
// limited, in agenda order and agenda's format. Nothing found ends with status 1, as grep.
#include <ostream>

#include "cli/agenda_lines.h"
#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/data_folder.h"
#include "exchange/search_fold.h"
#include "shell/dates.h"

namespace tembrola::cli {

namespace {
std::string keyOf(const shell::CivilDate& date) {
  return shell::makeDateKey(date.year - shell::kKeyBaseYear, date.month, date.day);
}

// The event text of an entry, where it stands in the record.
std::string_view eventTextOf(const shell::EntryRecord& entry) {
  return std::string_view(entry.whole()).substr(shell::entry_layout::kEventText, shell::entry_layout::kEventTextWidth);
}
}  // namespace

int runSearch(CommandContext& context, const Arguments& arguments) {
  std::optional<shell::CivilDate> from, to;
  AgendaFormat format = AgendaFormat::kText;
  std::string problem;
  const auto operands = readArguments(
      arguments, "search",
      {dateOption("--from", from, context.today), dateOption("--to", to, context.today), formatOption(format)},
      problem);
  if (!operands) return usageError(context, problem);
  if (operands->empty()) return usageError(context, "search needs a text to look for");
  exchange::TextSearch search(operands->front());
  if (search.wanted().find_first_not_of(' ') == std::string::npos)
    return usageError(context, "search needs a text to look for");
  const std::vector<std::string> named(operands->begin() + 1, operands->end());
  const std::string first = from ? keyOf(*from) : std::string();
  const std::string last = to ? keyOf(*to) : std::string();

  auto folder = DataFolder::open(context.folder, problem);
  if (!folder) {
    context.err << "tembrola: " << problem << "\n";
    return kStatusFailed;
  }
  int status = kStatusDone;
  const auto chosen = chooseCalendars(context, *folder, named, status);
  if (!chosen) return status;
  const auto items = readAgendaItems(
      context, *folder, *chosen,
      [&](const shell::EntryRecord& entry) {
        const std::string key = entry.key();
        if ((from && key < first) || (to && key > last)) return false;
        return search.isFoundIn(eventTextOf(entry));
      },
      status);
  writeAgenda(context.out, *chosen, items, format);
  return items.empty() ? kStatusFailed : status;
}

}  // namespace tembrola::cli
