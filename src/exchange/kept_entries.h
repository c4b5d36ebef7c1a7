// The entries an import keeps while it reads: the earliest ones, no more than a calendar
// has room for, each date and text once. What a file holds beyond that is only counted,
// so a file of endless repeating events costs no more memory than a full calendar.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "exchange/imported_entry.h"

namespace tembrola::exchange {

class KeptEntries {
 public:
  // `room`: the most entries a calendar could take (its slots).
  explicit KeptEntries(std::size_t room) : room_(room) {}

  // Takes the entry unless it repeats a kept one (same date, same text) or lies after
  // `room` earlier ones; an entry it takes may push the latest kept one out. False when the
  // entry lies after them: no later entry can be kept either, so a series can stop there.
  bool offer(ImportedEntry entry);

  // The kept entries, earliest first; entries of one date and time in the order offered.
  std::vector<ImportedEntry> entries() const;

  int repeated() const { return repeated_; }  // offered again: the same date and text as a kept one
  int beyond() const { return beyond_; }      // later than `room` kept ones: they could not fit

 private:
  using Order = std::tuple<int, int, int, int, long>;  // year, month, day, minute, order offered
  using Identity = std::tuple<int, int, int, std::string>;  // date and text without trailing blanks

  static Identity identityOf(const ImportedEntry& entry);
  bool wouldTake(int year, int month, int day, int minuteOfDay) const;

  struct Kept {
    Order order;
    ImportedEntry entry;
    bool operator<(const Kept& other) const { return order < other.order; }
  };

  std::size_t room_;
  long offered_ = 0;
  std::set<Kept> kept_;
  std::set<Identity> identities_;
  int repeated_ = 0;
  int beyond_ = 0;
};

}  // namespace tembrola::exchange
