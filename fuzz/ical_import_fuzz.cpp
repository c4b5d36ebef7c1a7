// iCalendar file bytes -> entries, as `import` and `sync` read them: text checks, unfolding,
// libical's parser, time zones and the expansion of repeating events inside the window.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exchange/ical_import.h"
#include "shell/today.h"

namespace {
using namespace tembrola;

// A budget of steps and time that a one-second limit per input leaves room for under the
// sanitizers; a rule whose single step runs long shows as a hang all the same.
constexpr long kFuzzStepBudget = 20'000;
constexpr std::chrono::milliseconds kFuzzTimeBudget{200};
constexpr std::size_t kRoom = 2000;  // a calendar's room, roughly
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const shell::Today today = shell::makeToday("01-15-2027");
  const exchange::ReadOptions options{exchange::defaultImportWindow(today), kRoom, kFuzzStepBudget, kFuzzTimeBudget};
  const auto reading = exchange::readICalendar(std::string_view(reinterpret_cast<const char*>(data), size), options);
  if (const auto* events = std::get_if<exchange::EventReading>(&reading)) {
    if (events->entries.size() > kRoom) __builtin_trap();
    for (const exchange::ImportedEntry& entry : events->entries)
      if (entry.text.size() > 32) __builtin_trap();  // an entry's text fits its record
  }
  return 0;
}
