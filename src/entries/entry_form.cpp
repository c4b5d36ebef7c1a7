/*
 * Runs the entry form on one list row. For an update it reads the entry under the bar into the
 * work record; otherwise it clears the work page to a fresh row. It then shades the weekday
 * columns and lets the field editor edit the date, status and event in place. The date and status
 * are read back from the screen and checked; a bad one rings the bell, shows a help box and
 * reopens only that field, looping until both pass or Esc is pressed. The checked values go into
 * the work record, and storeEntry picks insertion, propagation or update by entry mode.
 */
#include "entries/entry_form.h"

#include "editing/field_editor.h"
#include "editing/help_boxes.h"
#include "entries/clock_row.h"
#include "entries/date_check.h"
#include "entries/entry_edits.h"
#include "entries/entries_layout.h"
#include "entries/entry_list.h"
#include "entries/entry_series.h"
#include "entries/message_area.h"
#include "entries/propagation.h"
#include "platform/colour.h"
#include "shell/frame.h"
#include "shell/key_routines.h"
#include "tables/table_engine.h"

namespace tembrola::entries {

namespace {
using namespace platform;
using shell::App;
using shell::EntryMode;
using shell::Step;

constexpr int kDateWidth = 5;
constexpr int kDateLastColumn = layout::kMonthDayColumn + kDateWidth - 1;  // 22
constexpr int kWeekdayColumn = 24;                                         // shade characters at 24-26
constexpr int kWeekdayWidth = 3;
constexpr int kEventLastColumn = layout::kEventColumn + shell::entry_layout::kEventTextWidth - 1;  // 63
constexpr int kEventReadWidth = shell::entry_layout::kEventTextWidth + 1;  // the blank at 64 is read too
// Field numbers follow formEditor's order, with the date as field 1 and the status as field 2.
constexpr int kDateField = 1;
constexpr int kStatusField = 2;
constexpr Colours kFormColours{kBrightWhite, kBlue};

// A fresh form for add and post add: the list cleared, an empty row 8 with status "T".
void openEmptyForm(App& app) {
  Screen& screen = app.io.screen;
  screen.copyPage(layout::kTemplatePage, layout::kWorkPage);
  screen.selectPages(layout::kWorkPage, layout::kWorkPage);
  drawClock(app);
  // This is the same pair as colours::kTitle, set directly.
  screen.setColour(kBrightWhite, kRed);
  screen.locate(layout::kTitleRow, layout::kTitleColumn, false);
  screen.write(app.calendarTitle);
  // New entries are always typed on the first list row.
  app.entries.barRow = layout::kFirstListRow;
  useColours(screen, kFormColours);
  screen.locate(app.entries.barRow, layout::kBoxLeft, false);
  // This writes the left edge at 16, eleven blanks for the date cell, the junction at 28 and "T"
  // at column 29, the status cell.
  screen.write(shell::frame::kVertical + shell::repeated(' ', layout::kDateCellWidth) + shell::frame::kVertical + "T");
}

editing::FieldEditor formEditor(int row) {
  editing::FieldEditor editor;
  editor.mode = editing::EditorMode::kA;
  // Each field is a row, a first column and a last column: the date at 18-22, the status at 29 and
  // the event at 32-63.
  editor.fields = {{row, layout::kMonthDayColumn, kDateLastColumn},
                   {row, layout::kStatusColumn, layout::kStatusColumn},
                   {row, layout::kEventColumn, kEventLastColumn}};
  return editor;
}

// Stores the checked entry in the work record by entry mode and says what comes next.
Step storeEntry(App& app) {
  // Taken before anything changes, because an update replaces the entry in this slot.
  const int barSlot = app.entries.barSlot();
  switch (app.entries.entryMode) {
    case EntryMode::kAdd:
      // A daily entry is not inserted here; dailyPropagation takes over.
      if (app.work.status() == 'D') return dailyPropagation(app);
      // When the insert is refused, the monthly and weekly series are not started.
      if (!insertEntry(app)) return Step::kRedrawScreen;
      if (app.work.status() == 'M') return monthlyPropagation(app);
      if (app.work.status() == 'W') return weeklyPropagation(app);
      return Step::kRedrawScreen;
    case EntryMode::kPostAdd:
      // Post add never propagates; a full table has already been reported by insertEntry.
      insertEntry(app);
      return Step::kRedrawScreen;
    case EntryMode::kUpdate:
    case EntryMode::kUpdateInPlace: {
      EditedCalendar calendar = editedCalendar(app);
      const bool inPlace = app.entries.entryMode == EntryMode::kUpdateInPlace;
      const auto stored = updateStoredEntry(calendar, barSlot, app.work, inPlace);
      // A moved entry is shown at its new slot on the first list row.
      if (stored && !inPlace) showStoredEntry(app, *stored);  // in place: the list stays where it is
      return Step::kRedrawScreen;
    }
  }
  return Step::kRedrawScreen;
}
}  // namespace

Step entryForm(App& app) {
  Screen& screen = app.io.screen;
  // Only kUpdate reads the stored entry; other modes start from an empty row.
  if (app.entries.entryMode == EntryMode::kUpdate)
    app.tables.readSlot(shell::kCalendarTable, app.entries.barSlot(), app.work.whole());
  else
    openEmptyForm(app);

  const int row = app.entries.barRow;
  useColours(screen, kFormColours);
  // The three weekday columns, 24 to 26, are shaded while editing, because the weekday is set from
  // the checked date.
  screen.locate(row, kWeekdayColumn, false);
  screen.write(shell::repeated(shell::frame::kShade, kWeekdayWidth));

  editing::FieldEditor editor = formEditor(row);
  // All fields are edited once; later passes through the loop reopen a single field.
  editing::EditorExit exit = editor.editFields(app);
  for (;;) {
    // Esc, on the first pass or during a correction, leaves without storing anything.
    if (exit == editing::EditorExit::kEscape) return Step::kRedrawScreen;
    screen.showCursor(false);

    const YearRule rule = app.entries.entryMode == EntryMode::kPostAdd ? YearRule::kPostAdd : YearRule::kAddOrUpdate;
    // The five date characters are read from the screen at columns 18 to 22, not taken from the
    // editor.
    const std::optional<CheckedDate> date = checkDateText(screen.readText(row, layout::kMonthDayColumn, kDateWidth),
                                                          rule, app.today);
    if (!date) {
      app.io.bell();
      editing::showHelpBox(app, editing::HelpBox::kDateFormat);
      editor.currentField = kDateField;
      exit = editor.editField(app);
      continue;
    }
    // The status is read from column 29 and folded; 0, or a character not in kEntryStatuses,
    // counts as invalid.
    const auto status = static_cast<char>(shell::foldMessageKey(
        platform::Key::character(screen.readCharacter(row, layout::kStatusColumn))));
    if (status == 0 || kEntryStatuses.find(status) == std::string_view::npos) {
      app.io.bell();
      editing::showHelpBox(app, editing::HelpBox::kStatusIndicators);
      editor.currentField = kStatusField;
      exit = editor.editField(app);
      continue;
    }

    // For an update whose month and day are unchanged, the stored key and weekday are kept and the
    // mode switches to in place.
    if (app.entries.entryMode == EntryMode::kUpdate &&
        date->key.substr(shell::entry_layout::kMonthDay) == app.work.monthDay()) {
      app.entries.entryMode = EntryMode::kUpdateInPlace;  // the entry keeps its year and slot
    } else {
      app.work.setKey(date->key);
      app.work.setWeekday(static_cast<std::uint8_t>(date->weekday));
    }
    app.work.setStatus(std::string(1, status));
    // The event is read 33 columns wide, so the blank at column 64 is included.
    app.work.setEventText(screen.readText(row, layout::kEventColumn, kEventReadWidth));
    // The indicator is shown before storing, since a series may take many inserts.
    showWorkingIndicator(app);
    return storeEntry(app);
  }
}

}  // namespace tembrola::entries
