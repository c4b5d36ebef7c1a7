// An entry as a sync sees it: a date, a status and a text, and for an occurrence of a
// repeating server event which occurrence it is. Two entries are the same entry when they
// have the same date and text, the status aside; a permanent ("P") entry stands for every
// year of its day, so its year is not compared (Clean moves it on a year at a time).
#pragma once

#include <string>
#include <tuple>

#include "exchange/imported_entry.h"
#include "shell/entry_record.h"
#include "shell/today.h"

namespace tembrola::sync {

inline constexpr char kPermanent = 'P';

struct SyncedEntry {
  int year = 0;
  int month = 0;
  int day = 0;
  char status = 'T';
  std::string text;        // code page 437, trailing blanks removed, at most 32
  std::string occurrence;  // see exchange::ImportedEntry::occurrence

  // What "the same entry" compares.
  std::tuple<int, int, int, std::string> identity() const {
    return {status == kPermanent ? 0 : year, month, day, text};
  }
  bool sameAs(const SyncedEntry& other) const { return identity() == other.identity(); }
  friend bool operator==(const SyncedEntry&, const SyncedEntry&) = default;
  // Before the day: the past, which a sync never deletes anywhere for being gone here.
  bool isBefore(const shell::CivilDate& date) const {
    return std::tie(year, month, day) < std::tie(date.year, date.month, date.day);
  }
};

SyncedEntry syncedEntryOf(const shell::EntryRecord& record);
SyncedEntry syncedEntryOf(const exchange::ImportedEntry& entry);
exchange::ImportedEntry importedEntryOf(const SyncedEntry& entry);
shell::EntryRecord entryRecordOf(const SyncedEntry& entry, const shell::Today& today);

}  // namespace tembrola::sync
