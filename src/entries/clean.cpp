/*
 * Runs Clean after a confirmation. It reads the calendar table from slot 1 on, removing each entry
 * dated before today and reinserting wrapping ones one year later through insertEntry. slot
 * advances only past entries that stay, because each removal brings the next entry into the same
 * slot. At most barSlot - 1 passes run, and afterwards the bar and the list are reset to the top.
 */
#include "entries/clean.h"

#include "entries/entry_list.h"
#include "entries/message_area.h"
#include "entries/selection_arrow.h"
#include "shell/dates.h"
#include "tables/table_engine.h"

namespace tembrola::entries {

namespace {
using shell::App;
using shell::Step;

constexpr int kFebruary = 2;
constexpr int kLeapDay = 29;

bool wrapsAnnually(char status) { return status == 'P' || status == 'M'; }

// yearByte counts years from kKeyBaseYear, so this asks whether the year after the entry's year
// can still be stored in a key.
bool canMoveOnAYear(const shell::EntryRecord& entry) {
  return shell::isStorableYear(shell::splitDateKey(entry.key()).yearByte + 1 + shell::kKeyBaseYear);
}

// Moves the work record's entry on by one year.
void moveOnAYear(App& app) {
  shell::DateKeyParts date = shell::splitDateKey(app.work.key());
  ++date.yearByte;
  // 29 February always becomes the 28th when moved, without checking whether the next year is a
  // leap year.
  if (date.month == kFebruary && date.day == kLeapDay) --date.day;
  app.work.setKey(shell::makeDateKey(date.yearByte, date.month, date.day));
  // The weekday is recomputed because the date has changed.
  app.work.setWeekday(static_cast<std::uint8_t>(
      shell::weekdayOfDate(date.day, date.month, date.yearByte + shell::kKeyBaseYear, app.today.civil())));
}
}  // namespace

Step clean(App& app) {
  // The bar slot is read before the prompt and bounds the passes: with the bar on slot 4, passes 1
  // to 3 run.
  const int limit = app.entries.barSlot();
  if (messagePrompt(app, "CLEAN (y/N)") != 'Y') return Step::kCommandLoop;
  eraseArrow(app);
  showWorkingIndicator(app);

  int slot = 1;  // entries in front of it stay: they cannot move on
  for (int pass = 1; pass < limit; ++pass) {
    app.tables.readSlot(shell::kCalendarTable, slot, app.work.whole());
    // An empty calendar stops here too: the end marker sorts after every date.
    if (!(app.work.key() < app.today.key)) break;
    const bool wraps = wrapsAnnually(app.work.status());
    if (wraps && !canMoveOnAYear(app.work)) {
      ++slot;
      continue;
    }
    // removeEntry closes the gap, so slot now holds the entry that followed.
    removeEntry(app, slot);
    if (wraps) {
      moveOnAYear(app);
      insertEntry(app);
    }
  }
  app.entries.barRow = shell::EntriesScreenState::kFirstListRow;
  app.entries.firstShownSlot = 1;
  // slot is above 1 only when a wrapping entry stayed because its next year cannot be stored, so
  // the year limit message is shown.
  if (slot > 1) showYearLimit(app);
  return Step::kRedrawScreen;
}

}  // namespace tembrola::entries
