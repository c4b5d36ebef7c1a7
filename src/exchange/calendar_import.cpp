#include "exchange/calendar_import.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "entries/entry_list.h"
#include "entries/year_marker.h"
#include "shell/dates.h"
#include "shell/entry_record.h"
#include "shell/same_entry.h"
#include "tables/table_engine.h"

namespace tembrola::exchange {

shell::EntryRecord recordOf(const ImportedEntry& entry, const shell::Today& today) {
  shell::EntryRecord record;
  record.setKey(shell::makeDateKey(entry.year - shell::kKeyBaseYear, entry.month, entry.day));
  record.setWeekday(static_cast<std::uint8_t>(shell::weekdayOfDate(entry.day, entry.month, entry.year, today.civil())));
  record.setStatus(std::string(1, entry.status));
  record.setEventText(entry.text);
  return record;
}

namespace {
// The year byte of the calendar's earliest entry, or nothing for an empty calendar.
std::optional<int> firstYearByte(tables::TableEngine& tables, int table, int entryCount, shell::EntryRecord& scratch) {
  if (entryCount == 0) return std::nullopt;
  tables.readSlot(table, 1, scratch.whole());
  return scratch.yearByte();
}
}  // namespace

int calendarRoom(const tables::TableEngine& tables, int table) {
  const auto image = tables.image(table);
  if (image.size() < tables::layout::kTableHeaderSize) return 0;
  return image[tables::layout::kSlotCountOffset] | (image[tables::layout::kSlotCountOffset + 1] << 8);
}

ImportSummary addImportedEntries(tables::TableEngine& tables, int table, int entryCount,
                                 std::vector<ImportedEntry> entries, const shell::Today& today) {
  std::stable_sort(entries.begin(), entries.end(), [](const ImportedEntry& a, const ImportedEntry& b) {
    return std::tie(a.year, a.month, a.day, a.minuteOfDay) < std::tie(b.year, b.month, b.day, b.minuteOfDay);
  });
  ImportSummary summary;
  const int slots = calendarRoom(tables, table);
  shell::EntryRecord scratch, move, marker;
  for (const ImportedEntry& entry : entries) {
    const shell::EntryRecord record = recordOf(entry, today);
    if (shell::holdsSameEntry(tables, table, record.whole(), scratch)) {
      ++summary.alreadyThere;
      continue;
    }
    const int yearByte = record.yearByte();
    const auto first = firstYearByte(tables, table, entryCount, scratch);
    const bool needsMarker =
        first && *first < yearByte && !entries::holdsYearMarker(tables, table, yearByte, scratch);
    // An entry goes in with its year's marker or not at all.
    if (entryCount + (needsMarker ? 2 : 1) > slots) {
      ++summary.didNotFit;
      continue;
    }
    if (needsMarker) {
      entries::makeYearMarker(marker, yearByte, today);
      const auto stored = entries::storeInDateOrder(tables, table, entryCount, marker.whole(), move);
      if (!stored) {
        ++summary.didNotFit;
        continue;
      }
      entryCount = stored->entryCount;
      ++summary.yearMarkers;
    }
    const auto stored = entries::storeInDateOrder(tables, table, entryCount, record.whole(), move);
    if (!stored) {
      ++summary.didNotFit;
      continue;
    }
    entryCount = stored->entryCount;
    ++summary.added;
  }
  summary.entryCount = entryCount;
  return summary;
}

}  // namespace tembrola::exchange
