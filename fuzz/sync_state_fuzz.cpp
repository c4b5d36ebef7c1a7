// A calendar's sync state file (.SYN) -> the state a sync starts from; a state read back
// from its own writing is the same state.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sync/sync_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tembrola::sync;
  std::string problem;
  const auto state = readSyncState(std::string_view(reinterpret_cast<const char*>(data), size), problem);
  if (!state) return 0;
  const std::string written = writeSyncState(*state);
  std::string again;
  const auto reread = readSyncState(written, again);
  if (!reread || !(*reread == *state)) __builtin_trap();  // what is written reads back the same
  return 0;
}
