#include "entries/propagation.h"

#include "editing/field_editor.h"
#include "entries/entry_list.h"
#include "entries/message_area.h"
#include "entries/year_marker.h"
#include "platform/colour.h"
#include "shell/dates.h"
#include "shell/numeric_value.h"
#include "tables/table_engine.h"

namespace tembrola::entries {

namespace {
using shell::App;
using shell::Step;

constexpr int kWeeklyRepeats = 12;
constexpr int kMonthlyRepeats = 11;
constexpr int kDaysPerWeek = 7;
constexpr int kSunday = 0;
constexpr int kSaturday = 6;

// The day count field right of its prompt on the bar row.
constexpr int kDayCountColumn = 12;
constexpr int kDayCountLastColumn = 13;

// Moves the date on to the next month, making the new year's marker when it begins one.
// False, with the date unchanged, when the next month lies in a year no key can hold.
bool nextMonth(App& app, shell::DateKeyParts& date) {
  if (date.month < shell::kMonthsPerYear) {
    ++date.month;
    return true;
  }
  if (!shell::isStorableYear(date.yearByte + 1 + shell::kKeyBaseYear)) return false;
  date.month = 1;
  ++date.yearByte;
  ensureYearMarker(app, date.yearByte);
  return true;
}

// Ends a series at the last date a calendar can hold, and says so.
Step stopAtYearLimit(App& app) {
  showYearLimit(app);
  return Step::kRedrawScreen;
}

// Puts the date and its weekday into the work record; returns the weekday.
int setWorkDate(App& app, const shell::DateKeyParts& date) {
  app.work.setKey(shell::makeDateKey(date.yearByte, date.month, date.day));
  const int weekday =
      shell::weekdayOfDate(date.day, date.month, date.yearByte + shell::kKeyBaseYear, app.today.civil());
  app.work.setWeekday(static_cast<std::uint8_t>(weekday));
  return weekday;
}

int monthLengthOf(const shell::DateKeyParts& date) {
  return shell::monthLength(date.yearByte + shell::kKeyBaseYear, date.month);
}

// Asks for the day count; nothing when the user left the field with Esc.
std::optional<long> askDayCount(App& app) {
  platform::Screen& screen = app.io.screen;
  const int row = app.entries.barRow;
  screen.locate(row, 1, false);
  screen.setColour(platform::kYellow, platform::kBlack);
  screen.write("Day Count:  ");
  editing::FieldEditor editor;
  editor.mode = editing::EditorMode::kC;
  editor.fields = {{row, kDayCountColumn, kDayCountLastColumn}};
  if (editor.editFields(app) == editing::EditorExit::kEscape) return std::nullopt;
  return shell::integerValue(editor.fieldText(app, 1));
}
}  // namespace

void ensureYearMarker(App& app, int yearByte) {
  if (holdsYearMarker(app.tables, shell::kCalendarTable, yearByte, app.marker)) return;
  app.marker = app.work;
  makeYearMarker(app.work, yearByte, app.today);
  insertEntry(app);  // a full calendar says so; the entry that follows says it again
  app.work = app.marker;
}

Step dailyPropagation(App& app) {
  const std::optional<long> dayCount = askDayCount(app);
  if (!dayCount) return Step::kRedrawScreen;
  const bool weekends = messagePrompt(app, "Weekend (y/N)") == 'Y';
  app.entries.barRow = shell::EntriesScreenState::kFirstListRow;
  showWorkingIndicator(app);

  if (!insertEntry(app) || *dayCount < 2) return Step::kRedrawScreen;
  for (long made = 1; made < *dayCount;) {
    shell::DateKeyParts date = shell::splitDateKey(app.work.key());
    if (++date.day > monthLengthOf(date)) {
      if (!nextMonth(app, date)) return stopAtYearLimit(app);
      date.day = 1;
    }
    const int weekday = setWorkDate(app, date);
    if (!weekends && (weekday == kSunday || weekday == kSaturday)) continue;  // not counted
    if (!insertEntry(app)) break;
    ++made;
  }
  return Step::kRedrawScreen;
}

Step weeklyPropagation(App& app) {
  for (int i = 0; i < kWeeklyRepeats; ++i) {
    shell::DateKeyParts date = shell::splitDateKey(app.work.key());
    date.day += kDaysPerWeek;
    if (const int length = monthLengthOf(date); date.day > length) {
      if (!nextMonth(app, date)) return stopAtYearLimit(app);
      date.day -= length;
    }
    setWorkDate(app, date);
    if (!insertEntry(app)) break;
  }
  return Step::kRedrawScreen;
}

Step monthlyPropagation(App& app) {
  for (int i = 0; i < kMonthlyRepeats; ++i) {
    shell::DateKeyParts date = shell::splitDateKey(app.work.key());
    if (!nextMonth(app, date)) return stopAtYearLimit(app);
    // The month table's length: February has 28 days here, also in leap years.
    const int length = shell::kMonthTable[static_cast<std::size_t>(date.month - 1)].days;
    if (date.day > length) date.day = length;
    setWorkDate(app, date);
    if (!insertEntry(app)) break;
  }
  return Step::kRedrawScreen;
}

}  // namespace tembrola::entries
