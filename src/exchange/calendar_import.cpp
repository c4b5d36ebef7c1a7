/*
 * Merges imported entries into a loaded calendar table. heldEntries reads every slot once to
 * collect the held records, their date-and-text identities, the years that have a marker and the
 * earliest year. addImportedEntries then takes the imported entries earliest first, turns each
 * into a 40-byte record and skips those whose identity is already held. It puts a marker ahead of
 * any entry whose year lies after the earliest and has none, and refuses entries once the table's
 * room is used. writeMerged finally merges the added records into the held ones by key and
 * rewrites only the slots from the first that differs.
 */
#include "exchange/calendar_import.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_set>

#include "entries/year_marker.h"
#include "shell/dates.h"
#include "shell/entry_record.h"
#include "tables/table_engine.h"

namespace tembrola::exchange {

// The key stores the year as its offset from kKeyBaseYear. today.civil() lets weekdayOfDate give a
// weekday for years it would otherwise refuse.
shell::EntryRecord recordOf(const ImportedEntry& entry, const shell::Today& today) {
  shell::EntryRecord record;
  record.setKey(shell::makeDateKey(entry.year - shell::kKeyBaseYear, entry.month, entry.day));
  record.setWeekday(static_cast<std::uint8_t>(shell::weekdayOfDate(entry.day, entry.month, entry.year, today.civil())));
  record.setStatus(std::string(1, entry.status));
  record.setEventText(entry.text);
  return record;
}

namespace {
using shell::entry_layout::kEventText;
using shell::entry_layout::kEventTextWidth;
using shell::entry_layout::kKeyLength;

// What the duplicate rule compares of a 40-byte record: its date key and its event text.
std::string identityOf(const std::string& record) {
  // Status and weekday are left out, so an entry with the same date and text but another status
  // counts as already there.
  return record.substr(0, kKeyLength) + record.substr(kEventText, kEventTextWidth);
}

// Only the key bytes are compared, so records of one date compare equal and the stable sort and
// merge keep their existing order.
bool keyBelow(const std::string& a, const std::string& b) { return a.compare(0, kKeyLength, b, 0, kKeyLength) < 0; }

// The calendar's entries as the import found them, and what its rules ask of them: which
// date-and-text pairs it holds, which years have their marker, the year of its earliest.
struct HeldEntries {
  std::vector<std::string> records;  // slots 1 to N, in date order
  // Identities of the held records and of every record added, markers included, so repeats within
  // one import are skipped too.
  std::unordered_set<std::string> identities;
  // Year bytes that already have a 1 January entry with status '*'.
  std::set<int> markedYears;
  // Empty only while the calendar holds no entries and none has been added.
  std::optional<int> firstYear;
};

HeldEntries heldEntries(tables::TableEngine& tables, int table, int entryCount) {
  HeldEntries held;
  held.records.reserve(static_cast<std::size_t>(entryCount));
  shell::EntryRecord scratch;
  // Only the month-day part of a 1 January key is kept, so the check below matches 1 January of
  // any year.
  const std::string januaryFirst = shell::makeDateKey(0, 1, 1).substr(shell::entry_layout::kMonthDay);
  for (int slot = 1; slot <= entryCount; ++slot) {
    tables.readSlot(table, slot, scratch.whole());
    const std::string& record = scratch.whole();
    held.identities.insert(identityOf(record));
    // A '*' entry on any other date does not count as a marker.
    if (scratch.status() == entries::kYearMarkerStatus &&
        record.compare(shell::entry_layout::kMonthDay, januaryFirst.size(), januaryFirst) == 0)
      held.markedYears.insert(scratch.yearByte());
    held.records.push_back(record);
  }
  // Slot 1 holds the earliest entry and a key starts with its year byte. The unsigned cast keeps a
  // byte above 127 from turning negative.
  if (!held.records.empty()) held.firstYear = static_cast<std::uint8_t>(held.records.front()[0]);
  return held;
}

// Each added record behind the entries of its date, the calendar's own first: one merge of
// the two lists in date order, written back from the first slot that changes.
int writeMerged(tables::TableEngine& tables, int table, const std::vector<std::string>& held,
                std::vector<std::string> added) {
  // Being stable, the sort keeps a marker ahead of the entry pushed right after it, although both
  // share the 1 January key when the entry falls on that day.
  std::stable_sort(added.begin(), added.end(), keyBelow);
  std::vector<std::string> merged;
  merged.reserve(held.size() + added.size());
  // std::merge takes from the first range on equal keys, so the calendar's own entries of a date
  // stay ahead of the added ones.
  std::merge(held.begin(), held.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()),
             std::back_inserter(merged), keyBelow);
  // If the first added key sorts after slot 40 of 100 held records, merged[0..39] match and
  // writing starts at slot 41.
  std::size_t unchanged = 0;
  while (unchanged < held.size() && merged[unchanged] == held[unchanged]) ++unchanged;
  for (std::size_t at = unchanged; at < merged.size(); ++at) tables.writeSlot(table, static_cast<int>(at + 1), merged[at]);
  // The count clearMarks returns becomes the calendar's new entry count.
  return tables.clearMarks(table);
}
}  // namespace

