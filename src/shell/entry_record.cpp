/*
 * Stores values into the fixed 40-byte record buffer, left-justified and blank-padded.
 */
#include "shell/entry_record.h"

#include <algorithm>

namespace tembrola::shell {

// Copies at most width bytes and blanks the rest: "AB" into a width of 5 gives "AB   ". Offset
// plus width must stay within 40.
void EntryRecord::assign(std::size_t offset, std::size_t width, std::string_view value) {
  const std::size_t kept = std::min(width, value.size());
  std::copy_n(value.begin(), kept, bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
  std::fill_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset + kept), width - kept, ' ');
}

void EntryRecord::setWhole(std::string_view record) { assign(0, entry_layout::kRecordLength, record); }

void EntryRecord::setKey(std::string_view key) { assign(0, entry_layout::kKeyLength, key); }

}  // namespace tembrola::shell
