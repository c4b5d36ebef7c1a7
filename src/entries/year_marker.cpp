/*
 * Builds and looks up year markers. makeYearMarker fills a record with a year's 1 January key,
 * that day's weekday, status '*' and a dashed year text. holdsYearMarker searches the calendar for
 * that key until it meets an entry with status '*'.
 */
#include "entries/year_marker.h"

#include <string>

#include "shell/dates.h"
#include "tables/table_engine.h"

namespace tembrola::entries {

namespace {
constexpr int kJanuary = 1;
constexpr int kFirstDay = 1;
}  // namespace

void makeYearMarker(shell::EntryRecord& record, int yearByte, const shell::Today& today) {
  // The key holds the year as an offset from kKeyBaseYear; the event text shows the full year.
  const int year = yearByte + shell::kKeyBaseYear;
  const shell::CivilDate todayDate{today.year, today.month, today.day};
  record.setKey(shell::makeDateKey(yearByte, kJanuary, kFirstDay));
  record.setWeekday(static_cast<std::uint8_t>(shell::weekdayOfDate(kFirstDay, kJanuary, year, todayDate)));
  record.setStatus(std::string(1, kYearMarkerStatus));
  record.setEventText("----- " + std::to_string(year) + " -----");  // the field pads with blanks
}

bool holdsYearMarker(tables::TableEngine& tables, int table, int yearByte, shell::EntryRecord& scratch) {
  scratch.setKey(shell::makeDateKey(yearByte, kJanuary, kFirstDay));
  // Several entries can share the 1 January key. Each search resumes after the slot last found,
  // and findKey returning 0 means none is left.
  for (int from = 1;;) {
    const int found = tables.findKey(table, from, scratch.whole());
    if (found == 0) return false;
    if (scratch.status() == kYearMarkerStatus) return true;
    from = found + 1;
  }
}

}  // namespace tembrola::entries
