// tembrola import CAL FILE: the events of an iCalendar file ("-": standard input) added to
// the calendar as typed entries would be, then one line that says what happened. A file
// that cannot be read or is not iCalendar changes nothing.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "cli/commands.h"
#include "cli/data_folder.h"
#include "exchange/calendar_import.h"
#include "exchange/ical_module.h"

namespace tembrola::cli {

namespace {
std::optional<std::string> readAll(std::istream& in) {
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

std::optional<std::string> readInput(CommandContext& context, const std::string& file, std::string& problem) {
  if (file == "-") {
    auto text = readAll(context.in);
    if (!text) problem = "cannot read standard input";
    return text;
  }
  std::error_code error;
  if (std::filesystem::is_directory(file, error)) {
    problem = "cannot read " + file + ": it is a folder";
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    problem = "cannot read " + file + ": " + std::strerror(errno);
    return std::nullopt;
  }
  auto text = readAll(in);
  if (!text) problem = "cannot read " + file;
  return text;
}

std::string plural(int count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}
}  // namespace

int runImport(CommandContext& context, const Arguments& arguments) {
  if (arguments.size() < 2) return usageError(context, "import needs a calendar and a file");
  if (arguments.size() > 2) return usageError(context, "import takes a calendar and one file");
  const std::string& cal = arguments[0];
  const std::string& file = arguments[1];

  int openStatus = kStatusFailed;
  auto opened = openOneCalendar(context, cal, openStatus);
  if (!opened) return openStatus;
  DataFolder* folder = opened->folder.get();
  const directory::CalendarListing* calendar = opened->calendar;
  std::string problem;

  const auto text = readInput(context, file, problem);
  if (!text) {
    context.err << "tembrola: " << problem << "\n";
    return kStatusFailed;
  }
  const exchange::IcalModule* ical = exchange::icalModule(problem);
  if (ical == nullptr) {
    context.err << "tembrola: " << problem << "\n";
    return kStatusFailed;
  }
  auto reading = ical->readICalendar(*text, context.today);
  if (const auto* error = std::get_if<exchange::ReadError>(&reading)) {
    context.err << "tembrola: " << (file == "-" ? std::string("standard input") : file) << ": " << error->message
                << "; nothing imported\n";
    return kStatusFailed;
  }
  auto& events = std::get<exchange::EventReading>(reading);

  int result = 0;
  const int count = folder->load(*calendar, result);
  if (result != 0) {
    context.err << "tembrola: cannot read " << calendarFileText(*calendar) << " (error " << result << ")\n";
    return kStatusFailed;
  }
  exchange::ImportSummary summary =
      exchange::addImportedEntries(folder->tables(), tables::kCalendarTable, count, std::move(events.entries),
                                   context.today);
  summary.outOfRange = events.outOfRange;
  if (const int saved = folder->save(*calendar); saved != 0) {
    context.err << "tembrola: cannot write " << calendarFileText(*calendar) << " (error " << saved
                << "); the calendar is as it was\n";
    return kStatusFailed;
  }
  context.out << titleText(*calendar) << ": " << summary.added << " added, " << summary.alreadyThere
              << " already there, " << summary.outOfRange << " out of range, " << summary.didNotFit << " did not fit";
  if (summary.yearMarkers > 0) context.out << " (" << plural(summary.yearMarkers, "year marker", "year markers") << " made)";
  context.out << "\n";
  if (summary.didNotFit > 0) {
    context.err << "tembrola: the calendar is full (" << summary.entryCount << " entries); the earliest entries that fit were kept\n";
    return kStatusFailed;
  }
  return kStatusDone;
}

}  // namespace tembrola::cli
