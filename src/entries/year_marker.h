// The year marker: an entry the program makes where a year begins in the list, so the
// list (which shows no years) tells where one ends. Propagation makes one when a series
// of entries crosses into a new year; the list shows it like any entry.
#pragma once

#include "shell/entry_record.h"
#include "shell/today.h"

namespace tembrola::tables {
class TableEngine;
}

namespace tembrola::entries {

inline constexpr char kYearMarkerStatus = '*';

// Fills the record with the marker of the year: key year byte + "01/01", the weekday of
// 1 January, status "*", event text "----- 1992 -----" and 16 blanks (for 1992). Today
// supplies the weekday for a year the date service refuses (after 2099).
void makeYearMarker(shell::EntryRecord& record, int yearByte, const shell::Today& today);

// True when the calendar table holds the marker of the year (an entry of 1 January with
// status "*"); `scratch` receives what the search finds.
bool holdsYearMarker(tables::TableEngine& tables, int table, int yearByte, shell::EntryRecord& scratch);

}  // namespace tembrola::entries
