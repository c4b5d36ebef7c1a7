/*
 * Keeps the earliest entries, at most room_ of them, in a set sorted by date, minute and order
 * offered. A second set holds each kept entry's date and trimmed text, so repeats are caught
 * first. A new entry goes in and may push out the latest one.
 */
#include "exchange/kept_entries.h"

namespace tembrola::exchange {

KeptEntries::Identity KeptEntries::identityOf(const ImportedEntry& entry) {
  const std::size_t end = entry.text.find_last_not_of(' ');
  return {entry.year, entry.month, entry.day, entry.text.substr(0, end == std::string::npos ? 0 : end + 1)};
}

bool KeptEntries::wouldTake(int year, int month, int day, int minuteOfDay) const {
  if (kept_.size() < room_) return true;
  if (kept_.empty()) return false;
  // Once full, only an entry strictly earlier than the latest kept one gets in. An entry with the
  // same date and minute would sort after it, since it was offered later.
  const Order& latest = std::prev(kept_.end())->order;
  return std::tie(year, month, day, minuteOfDay) <
         std::tie(std::get<0>(latest), std::get<1>(latest), std::get<2>(latest), std::get<3>(latest));
}

bool KeptEntries::offer(ImportedEntry entry) {
  Identity identity = identityOf(entry);
  if (identities_.count(identity) != 0) {
    ++repeated_;
    return true;
  }
  if (!wouldTake(entry.year, entry.month, entry.day, entry.minuteOfDay)) {
    ++beyond_;
    return false;
  }
  // offered_ makes every Order unique, so entries at the same time never collide in the set.
  const Order order{entry.year, entry.month, entry.day, entry.minuteOfDay, offered_++};
  kept_.insert({order, std::move(entry)});
  identities_.insert(std::move(identity));
  if (kept_.size() > room_) {
    const auto latest = std::prev(kept_.end());
    identities_.erase(identityOf(latest->entry));
    kept_.erase(latest);
    ++beyond_;
  }
  return true;
}

std::vector<ImportedEntry> KeptEntries::entries() const {
  std::vector<ImportedEntry> out;
  out.reserve(kept_.size());
  for (const Kept& kept : kept_) out.push_back(kept.entry);
  return out;
}

}  // namespace tembrola::exchange
