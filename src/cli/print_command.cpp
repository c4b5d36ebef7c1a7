// tembrola print CAL [--from MONTH] [--months N] [FILE]: the months of a calendar printed
// as the print dialog prints them, without the screens, to FILE (a ".pdf" name: a PDF
// document; anything else: the printer's bytes appended) or to the printer destination.
// Every day whose entries do not fit its cell is marked "<OVERFLOW>" and named on the error
// stream; the run goes on. The last line says how many months went where.
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string_view>

#include "cli/command_dates.h"
#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/data_folder.h"
#include "monthprint/print_unattended.h"
#include "platform/device_error.h"
#include "platform/printer.h"
#include "shell/dates.h"

namespace tembrola::cli {

namespace {
// The print dialog's presets and limits: from the current month, one month; a two-digit
// count of months. The first month lies in a year a calendar holds.
constexpr int kDefaultMonths = 1;
constexpr int kMaxMonths = 99;
constexpr int kFirstYear = shell::kKeyBaseYear;
constexpr int kLastYear = shell::kLastKeyYear;

// The month and year parts of "YYYY-MM", "YYYY-MM-DD" (a real day; its month) or "MM/YYYY"
// ("M/YYYY"); nothing for another form.
std::optional<std::pair<std::string_view, std::string_view>> monthParts(std::string_view text) {
  constexpr std::size_t kYearDigits = 4;
  constexpr std::size_t kYearMonth = 7;  // YYYY-MM
  constexpr std::size_t kFullDate = 10;  // YYYY-MM-DD
  if (text.size() == kFullDate && text[kYearDigits] == '-') {
    const auto month = wholeNumber(text.substr(kYearDigits + 1, 2));
    const auto year = wholeNumber(text.substr(0, kYearDigits));
    const auto day = wholeNumber(text.substr(kYearMonth + 1));
    if (text[kYearMonth] != '-' || !month || !year || !day ||
        !shell::isRealDate(static_cast<int>(*year), static_cast<int>(*month), static_cast<int>(*day)))
      return std::nullopt;
    return std::pair{text.substr(kYearDigits + 1, 2), text.substr(0, kYearDigits)};
  }
  if (text.size() == kYearMonth && text[kYearDigits] == '-')
    return std::pair{text.substr(kYearDigits + 1), text.substr(0, kYearDigits)};
  const auto slash = text.find('/');
  if (slash == std::string_view::npos || slash == 0 || slash > 2 || text.size() - slash - 1 != kYearDigits)
    return std::nullopt;
  return std::pair{text.substr(0, slash), text.substr(slash + 1)};
}

// The first month to print: a month, or the month of a command date ("today", "+30").
std::optional<monthprint::MonthOf> firstMonth(std::string_view text, const shell::Today& today) {
  if (const auto date = commandDate(text, today)) return monthprint::MonthOf{date->year, date->month};
  const auto parts = monthParts(text);
  if (!parts) return std::nullopt;
  const auto month = wholeNumber(parts->first);
  const auto year = wholeNumber(parts->second);
  if (!month || !year || *month < 1 || *month > shell::kMonthsPerYear || *year < kFirstYear || *year > kLastYear)
    return std::nullopt;
  return monthprint::MonthOf{static_cast<int>(*year), static_cast<int>(*month)};
}

// Where the pages went, as the user would write it: "~/" for the home folder.
std::string shownDestination(const std::string& destination) {
  const char* home = std::getenv("HOME");
  const std::string prefix = home != nullptr && *home != '\0' ? std::string(home) + "/" : std::string();
  if (!prefix.empty() && prefix != "//" && destination.rfind(prefix, 0) == 0) return "~/" + destination.substr(prefix.size());
  return destination;
}

// "3 months printed to ~/calendar.pdf", "1 month sent to |lp -o raw".
std::string printedLine(int months, const std::string& destination) {
  const bool piped = destination.rfind('|', 0) == 0;
  return std::to_string(months) + (months == 1 ? " month" : " months") + (piped ? " sent to " : " printed to ") +
         shownDestination(destination);
}

// A FILE argument always names a file: one that starts with "|" would otherwise run the
// rest of it as a shell command. The printer destination of TEMBROLA_PRINTER may pipe.
std::string fileDestination(const std::string& file) { return file.rfind('|', 0) == 0 ? "./" + file : file; }
}  // namespace

int runPrint(CommandContext& context, const Arguments& arguments) {
  monthprint::PrintRequest request{context.today.month, context.today.year, kDefaultMonths};
  std::string problem;
  const auto given = readArguments(
      arguments, "print",
      {{"--from",
        [&](const std::optional<std::string>& value) {
          if (!value) return std::string("--from needs a month, YYYY-MM");
          const auto month = firstMonth(*value, context.today);
          if (!month)
            return "--from takes a month YYYY-MM (or MM/YYYY, or a date: its month) of the years " +
                   std::to_string(kFirstYear) + " to " + std::to_string(kLastYear) + ", not \"" + *value + "\"";
          request.month = month->month;
          request.year = month->year;
          return std::string();
        }},
       {"--months",
        [&](const std::optional<std::string>& value) {
          if (!value) return std::string("--months needs a number");
          const auto months = wholeNumber(*value);
          if (!months || *months < 1 || *months > kMaxMonths)
            return "--months takes a number of months from 1 to " + std::to_string(kMaxMonths) + ", not \"" +
                   *value + "\"";
          request.months = static_cast<int>(*months);
          return std::string();
        }}},
      problem);
  if (!given) return usageError(context, problem);
  const std::vector<std::string>& operands = *given;
  if (operands.empty()) return usageError(context, "print needs a calendar");
  if (operands.size() > 2) return usageError(context, "print takes a calendar and at most one file");
  const std::string& cal = operands[0];

  int openStatus = kStatusFailed;
  auto opened = openOneCalendar(context, cal, openStatus);
  if (!opened) return openStatus;
  DataFolder* folder = opened->folder.get();
  const directory::CalendarListing* calendar = opened->calendar;
  const std::string destination =
      operands.size() == 2 ? fileDestination(operands[1]) : platform::printerDestination(folder->path());

  int result = 0;
  folder->load(*calendar, result);
  if (result != 0) {
    context.err << "tembrola: cannot read " << calendarFileText(*calendar) << " (error " << result << ")\n";
    return kStatusFailed;
  }
  const monthprint::UnattendedPrint job{request, calendar->title, folder->printerCodes(),
                                        context.today.systemDateText};
  int status = kStatusDone;
  try {
    for (const monthprint::PrintedDay& day : monthprint::printUnattendedTo(folder->tables(), job, destination))
      context.err << "tembrola: " << dateText(day.year, day.month, day.day) << " has more entries than its cell holds: marked <OVERFLOW>\n";
  } catch (const platform::DeviceError& error) {
    context.err << "tembrola: cannot print: " << error.what() << " (error " << error.number() << ")\n";
    status = kStatusFailed;
  }
  folder->release();
  if (status == kStatusDone) context.out << printedLine(request.months, destination) << "\n";
  return status;
}

}  // namespace tembrola::cli
