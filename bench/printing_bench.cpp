// Printing a full calendar: 99 months from January 1992 of a calendar holding 500
// entries (every sixth day, one- and two-line texts in turn), composed and sent line by
// line to a printer that keeps only a byte count. One month alone is timed as well.
// Target: the 99 months in under 50 ms.
//
// Into a PDF: 12 months of the calendar with its 500 entries all in those months, as a document written to a temporary folder
// (composed, drawn by cairo, embedded font, replaced whole). Target: under 100 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "monthprint/page_destination.h"
#include "monthprint/printing.h"
#include "platform/devices.h"
#include "platform/headless.h"
#include "shell/app.h"
#include "shell/dates.h"
#include "shell/entry_record.h"
#include "shell/today.h"
#include "tables/table_engine.h"
#include "tables/table_file.h"
#include "tables/table_image.h"

namespace {

namespace shell = tembrola::shell;
namespace tables = tembrola::tables;
namespace platform = tembrola::platform;

constexpr int kSlots = 500;
constexpr int kEntries = 500;
constexpr int kDaysBetweenEntries = 6;
constexpr int kFirstYear = 1992;
constexpr int kMonths = 99;

// A printer that takes every byte and keeps only their number.
class CountingPrinter : public platform::PrinterPort {
 public:
  std::string name;  // the destination's name, when a PDF is wanted
  std::string destinationName() const override { return name; }
  void write(std::string_view bytes) override { count_ += bytes.size(); }
  void endRun() override {}
  std::size_t count() const { return count_; }

 private:
  std::size_t count_ = 0;
};

// A data folder with an empty calendar file, removed at the end.
class DataFolder {
 public:
  DataFolder() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() / ("tembrola-print-bench-" + std::to_string(seed()));
    std::filesystem::create_directory(path_);
    std::ofstream(path_ / tables::kNewTableFileName).flush();
    const int recordLength = static_cast<int>(shell::entry_layout::kRecordLength);
    const tables::TableShape shape{static_cast<int>(shell::entry_layout::kKeyLength), kSlots,
                                   tables::paragraphsFor(kSlots, recordLength), recordLength};
    if (tables::createTableFile(path_, shape) != 0) throw std::runtime_error("cannot create the calendar");
    std::filesystem::rename(path_ / tables::kNewTableFileName, path_ / "TEMBROL1.DTE");
  }
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;
  ~DataFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// How the 500 entries are spread: one every sixth day (99 months), or all within 1992, two
// on every third day and one on the others.
enum class Spread { kEverySixthDay, kWithinAYear };
constexpr int kEntriesPerDoubleDay = 3;

// The program state with the full calendar open as table 1.
struct PrintingSetup {
  explicit PrintingSetup(Spread spread = Spread::kEverySixthDay) {
    const std::string name = shell::App::padded("TEMBROL1.DTE", shell::kFileNameWidth);
    if (engine.load(shell::kCalendarTable, name) != 0) throw std::runtime_error("cannot load the calendar");
    int year = kFirstYear, month = 1, day = 1;
    for (int n = 1; n <= kEntries; ++n) {
      shell::EntryRecord entry;
      entry.setKey(shell::makeDateKey(year - shell::kKeyBaseYear, month, day));
      entry.setWeekday(static_cast<std::uint8_t>(shell::gregorianWeekday(year, month, day)));
      entry.setStatus("T");
      entry.setEventText(n % 2 ? "Dentist 9:30" : "Team lunch at the Riverside Cafe");
      engine.writeSlot(shell::kCalendarTable, n, entry.whole());
      const int steps = spread == Spread::kEverySixthDay ? kDaysBetweenEntries : (n % kEntriesPerDoubleDay ? 1 : 0);
      for (int step = 0; step < steps; ++step)
        if (++day > shell::monthLength(year, month)) {
          day = 1;
          if (++month > shell::kMonthsPerYear) {
            month = 1;
            ++year;
          }
        }
    }
    app.calendarOpen = true;
    app.calendarTitle = shell::App::padded("Family Calendar", shell::kTitleWidth);
    app.settings.printerCodes = "\x1B" "E";
    devices.screen.selectPages(2, 2);
    devices.screen.setTextWindow(4, 24);
  }

  DataFolder folder;
  platform::HeadlessConsole console;  // no keys: every keyboard check finds none
  CountingPrinter printer;
  platform::Devices devices{console, console, printer, folder.path()};
  tables::TableEngine engine{folder.path()};
  shell::App app{devices, engine, shell::makeToday("06-15-1991")};
};

void BM_Print99MonthsOfAFullCalendar(benchmark::State& state) {
  PrintingSetup setup;
  for (auto _ : state) {
    tembrola::monthprint::printMonths(setup.app, {1, kFirstYear, kMonths});
  }
  state.counters["bytes_per_run"] =
      benchmark::Counter(static_cast<double>(setup.printer.count()) / static_cast<double>(state.iterations()));
  state.SetBytesProcessed(static_cast<std::int64_t>(setup.printer.count()));
}
BENCHMARK(BM_Print99MonthsOfAFullCalendar)->Unit(benchmark::kMillisecond);

void BM_PrintOneMonth(benchmark::State& state) {
  PrintingSetup setup;
  for (auto _ : state) {
    tembrola::monthprint::printMonths(setup.app, {3, 1993, 1});
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(setup.printer.count()));
}
BENCHMARK(BM_PrintOneMonth)->Unit(benchmark::kMicrosecond);

void BM_Print12MonthsOfAFullCalendarIntoAPdf(benchmark::State& state) {
  PrintingSetup setup(Spread::kWithinAYear);
  const std::filesystem::path pdf = setup.folder.path() / "calendar.pdf";
  setup.printer.name = pdf.string();
  for (auto _ : state) {
    tembrola::monthprint::printMonths(setup.app, {1, kFirstYear, 12});
  }
  if (!std::filesystem::exists(pdf)) state.SkipWithError("no PDF was written");
  state.counters["pdf_bytes"] = static_cast<double>(std::filesystem::file_size(pdf));
}
BENCHMARK(BM_Print12MonthsOfAFullCalendarIntoAPdf)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
