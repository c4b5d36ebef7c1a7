// The shape of a new, empty calendar table, as C at the directory and the create command
// both make it: 500 entries of 40 bytes with a 6-byte date key.
#pragma once

#include "tables/table_file.h"
#include "tables/table_image.h"

namespace tembrola::directory {

inline constexpr int kNewCalendarSlots = 500;
inline constexpr int kNewCalendarEntryLength = 40;
inline constexpr int kNewCalendarKeyLength = 6;

inline tables::TableShape newCalendarShape() {
  return tables::TableShape{kNewCalendarKeyLength, kNewCalendarSlots,
                            tables::paragraphsFor(kNewCalendarSlots, kNewCalendarEntryLength),
                            kNewCalendarEntryLength};
}

// Where a file found under a new calendar's name, that no record names, is kept.
inline constexpr const char* kOrphanExtension = ".ORPHAN";
inline constexpr const char* kMaxCalendarsMessage = "Max Calendars Reached - MUST delete one";

}  // namespace tembrola::directory
