#include "sync/synced_entry.h"

#include "exchange/entry_time.h"
#include "shell/dates.h"

namespace tembrola::sync {

namespace {
constexpr int kMinutesPerHour = 60;

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}
}  // namespace

SyncedEntry syncedEntryOf(const shell::EntryRecord& record) {
  const shell::DateKeyParts date = shell::splitDateKey(record.key());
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
  shell::EntryRecord record;
  record.setKey(shell::makeDateKey(entry.year - shell::kKeyBaseYear, entry.month, entry.day));
  record.setWeekday(static_cast<std::uint8_t>(shell::weekdayOfDate(entry.day, entry.month, entry.year, today.civil())));
  record.setStatus(std::string(1, entry.status));
  record.setEventText(entry.text);
  return record;
}

}  // namespace tembrola::sync
