// Timings of the calendar table's hot paths: inserting one entry into a table
// of 499 in date order, one ordered walk over 500 entries, and a load plus a
// dirty save of a calendar file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "shell/dates.h"
#include "tables/table_engine.h"
#include "tables/table_file.h"
#include "tables/table_image.h"

namespace {

using tembrola::tables::kCalendarTable;
using tembrola::tables::TableEngine;

constexpr int kSlots = 500;
constexpr int kRecordLength = 40;
constexpr int kKeyLength = 6;
constexpr int kTextLength = 32;
constexpr int kBaseYearByte = 44;
const std::string kFileName = "TEMBROL1.DTE   ";

// A calendar file in a fresh temporary directory, removed at the end.
class CalendarFile {
 public:
  CalendarFile() {
    std::random_device seed;
    dir_ = std::filesystem::temp_directory_path() /
           ("tembrola-bench-" + std::to_string(std::mt19937_64(seed())()));
    std::filesystem::create_directory(dir_);
    std::ofstream(dir_ / tembrola::tables::kNewTableFileName).flush();
    const tembrola::tables::TableShape shape{
        kKeyLength, kSlots, tembrola::tables::paragraphsFor(kSlots, kRecordLength), kRecordLength};
    if (tembrola::tables::createTableFile(dir_, shape) != 0) throw std::runtime_error("create");
    std::filesystem::rename(dir_ / tembrola::tables::kNewTableFileName, dir_ / "TEMBROL1.DTE");
  }
  CalendarFile(const CalendarFile&) = delete;
  CalendarFile& operator=(const CalendarFile&) = delete;
  ~CalendarFile() { std::filesystem::remove_all(dir_); }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// An entry record: date key, weekday byte, status, 32 characters of text.
std::string entry(int dayOfYear) {
  const int month = 1 + (dayOfYear / 28) % 12;
  const int day = 1 + dayOfYear % 28;
  std::string record = tembrola::shell::makeDateKey(kBaseYearByte + dayOfYear / 336, month, day);
  record += static_cast<char>(dayOfYear % 7);
  record += 'T';
  record += std::string(kTextLength, 'x');
  return record;
}

// Fills slots 1..count with entries in date order, two per day.
void fillInOrder(TableEngine& engine, int count) {
  for (int i = 0; i < count; ++i) engine.writeSlot(kCalendarTable, i + 1, entry(i / 2));
}

// Inserts `record` behind every entry of its date, the way the entry list does.
int insertEntry(TableEngine& engine, const std::string& record, int count) {
  std::string move(kRecordLength, ' ');
  if (engine.findFreeSlot(kCalendarTable, move) == 0) return 0;
  const tembrola::shell::DateKeyParts parts = tembrola::shell::splitDateKey(record);
  move = record.substr(0, 4) + tembrola::shell::twoDigits(parts.day + 1);
  move.resize(kRecordLength, ' ');
  engine.markBelowKey(kCalendarTable, move);
  const int h = engine.nextSmallest(kCalendarTable, move);
  int target = count + 1;
  if (h != 0) {
    for (int k = count; k >= h; --k) {
      engine.readSlot(kCalendarTable, k, move);
      engine.writeSlot(kCalendarTable, k + 1, move);
    }
    target = h;
  }
  engine.writeSlot(kCalendarTable, target, record);
  engine.clearMarks(kCalendarTable);
  return target;
}

// Takes the entry at `slot` out again, copying the later ones (and the end
// marker) down.
void removeEntry(TableEngine& engine, int slot, int count) {
  std::string move(kRecordLength, ' ');
  for (int a = slot; a <= count; ++a) {
    engine.readSlot(kCalendarTable, a + 1, move);
    engine.writeSlot(kCalendarTable, a, move);
  }
}

// range(0): the day of the new entry: 0 puts it in front of all 499.
void BM_InsertInto499(benchmark::State& state) {
  CalendarFile file;
  TableEngine engine(file.dir());
  engine.load(kCalendarTable, kFileName);
  constexpr int kCount = kSlots - 1;
  fillInOrder(engine, kCount);
  const std::string record = entry(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const int target = insertEntry(engine, record, kCount);
    benchmark::DoNotOptimize(target);
    state.PauseTiming();
    removeEntry(engine, target, kCount + 1);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InsertInto499)->Arg(0)->Arg(125)->Unit(benchmark::kMicrosecond);

void BM_OrderedWalkOf500(benchmark::State& state) {
  CalendarFile file;
  TableEngine engine(file.dir());
  engine.load(kCalendarTable, kFileName);
  // Date order shuffled across the slots, as after a merge.
  std::vector<int> days(kSlots);
  for (int i = 0; i < kSlots; ++i) days[static_cast<std::size_t>(i)] = i;
  std::shuffle(days.begin(), days.end(), std::mt19937(1));
  for (int i = 0; i < kSlots; ++i)
    engine.writeSlot(kCalendarTable, i + 1, entry(days[static_cast<std::size_t>(i)]));
  std::string s(kRecordLength, ' ');
  for (auto _ : state) {
    int n = 0;
    while (engine.nextSmallest(kCalendarTable, s) != 0) ++n;
    benchmark::DoNotOptimize(engine.clearMarks(kCalendarTable));
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_OrderedWalkOf500)->Unit(benchmark::kMicrosecond);

void BM_LoadAndDirtySave(benchmark::State& state) {
  CalendarFile file;
  TableEngine engine(file.dir());
  engine.load(kCalendarTable, kFileName);
  fillInOrder(engine, kSlots);
  engine.save(kCalendarTable, kFileName);
  const std::string record = entry(0);
  for (auto _ : state) {
    if (engine.load(kCalendarTable, kFileName) != 0) state.SkipWithError("load");
    engine.writeSlot(kCalendarTable, 1, record);
    if (engine.save(kCalendarTable, kFileName) != 0) state.SkipWithError("save");
  }
}
BENCHMARK(BM_LoadAndDirtySave)->Unit(benchmark::kMicrosecond);

}  // namespace
