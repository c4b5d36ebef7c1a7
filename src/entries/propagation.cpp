#include "entries/propagation.h"

#include "editing/field_editor.h"
#include "entries/entry_list.h"
#include "entries/entry_series.h"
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

// The day count field right of its prompt on the bar row.
constexpr int kDayCountColumn = 12;
constexpr int kDayCountLastColumn = 13;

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

// Stores the entries of the series after the work record's, which is stored: a new year's
// marker first where the series enters one; stops at the first entry that is not stored,
// or, saying so, at the last date before a year no date key can hold.
Step storeRestOfSeries(App& app, const DailyCount& daily) {
  const SeriesDates series = seriesDates(shell::splitDateKey(app.work.key()), app.work.status(), daily, app.today);
  for (std::size_t i = 1; i < series.dates.size(); ++i) {
    if (series.dates[i].yearByte != series.dates[i - 1].yearByte) ensureYearMarker(app, series.dates[i].yearByte);
    setEntryDate(app.work, series.dates[i], app.today);
    if (!insertEntry(app)) return Step::kRedrawScreen;
  }
  if (series.stoppedAtYearLimit) showYearLimit(app);
  return Step::kRedrawScreen;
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

  if (!insertEntry(app)) return Step::kRedrawScreen;
  return storeRestOfSeries(app, DailyCount{*dayCount, weekends});
}

Step weeklyPropagation(App& app) { return storeRestOfSeries(app, DailyCount{}); }

Step monthlyPropagation(App& app) { return storeRestOfSeries(app, DailyCount{}); }

}  // namespace tembrola::entries
