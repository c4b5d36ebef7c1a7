/*
 * Builds the calendar list by walking the directory table one record at a time in key order,
 * stopping at the calendar limit, then clearing the marks the walk left.
 */
#include "directory/calendar_list.h"

#include "directory/directory_records.h"
#include "shell/app.h"
#include "tables/table_engine.h"

namespace tembrola::directory {

std::vector<CalendarListing> listCalendarRecords(tables::TableEngine& tables, int table) {
  std::vector<CalendarListing> calendars;
  std::string record = blankRecord();
  while (calendars.size() < static_cast<std::size_t>(shell::kMaxCalendars)) {
    const int slot = tables.nextSmallest(table, record);
    // A slot of 0 ends the walk early.
    if (slot == 0) break;
    calendars.push_back({slot, record[directory_layout::kCalendarDigit],
                         record.substr(directory_layout::kTitle, directory_layout::kTitleWidth)});
  }
  tables.clearMarks(table);
  return calendars;
}

}  // namespace tembrola::directory
