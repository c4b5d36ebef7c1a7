// tembrola delete CAL DATE TEXT... [--all]: deletes the entry of that day whose text is TEXT
// (case and trailing blanks ignored) as D on the entries screen deletes it: that entry
// alone, also one of a W, M or D series. Prints what it deleted. No such entry: status 1
// and the entries of that day; several: none deleted unless --all.
#include <ostream>
#include <sstream>

#include "cli/commands.h"
#include "cli/command_options.h"
#include "cli/named_entry.h"
#include "entries/entry_edits.h"

namespace tembrola::cli {

int runDelete(CommandContext& context, const Arguments& arguments) {
  bool all = false;
  std::string problem;
  const auto operands = readArguments(arguments, "delete",
                                      {{"--all",
                                        [&](const std::optional<std::string>&) {
                                          all = true;
                                          return std::string();
                                        },
                                        true}},
                                      problem);
  if (!operands) return usageError(context, problem);
  if (operands->size() < 3) return usageError(context, "delete needs a calendar, a date and the entry's text");
  NamedEntry named{(*operands)[0], (*operands)[1], {}};
  for (std::size_t i = 2; i < operands->size(); ++i) named.text += (i > 2 ? " " : "") + (*operands)[i];

  int status = kStatusFailed;
  auto found = findNamedEntries(context, named, "delete", status);
  if (!found) return status;
  DataFolder& folder = *found->opened.folder;
  const directory::CalendarListing& calendar = *found->opened.calendar;
  if (found->slots.size() > 1 && !all) {
    context.err << "tembrola: " << titleText(calendar) << " has " << found->slots.size() << " entries \"" << named.text
                << "\" that day; nothing deleted (--all deletes every one):\n";
    writeEntries(context.err, *found, found->slots);
    folder.release();
    return kStatusFailed;
  }

  std::ostringstream deleted;
  writeEntries(deleted, *found, found->slots);
  entries::EditedCalendar edited{folder.tables(), found->entryCount,
                                 folder.path() / calendarFileText(calendar)};
  // From the last: the slots before it stay where they are.
  for (auto slot = found->slots.rbegin(); slot != found->slots.rend(); ++slot) entries::deleteStoredEntry(edited, *slot);
  if (const int saved = folder.save(calendar); saved != 0) {
    context.err << "tembrola: cannot write " << calendarFileText(calendar) << " (error " << saved
                << "); the calendar is as it was\n";
    return kStatusFailed;
  }
  context.out << deleted.str();
  return kStatusDone;
}

}  // namespace tembrola::cli
