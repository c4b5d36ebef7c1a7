// The calendars of the loaded directory in the order the directory screen lists them (key
// order, which is calendar-digit order): display number i is element i - 1. The screen and
// the commands without screens both number calendars this way.
#pragma once

#include <string>
#include <vector>

namespace tembrola::tables {
class TableEngine;
}

namespace tembrola::directory {

struct CalendarListing {
  int slot;           // directory slot of the calendar record
  char digit;         // names the calendar's table file
  std::string title;  // 29 characters, blank-padded, code page 437
};

// Walks the directory table in key order (at most nine calendars) and clears the marks the
// walk leaves. REQUIRES: the directory is loaded as table number `table`.
std::vector<CalendarListing> listCalendarRecords(tables::TableEngine& tables, int table);

}  // namespace tembrola::directory
