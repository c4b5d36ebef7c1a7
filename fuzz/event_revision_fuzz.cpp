// A server's calendar object -> the object with a sync's change made: an occurrence left
// out, or the event moved and renamed, as sync sends it back. The entries to change are
// the ones the import reader gives for the same bytes, as in a sync.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "exchange/event_revision.h"
#include "exchange/ical_import.h"
#include "fuzz_support.h"
#include "shell/today.h"

namespace {
using namespace tembrola;
constexpr long kFuzzStepBudget = 20'000;
constexpr std::chrono::milliseconds kFuzzTimeBudget{200};
constexpr std::time_t kStamp = 1'800'000'000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const shell::Today today = shell::makeToday("01-15-2027");
  fuzz::InputCursor input(data, size);
  const std::uint8_t choice = input.byte();
  const std::string_view ics = input.rest();
  const exchange::ReadOptions options{exchange::defaultImportWindow(today), 200, kFuzzStepBudget, kFuzzTimeBudget};
  const auto reading = exchange::readICalendar(ics, options);
  const auto* events = std::get_if<exchange::EventReading>(&reading);

  exchange::ObjectRevision revision;
  if (events != nullptr && !events->entries.empty()) {
    const exchange::ImportedEntry& first = events->entries[choice % events->entries.size()];
    if (!first.occurrence.empty() && (choice & 0x80) != 0) {
      revision.leftOut.push_back(first.occurrence);
    } else {
      exchange::ImportedEntry after = first;
      after.day = 1 + choice % 28;
      after.month = 1 + (choice >> 2) % 12;
      if ((choice & 0x40) != 0) after.text = "09:15 " + after.text.substr(0, 20);
      revision.change = exchange::EntryChange{first, after};
    }
  } else {
    // Nothing read: the change names an entry the object may not hold.
    revision.change = exchange::EntryChange{{2027, 3, 1, 'T', "Call Bob", -1}, {2027, 3, 8, 'T', "10:30 Call Bob", 630}};
  }
  (void)exchange::reviseEventObject(ics, revision, kStamp);
  return 0;
}
