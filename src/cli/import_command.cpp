// tembrola import CAL FILE [--from YYYY-MM-DD]: the events of an iCalendar file ("-":
// standard input) from the window's first day on added to the calendar as typed entries
// would be, then one line that says what happened. A file that cannot be read or is not
// iCalendar changes nothing; an event that cannot be read is skipped and named.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>

#include "cli/command_dates.h"
#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/data_folder.h"
#include "exchange/calendar_import.h"
#include "exchange/event_text.h"
#include "exchange/ical_module.h"
#include "exchange/import_window.h"
#include "exchange/visible_text.h"
#include "shell/same_entry.h"

namespace tembrola::cli {

namespace {
// 64 << 20 bytes is 64 MiB; the message divides by 1 << 20 and shows "64 MB".
constexpr std::size_t kMaxInputBytes = 64u << 20;  // a calendar file larger than this is not one
constexpr std::size_t kReadPiece = 1u << 16;
// At most this much of a file name is quoted in the messages.
constexpr std::size_t kQuotedName = 200;

// At most kMaxInputBytes of the stream; nothing, with the reason, when it holds more or
// cannot be read. An endless stream (/dev/zero, a pipe that never ends) stops at the cap.
std::optional<std::string> readCapped(std::istream& in, const std::string& name, std::string& problem) {
  std::string text;
  char piece[kReadPiece];
  while (in) {
    // A short last read sets eof and fail, but gcount still gives the bytes it got, so they are
    // appended before the loop stops.
    in.read(piece, sizeof piece);
    text.append(piece, static_cast<std::size_t>(in.gcount()));
    // Checked after every piece, so at most one piece past the cap is held before the read gives
    // up.
    if (text.size() > kMaxInputBytes) {
      problem = name + " holds more than " + std::to_string(kMaxInputBytes >> 20) +
                " MB: too large for an iCalendar file; nothing imported";
      return std::nullopt;
    }
  }
  // bad() tells a failed read apart from the ordinary end of the stream, which also leaves the
  // stream failed.
  if (in.bad()) {
    problem = "cannot read " + name;
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> readInput(CommandContext& context, const std::string& file, const std::string& name,
                                     std::string& problem) {
  if (file == "-") return readCapped(context.in, name, problem);
  std::error_code error;
  // A folder is refused before it is opened, so the message says what it is rather than leaving it
  // to a failed read.
  if (std::filesystem::is_directory(file, error)) {
    problem = "cannot read " + name + ": it is a folder";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    // errno holds the reason the open failed; it is read before anything else can change it.
    problem = "cannot read " + name + ": " + std::strerror(errno);
    return std::nullopt;
  }
  return readCapped(in, name, problem);
}

std::string plural(int count, std::string_view one, std::string_view many) {
  // plural(1, "title", "titles") gives "1 title"; plural(3, "title", "titles") gives "3 titles".
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

constexpr std::size_t kChangesNamed = 3;  // the first few changed titles, with their dates

// The entries to be added whose text the import had to change, as "2026-03-05 "text"".
struct ChangedTitles {
  // cut and replaced name at most kChangesNamed entries each; cutCount and replacedTitles count
  // every such entry, and replacedCharacters sums the characters replaced in all of them.
  std::vector<std::string> cut;
  int cutCount = 0;
  std::vector<std::string> replaced;
  int replacedTitles = 0;
  int replacedCharacters = 0;
};

ChangedTitles changedTitles(DataFolder& folder, const std::vector<exchange::ImportedEntry>& entries,
                            const shell::Today& today) {
  ChangedTitles changed;
  shell::EntryRecord scratch;
  for (const exchange::ImportedEntry& entry : entries) {
    if (!entry.cut && entry.replaced == 0) continue;
    // An entry the calendar holds already was changed the same way before, and is not added.
    if (shell::holdsSameEntry(folder.tables(), tables::kCalendarTable, exchange::recordOf(entry, today).whole(),
                              scratch))
      continue;
    const std::string named = dateText(entry.year, entry.month, entry.day) + " \"" +
                              exchange::visibleText(exchange::entryTextToUtf8(entry.text), kQuotedName) + "\"";
    // The post-increment counts every cut entry but names only the first few: with five cut
    // titles, cutCount is 5 and cut holds 3.
    if (entry.cut && changed.cutCount++ < static_cast<int>(kChangesNamed)) changed.cut.push_back(named);
    if (entry.replaced == 0) continue;
    // Summed over every replaced entry, also those past the few named.
    changed.replacedCharacters += entry.replaced;
    if (changed.replacedTitles++ < static_cast<int>(kChangesNamed)) changed.replaced.push_back(named);
  }
  return changed;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

struct ImportArguments {
  std::vector<std::string> positional;
  std::optional<shell::CivilDate> from;
};

// The arguments, or the problem for a usage error.
std::optional<ImportArguments> parse(const Arguments& arguments, const shell::Today& today, std::string& problem) {
  ImportArguments parsed;
  bool optionsEnd = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    bool missing = false;
    // Once "--" is seen, nothing is read as an option, so after it "-x" and "--from" become
    // operands.
    const auto from = optionsEnd ? std::nullopt : optionValue(arguments, i, "--from", missing);
    if (!optionsEnd && arguments[i] == "--") {
      optionsEnd = true;
    } else if (from) {
      // A --from without its value gives nothing here, and dateProblem is told no value was given.
      parsed.from = missing ? std::nullopt : commandDate(*from, today);
      if (!parsed.from) {
        problem = dateProblem("--from", missing ? std::nullopt : from);
        return std::nullopt;
      }
    } else if (!optionsEnd && arguments[i].size() > 1 && arguments[i][0] == '-') {
      problem = "import does not know " + arguments[i];
      return std::nullopt;
    } else {
      parsed.positional.push_back(arguments[i]);
    }
  }
  // Exactly two operands, the calendar and the file; the message tells too few from too many.
  if (parsed.positional.size() != 2) {
    problem = parsed.positional.size() < 2 ? "import needs a calendar and a file" : "import takes a calendar and one file";
    return std::nullopt;
  }
  return parsed;
}
}  // namespace

int runImport(CommandContext& context, const Arguments& arguments) {
  std::string usageProblem;
  const auto parsed = parse(arguments, context.today, usageProblem);
  if (!parsed) return usageError(context, usageProblem);
  const std::string& cal = parsed->positional[0];
  const std::string& file = parsed->positional[1];
  const std::string name = file == "-" ? std::string("standard input") : exchange::visibleText(file, kQuotedName);

  int openStatus = kStatusFailed;
  // The calendar is found and locked before the input is read, so it stays locked while standard
  // input is read.
  auto opened = openCalendarToChange(context, cal, "import", openStatus);
  if (!opened) return openStatus;
  DataFolder* folder = opened->folder.get();
  const directory::CalendarListing* calendar = opened->calendar;

  std::string problem;
  // The whole input is read into memory before the calendar is loaded; a file that is too large or
  // cannot be read leaves the calendar file untouched.
  const auto text = readInput(context, file, name, problem);
  if (!text) {
    context.err << "tembrola: " << problem << "\n";
    return kStatusFailed;
  }
  const exchange::IcalModule* ical = exchange::icalModule(problem);
  if (ical == nullptr) {
    context.err << "tembrola: " << problem << "\n";
    return kStatusFailed;
  }

  int result = 0;
  const int count = folder->load(*calendar, result);
  if (result != 0) {
    context.err << "tembrola: cannot read " << calendarFileText(*calendar) << " (error " << result << ")\n";
    return kStatusFailed;
  }
  const exchange::ImportWindow window =
      parsed->from ? exchange::importWindowFrom(*parsed->from, context.today) : exchange::defaultImportWindow(context.today);
  // The calendar's room goes to the reader, whose beyondRoom count of events is later added to
  // what did not fit.
  const exchange::ReadOptions options{
      window, static_cast<std::size_t>(exchange::calendarRoom(folder->tables(), tables::kCalendarTable))};
  auto reading = ical->readICalendar(*text, options);
  if (const auto* error = std::get_if<exchange::ReadError>(&reading)) {
    // Released without writing, since nothing was added.
    folder->release();
    context.err << "tembrola: " << name << ": " << error->message << "; nothing imported\n";
    return kStatusFailed;
  }
  auto& events = std::get<exchange::EventReading>(reading);
  for (const std::string& note : events.notes) context.err << "tembrola: " << name << ": " << note << "\n";
  for (const std::string& why : events.skipped) context.err << "tembrola: " << name << ": " << why << "; skipped\n";

  // Worked out before the entries are added, while the table still holds only the calendar as it
  // was.
  const ChangedTitles changed = changedTitles(*folder, events.entries, context.today);
  const exchange::ImportSummary summary = exchange::addImportedEntries(
      folder->tables(), tables::kCalendarTable, count, std::move(events.entries), context.today);
  if (const int saved = folder->save(*calendar); saved != 0) {
    context.err << "tembrola: cannot write " << calendarFileText(*calendar) << " (error " << saved
                << "); the calendar is as it was\n";
    return kStatusFailed;
  }
  // Events the reader found beyond the room and entries the add could not place are reported as
  // one count.
  const int didNotFit = summary.didNotFit + events.beyondRoom;
  const int skipped = static_cast<int>(events.skipped.size());
  // The "already there" count adds the entries found in the calendar to the events the reader
  // found repeated.
  context.out << titleText(*calendar) << ": " << summary.added << " added, " << summary.alreadyThere + events.repeated
              << " already there, " << events.beforeWindow << " before "
              << dateText(window.first.year, window.first.month, window.first.day) << ", " << events.outOfRange
              << " out of range, " << didNotFit << " did not fit, " << skipped << " skipped";
  if (summary.yearMarkers > 0) context.out << " (" << plural(summary.yearMarkers, "year marker", "year markers") << " made)";
  context.out << "\n";
  if (changed.cutCount > 0)
    context.err << "tembrola: " << name << ": "
                << plural(changed.cutCount, "title", "titles") << " cut to " << shell::entry_layout::kEventTextWidth
                << " characters" << (changed.cutCount > static_cast<int>(kChangesNamed) ? ", the first: " : ": ")
                << joined(changed.cut) << "\n";
  if (changed.replacedTitles > 0)
    context.err << "tembrola: " << name << ": "
                << plural(changed.replacedCharacters, "character", "characters")
                << " an entry cannot hold replaced in " << plural(changed.replacedTitles, "title", "titles")
                << (changed.replacedTitles > static_cast<int>(kChangesNamed) ? ", the first: " : ": ")
                << joined(changed.replaced) << "\n";
  if (didNotFit > 0)
    context.err << "tembrola: the calendar is full (" << summary.entryCount
                << " entries); the earliest entries that fit were kept\n";
  // The saved calendar keeps what was added, yet the status is failed when an event did not fit,
  // was skipped, or budgetSpent is set.
  return didNotFit > 0 || skipped > 0 || events.budgetSpent ? kStatusFailed : kStatusDone;
}

}  // namespace tembrola::cli
