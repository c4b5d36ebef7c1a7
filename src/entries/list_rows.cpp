/*
 * Draws the list part of the entries screen. drawListRows reads each shown slot of the calendar
 * table into the shared work record and hands it to showListRow. showListRow picks the foreground
 * through entryColour and writes month-day with weekday, status and text at the layout's columns.
 * Rows past the last entry get blanks through showEmptyRow.
 */
#include "entries/list_rows.h"

#include <algorithm>
#include <string>

#include "entries/entries_layout.h"
#include "tables/table_engine.h"

namespace tembrola::entries {

namespace {
// Three blanks keep the weekday's width, so a weekday byte that names no day still leaves the row
// aligned.
constexpr std::string_view kNoWeekday = "   ";  // a weekday byte outside 0..6
constexpr int kMonthDayAndWeekdayWidth = 9;    // "MM/DD Www"

// Negative, zero or positive as a sorts before, with or after b, bytes unsigned.
int compareKeys(std::string_view a, std::string_view b) {
  // Only the common length is compared byte by byte. "AB" and "ABC" agree there, so the length
  // decides and the result is -1. Bytes are compared unsigned, so a byte of 0x80 or above sorts
  // after every ASCII byte.
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Each field gets its own locate, so columns between the fields are left as they were.
void writeRowFields(platform::Screen& screen, int row, std::string_view dateAndWeekday, char status,
                    std::string_view event) {
  screen.locate(row, layout::kMonthDayColumn, false);
  screen.write(dateAndWeekday);
  screen.locate(row, layout::kStatusColumn, false);
  screen.write(status);
  screen.locate(row, layout::kEventColumn, false);
  screen.write(event);
}
}  // namespace

int entryColour(std::string_view key, std::string_view todayKey, std::string_view highlightEndKey) {
  // The cases are checked in order: before today, equal to today, then up to the highlight end. A
  // key equal to the highlight end key still counts as coming up.
  const int toToday = compareKeys(key, todayKey);
  if (toToday < 0) return colours::kEntryPast;
  if (toToday == 0) return colours::kEntryToday;
  if (compareKeys(key, highlightEndKey) <= 0) return colours::kEntryComingUp;
  return colours::kEntryLater;
}

void showListRow(shell::App& app, int row) {
  platform::Screen& screen = app.io.screen;
  const shell::EntryRecord& entry = app.work;
  const int foreground = entryColour(entry.key(), app.today.key, app.settings.highlightEndKey);
  screen.setColour(foreground, colours::kListBackground);
  const std::uint8_t weekday = entry.weekday();
  // The weekday is unsigned, so the single upper check is enough to keep the index within the
  // seven names.
  const std::string_view name = weekday < kWeekdayNames.size() ? kWeekdayNames[weekday] : kNoWeekday;
  writeRowFields(screen, row, entry.monthDay() + ' ' + std::string(name), entry.status(), entry.eventText());
}

void showEmptyRow(shell::App& app, int row) {
  platform::Screen& screen = app.io.screen;
  screen.setColour(colours::kEmptyRow, colours::kListBackground);
  writeRowFields(screen, row, std::string(kMonthDayAndWeekdayWidth, ' '), ' ',
                 std::string(shell::entry_layout::kEventTextWidth, ' '));
}

void drawListRows(shell::App& app) {
  const shell::EntriesScreenState& state = app.entries;
  for (int row = layout::kFirstListRow; row <= layout::kLastListRow; ++row) {
    // Rows map to slots in order: with the first shown slot 5, the third list row shows slot 7.
    const int slot = state.firstShownSlot + row - layout::kFirstListRow;
    // Slots run from 1 to entryCount. Any shown slot past the last entry becomes an empty row, so
    // a short calendar leaves its trailing rows blank.
    if (slot <= state.entryCount) {
      // Reading replaces the whole work record, which showListRow then takes its fields from.
      app.tables.readSlot(shell::kCalendarTable, slot, app.work.whole());
      showListRow(app, row);
    } else {
      // showEmptyRow writes its own blanks; these calls only clear the work record's fields.
      app.work.setMonthDay(" ");
      app.work.setStatus(" ");
      app.work.setEventText(" ");
      showEmptyRow(app, row);
    }
  }
}

}  // namespace tembrola::entries