int calendarRoom(const tables::TableEngine& tables, int table) {
  const auto image = tables.image(table);
  // An image shorter than its header gives no room, so every entry is counted as not fitting.
  if (image.size() < tables::layout::kTableHeaderSize) return 0;
  // The slot count is a 16-bit little-endian value: low byte first, then high byte.
  return image[tables::layout::kSlotCountOffset] | (image[tables::layout::kSlotCountOffset + 1] << 8);
}

ImportSummary addImportedEntries(tables::TableEngine& tables, int table, int entryCount,
                                 std::vector<ImportedEntry> entries, const shell::Today& today) {
  // Entries are ordered by date and minute of day; stability keeps entries of the same minute in
  // their given order.
  std::stable_sort(entries.begin(), entries.end(), [](const ImportedEntry& a, const ImportedEntry& b) {
    return std::tie(a.year, a.month, a.day, a.minuteOfDay) < std::tie(b.year, b.month, b.day, b.minuteOfDay);
  });
  ImportSummary summary;
  const int slots = calendarRoom(tables, table);
  HeldEntries held = heldEntries(tables, table, entryCount);
  std::vector<std::string> added;
  shell::EntryRecord marker;
  for (const ImportedEntry& entry : entries) {
    const shell::EntryRecord record = recordOf(entry, today);
    std::string identity = identityOf(record.whole());
    // Because each taken identity is added to the set, a repeat later in the same import is
    // counted here too.
    if (held.identities.count(identity) != 0) {
      ++summary.alreadyThere;
      continue;
    }
    const int yearByte = record.yearByte();
    // A marker is needed only for a year after the calendar's earliest. With an empty calendar and
    // entries of two successive years, the first year's entry gets no marker; the first entry of
    // the next year gets one.
    const bool needsMarker = held.firstYear && *held.firstYear < yearByte && held.markedYears.count(yearByte) == 0;
    // An entry goes in with its year's marker or not at all.
    if (entryCount + (needsMarker ? 2 : 1) > slots) {
      ++summary.didNotFit;
      continue;
    }
    if (needsMarker) {
      entries::makeYearMarker(marker, yearByte, today);
      // The marker's identity is recorded, so an imported entry identical to it is counted as
      // already there.
      held.identities.insert(identityOf(marker.whole()));
      held.markedYears.insert(yearByte);
      added.push_back(marker.whole());
      ++entryCount;
      ++summary.yearMarkers;
    }
    held.identities.insert(std::move(identity));
    // firstYear can only move earlier, so later entries of its year never ask for a marker.
    held.firstYear = held.firstYear ? std::min(*held.firstYear, yearByte) : yearByte;
    added.push_back(record.whole());
    ++entryCount;
    ++summary.added;
  }
  // Nothing is written when nothing was added, and the count passed in is returned unchanged.
  if (!added.empty()) entryCount = writeMerged(tables, table, held.records, std::move(added));
  summary.entryCount = entryCount;
  return summary;
}

}  // namespace tembrola::exchange
