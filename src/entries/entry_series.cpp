/*
 * Expands a repeating entry into its dates and stores them. seriesDates starts from the first date
 * and, depending on the status, adds daily, weekly or monthly dates, stopping early at the last
 * year a key can hold. storeSeries writes each date into a copy of the entry and inserts it in
 * date order. At each change of year it first adds a year marker if the table has none for that
 * year, and it stops at the first refused insert. Dates travel as key parts, with the year byte
 * counted from kKeyBaseYear.
 */
#include "entries/entry_series.h"

#include "entries/entry_list.h"
#include "entries/year_marker.h"
#include "tables/table_engine.h"

namespace tembrola::entries {

namespace {
constexpr int kWeeklyRepeats = 12;
constexpr int kMonthlyRepeats = 11;
constexpr int kDaysPerWeek = 7;
constexpr int kSunday = 0;
constexpr int kSaturday = 6;

int monthLengthOf(const shell::DateKeyParts& date) {
  // The year byte plus kKeyBaseYear gives the calendar year for the month length.
  return shell::monthLength(date.yearByte + shell::kKeyBaseYear, date.month);
}

// Moves the date on to the next month; false, with the date unchanged, when that month
// lies in a year no key can hold.
bool nextMonth(shell::DateKeyParts& date) {
  // Months 1 to 11 simply step on; December rolls over to January of the next year only if that
  // year can be stored.
  if (date.month < shell::kMonthsPerYear) {
    ++date.month;
    return true;
  }
  // Checked before anything changes, so a refused date stays as it was.
  if (!shell::isStorableYear(date.yearByte + 1 + shell::kKeyBaseYear)) return false;
  date.month = 1;
  ++date.yearByte;
  return true;
}

int weekdayOf(const shell::DateKeyParts& date, const shell::Today& today) {
  return shell::weekdayOfDate(date.day, date.month, date.yearByte + shell::kKeyBaseYear, today.civil());
}

void daily(SeriesDates& series, const DailyCount& count, const shell::Today& today) {
  shell::DateKeyParts date = series.dates.front();
  // `made` starts at 1 because the first date is already in the list, so `days` dates in all; for
  // example, 5 adds four, and a count of 1 or less adds none.
  for (long made = 1; made < count.days;) {
    // A day past the month's end becomes day 1 of the next month; for example, 01/31 becomes
    // 02/01.
    if (++date.day > monthLengthOf(date)) {
      if (!nextMonth(date)) {
        series.stoppedAtYearLimit = true;
        return;
      }
      date.day = 1;
    }
    const int weekday = weekdayOf(date, today);
    // Skipped days do not raise `made`, so five days from a Friday without weekends give Fri, Mon,
    // Tue, Wed, Thu.
    if (!count.weekends && (weekday == kSunday || weekday == kSaturday)) continue;  // not counted
    series.dates.push_back(date);
    ++made;
  }
}

void weekly(SeriesDates& series) {
  shell::DateKeyParts date = series.dates.front();
  // Twelve repeats, so thirteen dates in all.
  for (int i = 0; i < kWeeklyRepeats; ++i) {
    date.day += kDaysPerWeek;
    // The current month's length is taken before the month changes; for example, 01/28 + 7 = day
    // 35, which is more than 31, so the date becomes 02/04.
    if (const int length = monthLengthOf(date); date.day > length) {
      if (!nextMonth(date)) {
        series.stoppedAtYearLimit = true;
        return;
      }
      date.day -= length;
    }
    series.dates.push_back(date);
  }
}

void monthly(SeriesDates& series) {
  shell::DateKeyParts date = series.dates.front();
  // Eleven repeats, so twelve dates in all, one per month, on the same day where it fits.
  for (int i = 0; i < kMonthlyRepeats; ++i) {
    if (!nextMonth(date)) {
      series.stoppedAtYearLimit = true;
      return;
    }
    // The month table's length: February has 28 days here, also in leap years; a day cut
    // once stays cut.
    const int length = shell::kMonthTable[static_cast<std::size_t>(date.month - 1)].days;
    if (date.day > length) date.day = length;
    series.dates.push_back(date);
  }
}
}  // namespace

SeriesDates seriesDates(const shell::DateKeyParts& first, char status, const DailyCount& dailyCount,
                        const shell::Today& today) {
  SeriesDates series;
  series.dates.push_back(first);
  // At most one branch runs; any other status keeps only the first date.
  if (status == 'D') daily(series, dailyCount, today);
  if (status == 'W') weekly(series);
  if (status == 'M') monthly(series);
  return series;
}

void setEntryDate(shell::EntryRecord& entry, const shell::DateKeyParts& date, const shell::Today& today) {
  entry.setKey(shell::makeDateKey(date.yearByte, date.month, date.day));
  entry.setWeekday(static_cast<std::uint8_t>(weekdayOf(date, today)));
}

StoredSeries storeSeries(tables::TableEngine& tables, int table, int entryCount, const shell::EntryRecord& entry,
                         const DailyCount& daily, const shell::Today& today) {
  StoredSeries stored;
  stored.entryCount = entryCount;
  // The series comes from the entry's own key and status.
  const SeriesDates series = seriesDates(shell::splitDateKey(entry.key()), entry.status(), daily, today);
  shell::EntryRecord scratch;
  // The first pass stores the entry unchanged; later passes change only its date and weekday, so
  // the status and text carry over.
  shell::EntryRecord next = entry;
  for (std::size_t i = 0; i < series.dates.size(); ++i) {
    const shell::DateKeyParts& date = series.dates[i];
    // A marker is considered only where the year differs from the previous date's, so the first
    // date never gets one here.
    if (i > 0 && date.yearByte != series.dates[i - 1].yearByte &&
        !holdsYearMarker(tables, table, date.yearByte, scratch)) {
      shell::EntryRecord marker;
      makeYearMarker(marker, date.yearByte, today);
      // A full calendar refuses the entry that follows too.
      if (const auto made = storeInDateOrder(tables, table, stored.entryCount, marker.whole(), scratch)) {
        stored.entryCount = made->entryCount;
        ++stored.markersMade;
      }
    }
    if (i > 0) setEntryDate(next, date, today);
    const auto placed = storeInDateOrder(tables, table, stored.entryCount, next.whole(), scratch);
    // Returns before stoppedAtYearLimit is copied; `added` holds the entries stored so far.
    if (!placed) {
      stored.full = true;
      return stored;
    }
    stored.entryCount = placed->entryCount;
    // A copy of each stored entry is kept, in series order.
    stored.added.push_back(next);
  }
  stored.stoppedAtYearLimit = series.stoppedAtYearLimit;
  return stored;
}

// kLastKeyYear followed by " LIMIT".
std::string yearLimitMessage() { return std::to_string(shell::kLastKeyYear) + " LIMIT"; }

}  // namespace tembrola::entries
