// The time of day a timed entry begins with: "HH:MM " at the start of its text, as an
// import writes it for a timed event and as people type it.
#pragma once

#include <optional>
#include <string_view>

namespace tembrola::exchange {

inline constexpr std::size_t kEntryTimeLength = 6;  // "HH:MM "

struct EntryTime {
  int hour;
  int minute;
};

// The time when the text begins with a real one ("09:30 ", "23:59 ", or "23:00" alone, a
// timed event without text), else nothing ("24:00 ", "9:30 ", "09:30x").
std::optional<EntryTime> entryTimeOf(std::string_view text);

}  // namespace tembrola::exchange
