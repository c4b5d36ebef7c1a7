// tembrola export CAL [FILE]: the calendar as an iCalendar file, to FILE or, when FILE is
// missing or "-", to standard output. FILE is replaced whole (written beside it and renamed
// over it), so a run that fails or is killed leaves the previous export as it was; a link is
// written through, a named pipe or a device gets the text as a stream.
#include <cstring>
#include <ostream>

#include "cli/commands.h"
#include "cli/data_folder.h"
#include "exchange/ical_module.h"
#include "platform/replaced_file.h"

namespace tembrola::cli {

int runExport(CommandContext& context, const Arguments& arguments) {
  if (arguments.empty()) return usageError(context, "export needs a calendar");
  if (arguments.size() > 2) return usageError(context, "export takes a calendar and at most one file");
  const std::string& cal = arguments[0];
  const std::string file = arguments.size() == 2 ? arguments[1] : "-";

  int openStatus = kStatusFailed;
  auto opened = openOneCalendar(context, cal, openStatus);
  if (!opened) return openStatus;
  DataFolder* folder = opened->folder.get();
  const directory::CalendarListing* calendar = opened->calendar;

  int result = 0;
  const int count = folder->load(*calendar, result);
  if (result != 0) {
    context.err << "tembrola: cannot read " << calendarFileText(*calendar) << " (error " << result << ")\n";
    return kStatusFailed;
  }
  exchange::CalendarToExport wanted{calendar->digit, calendar->title, folder->entries(count)};
  folder->release();
  std::string problem;
  const exchange::IcalModule* ical = exchange::icalModule(problem);
  if (ical == nullptr) {
    context.err << "tembrola: " << problem << "\n";
    return kStatusFailed;
  }
  const std::string text = ical->writeICalendar(wanted, context.now);

  if (file == "-") {
    context.out << text;
    context.out.flush();
    if (!context.out) {
      context.err << "tembrola: cannot write to standard output\n";
      return kStatusFailed;
    }
    return kStatusDone;
  }
  // The calendar is read: the folder is free again while the file is written (a named pipe
  // may wait for its reader).
  opened.reset();
  platform::ReplacedFile out(file, platform::ReplacedFile::Special::kStreamed);
  if (const int e = out.commit(text); e != 0) {
    context.err << "tembrola: cannot write " << file << ": " << std::strerror(e) << "\n";
    return kStatusFailed;
  }
  return kStatusDone;
}

}  // namespace tembrola::cli
