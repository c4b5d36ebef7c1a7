/*
 * Walks the calendar table for the records of one date and hands out the event text of each. The
 * date key is built once, and findKey is called again from the slot after the previous match until
 * it returns 0.
 */
#include "monthprint/day_entries.h"

#include "shell/app.h"
#include "shell/dates.h"
#include "shell/entry_record.h"

namespace tembrola::monthprint {

namespace {
constexpr int kFirstFoldedByte = 'a';
constexpr int kLastFoldedByte = 'z';
constexpr int kMarkBit = 0x80;
}  // namespace

bool yearHasOwnKeys(int year) {
  const int yearByte = year - shell::kKeyBaseYear;
  // Bytes below 0 or from the mark bit up cannot be stored; 'a' to 'z' get folded, so a year 97
  // after the base year is refused.
  if (yearByte < 0 || yearByte >= kMarkBit) return false;
  return yearByte < kFirstFoldedByte || yearByte > kLastFoldedByte;
}

DayEntries::DayEntries(tables::TableEngine& tables, int year, int month, int day)
    : tables_(tables), done_(!yearHasOwnKeys(year)) {
  if (done_) return;
  record_ = shell::makeDateKey(year - shell::kKeyBaseYear, month, day);
  record_.resize(shell::entry_layout::kRecordLength, ' ');
}

bool DayEntries::next(std::string& eventText) {
  if (done_) return false;
  const int slot = tables_.findKey(shell::kCalendarTable, from_, record_);
  if (slot == 0) {
    done_ = true;
    return false;
  }
  // Resuming after the match keeps the same record from being found again.
  from_ = slot + 1;
  eventText = record_.substr(shell::entry_layout::kEventText, shell::entry_layout::kEventTextWidth);
  return true;
}

}  // namespace tembrola::monthprint
