#include "entries/year_marker.h"

#include <string>

#include "shell/dates.h"

namespace tembrola::entries {

namespace {
constexpr char kMarkerStatus[] = "*";
constexpr int kJanuary = 1;
constexpr int kFirstDay = 1;
}  // namespace

void makeYearMarker(shell::EntryRecord& record, int yearByte, const shell::Today& today) {
  const int year = yearByte + shell::kKeyBaseYear;
  const shell::CivilDate todayDate{today.year, today.month, today.day};
  record.setKey(shell::makeDateKey(yearByte, kJanuary, kFirstDay));
  record.setWeekday(static_cast<std::uint8_t>(shell::weekdayOfDate(kFirstDay, kJanuary, year, todayDate)));
  record.setStatus(kMarkerStatus);
  record.setEventText("----- " + std::to_string(year) + " -----");  // the field pads with blanks
}

}  // namespace tembrola::entries
