/*
 * Converts entries between the shapes the sync compares and the shapes the calendar and the import
 * keep. Each way in trims trailing blanks, so a padded record text and an imported one match as
 * the same entry.
 */
#include "sync/synced_entry.h"

#include "exchange/calendar_import.h"
#include "exchange/entry_time.h"
#include "shell/dates.h"

namespace tembrola::sync {

namespace {
constexpr int kMinutesPerHour = 60;

// Only blanks at the end go; leading and inner blanks stay part of the text that identity()
// compares.
std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}
}  // namespace

SyncedEntry syncedEntryOf(const shell::EntryRecord& record) {
  const shell::DateKeyParts date = shell::splitDateKey(record.key());
  // The key holds the year as an offset from kKeyBaseYear. A record made here has no occurrence,
  // so that stays empty.
  return {date.yearByte + shell::kKeyBaseYear, date.month, date.day, record.status(), trimmed(record.eventText()), {}};
}

SyncedEntry syncedEntryOf(const exchange::ImportedEntry& entry) {
  return {entry.year, entry.month, entry.day, entry.status, trimmed(entry.text), entry.occurrence};
}

exchange::ImportedEntry importedEntryOf(const SyncedEntry& entry) {
  const auto time = exchange::entryTimeOf(entry.text);
  return {entry.year,
          entry.month,
          entry.day,
          entry.status,
          entry.text,
          time ? time->hour * kMinutesPerHour + time->minute : -1,
          entry.occurrence};
}

shell::EntryRecord entryRecordOf(const SyncedEntry& entry, const shell::Today& today) {
  return exchange::recordOf(importedEntryOf(entry), today);
}

}  // namespace tembrola::sync
