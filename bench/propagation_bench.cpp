// A daily entry of 99 days added to a calendar of 300 entries: the day count and the
// weekend question answered by scripted keys, the entries stored through the table engine.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "entries/propagation.h"
#include "platform/devices.h"
#include "platform/headless.h"
#include "shell/app.h"
#include "shell/dates.h"
#include "tables/table_engine.h"
#include "tables/table_file.h"
#include "tables/table_image.h"

namespace {

using namespace tembrola;

// The calendar holds 300 entries before the run, and 99 is the day count typed at the prompt.
constexpr int kEntriesBefore = 300;
constexpr int kDays = 99;
const std::string kFile = "TEMBROL1.DTE";

std::filesystem::path makeCalendar() {
  std::random_device random;
  const auto folder = std::filesystem::temp_directory_path() / ("tembrola-bench-" + std::to_string(random()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / tables::kNewTableFileName).close();
  // 500 slots, a 6-byte key and 40-byte records, as in the calendar file.
  tables::createTableFile(folder, tables::TableShape{6, 500, tables::paragraphsFor(500, 40), 40});
  std::filesystem::rename(folder / tables::kNewTableFileName, folder / kFile);
  tables::TableEngine engine(folder);
  engine.load(1, kFile);
  for (int i = 0; i < kEntriesBefore; ++i) {  // one entry a day from 1 January 1991
    int month = 1, day = 1 + i;
    while (day > shell::monthLength(1991, month)) day -= shell::monthLength(1991, month++);
    shell::EntryRecord record;
    record.setKey(shell::makeDateKey(11, month, day));
    record.setStatus("T");
    record.setEventText("Existing entry");
    engine.writeSlot(1, i + 1, record.whole());
  }
  engine.save(1, kFile);
  return folder;
}

void DailyPropagationOf99DaysInto300(benchmark::State& state) {
  const auto folder = makeCalendar();
  platform::HeadlessConsole console;
  platform::CapturePrinter printer;
  platform::Devices devices(console, console, printer, folder);
  for (auto _ : state) {
    // Setup is untimed: a fresh engine reloads the saved 300 entries each iteration, so every run
    // starts from the same table.
    state.PauseTiming();
    tables::TableEngine engine(folder);
    shell::App app(devices, engine, shell::makeToday("06-15-1991"));
    engine.load(shell::kCalendarTable, kFile);
    app.calendarOpen = true;
    app.entries.setEntryCount(engine.clearMarks(shell::kCalendarTable));
    app.work.setKey(shell::makeDateKey(11, 7, 1));
    app.work.setWeekday(1);
    app.work.setStatus("D");
    app.work.setEventText("Holiday camp");
    // The scripted answers: 99 days, Enter, then "y" to the weekend question.
    console.type(std::to_string(kDays));
    console.press(platform::kEnter);
    console.type("y");
    state.ResumeTiming();

    entries::dailyPropagation(app);
    benchmark::DoNotOptimize(app.entries.entryCount);
  }
  // The folder is removed only after all iterations.
  std::filesystem::remove_all(folder);
}
BENCHMARK(DailyPropagationOf99DaysInto300)->Unit(benchmark::kMillisecond);

}  // namespace
