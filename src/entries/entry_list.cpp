#include "entries/entry_list.h"

#include <string>

#include "entries/message_area.h"
#include "entries/selection_arrow.h"
#include "shell/dates.h"
#include "tables/table_engine.h"

namespace tembrola::entries {

namespace {
constexpr int kTable = shell::kCalendarTable;
constexpr std::size_t kKeyUpToDay = 4;  // year byte, "MM", "/"

// The slot that holds the first entry dated after the work record's day, or 0 when there
// is none. The bound key is the entry's key with the day replaced by day + 1: no real date
// lies between the two, so it stands for the end of the entry's day (12/31 gives 12/32).
// Leaves the entries before the bound marked, and the one returned.
int firstSlotAfterDay(shell::App& app) {
  const std::string key = app.work.key();
  const int day = shell::splitDateKey(key).day;
  app.move.setKey(key.substr(0, kKeyUpToDay) + shell::twoDigits(day + 1));
  app.tables.markBelowKey(kTable, app.move.whole());
  return app.tables.nextSmallest(kTable, app.move.whole());
}

// Moves the entries in slots last down to first each one slot up, the top one first.
void shiftUp(shell::App& app, int first, int last) {
  for (int slot = last; slot >= first; --slot) {
    app.tables.readSlot(kTable, slot, app.move.whole());
    app.tables.writeSlot(kTable, slot + 1, app.move.whole());
  }
}
}  // namespace

bool insertEntry(shell::App& app) {
  shell::EntriesScreenState& state = app.entries;
  const int count = state.entryCount;
  int target = 1;
  if (count > 0) {
    if (app.tables.findFreeSlot(kTable, app.move.whole()) == 0) {
      messagePrompt(app, "File FULL");
      return false;
    }
    const int firstLater = firstSlotAfterDay(app);
    if (firstLater != 0) {
      shiftUp(app, firstLater, count);
      target = firstLater;
    } else {
      target = count + 1;
    }
  }
  app.tables.writeSlot(kTable, target, app.work.whole());
  state.setEntryCount(app.tables.clearMarks(kTable));

  eraseArrow(app);
  state.barRow = shell::EntriesScreenState::kFirstListRow;
  state.firstShownSlot = target;
  return true;
}

bool removeEntry(shell::App& app, int slot) {
  shell::EntriesScreenState& state = app.entries;
  const int count = state.entryCount;
  if (slot < 1 || slot > count) return false;
  // The last step copies the end marker from slot count + 1 down into slot count.
  for (int to = slot; to <= count; ++to) {
    app.tables.readSlot(kTable, to + 1, app.move.whole());
    app.tables.writeSlot(kTable, to, app.move.whole());
  }
  state.setEntryCount(count - 1);
  return true;
}

}  // namespace tembrola::entries
