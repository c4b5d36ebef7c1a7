// tembrola list: one line per calendar, in the directory screen's order: display number,
// title, entry count (year markers included, as the entries screen counts them).
#include <iomanip>
#include <ostream>

#include "cli/commands.h"
#include "cli/data_folder.h"
#include "exchange/event_text.h"
#include "shell/app.h"

namespace tembrola::cli {

namespace {
constexpr int kCountWidth = 4;

// Pads with blanks to shell::kTitleWidth counted in UTF-8 characters, not bytes, so accented
// titles line up; a wider title is left whole.
std::string paddedTitle(const directory::CalendarListing& calendar) {
  std::string title = titleText(calendar);
  const std::size_t length = exchange::utf8Length(title);
  if (length < static_cast<std::size_t>(shell::kTitleWidth)) title.append(shell::kTitleWidth - length, ' ');
  return title;
}
}  // namespace

int runList(CommandContext& context, const Arguments& arguments) {
  if (!arguments.empty()) return usageError(context, "list takes no arguments");
  std::string problem;
  auto folder = DataFolder::open(context.folder, problem);
  if (!folder) {
    context.err << "tembrola: " << problem << "\n";
    return kStatusFailed;
  }
  // An empty folder is reported on the error stream, yet the run ends with kStatusDone.
  if (folder->calendars().empty()) {
    context.err << "tembrola: no calendars here (" << context.folder.string() << ")\n";
    return kStatusDone;
  }
  int status = kStatusDone;
  int number = 0;
  for (const directory::CalendarListing& calendar : folder->calendars()) {
    // Numbered before loading, so an unreadable calendar still takes its number and the rest keep
    // the directory screen's numbers.
    ++number;
    int result = 0;
    const int count = folder->load(calendar, result);
    context.out << number << "  " << paddedTitle(calendar) << " ";
    // An unreadable calendar shows "?" in the count column and makes the run fail, but the next
    // calendars are still listed; release is reached only after a good load.
    if (result != 0) {
      context.out << std::setw(kCountWidth) << "?" << "\n";
      context.err << "tembrola: cannot read " << calendarFileText(calendar) << " (error " << result << ")\n";
      status = kStatusFailed;
      continue;
    }
    folder->release();
    context.out << std::setw(kCountWidth) << count << "\n";
  }
  return status;
}

}  // namespace tembrola::cli
