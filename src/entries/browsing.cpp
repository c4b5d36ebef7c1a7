/*
 * Moves the selection bar and the scroll offset held in app.entries. Down and Up first try to move
 * the bar within the visible rows and draw the arrow themselves. When the bar would pass the list
 * edge, they scroll one slot and leave the redraw to the caller. At the end of the data they undo
 * the move and show the end or top indicator instead. The jump keys only set the state, erase the
 * old arrow and return kRedrawList.
 */
#include "entries/browsing.h"

#include "entries/selection_arrow.h"

namespace tembrola::entries {

namespace {
using State = shell::EntriesScreenState;
// arrowDirection records the side the bar came from: Down stores -1 and Up +1.
constexpr int kArrowFromAbove = -1;  // after moving down
constexpr int kArrowFromBelow = +1;  // after moving up
}  // namespace

std::optional<shell::Step> barDown(shell::App& app) {
  State& state = app.entries;
  ++state.barRow;
  state.arrowDirection = kArrowFromAbove;
  if (state.barRow <= State::kLastListRow) {
    // The bar can land on a visible row past the last entry; it then steps back and "End" is shown
    // on the row it returned to.
    if (state.barSlot() <= state.entryCount) {
      drawArrow(app);
    } else {
      --state.barRow;
      showEndIndicator(app, state.barRow);
    }
    return std::nullopt;
  }
  // The bar would leave the list below, so it stays on the last row and the list scrolls one slot,
  // unless that would pass lastTopSlot.
  state.barRow = State::kLastListRow;
  ++state.firstShownSlot;
  if (state.firstShownSlot <= state.lastTopSlot) return shell::Step::kRedrawList;
  state.firstShownSlot = state.lastTopSlot;
  showEndIndicator(app, State::kLastListRow);
  return std::nullopt;
}

std::optional<shell::Step> barUp(shell::App& app) {
  State& state = app.entries;
  --state.barRow;
  state.arrowDirection = kArrowFromBelow;
  if (state.barRow >= State::kFirstListRow) {
    drawArrow(app);
    return std::nullopt;
  }
  // The bar would leave the list above, so the list scrolls one slot back; at slot 1 it cannot
  // move and "Top" is shown.
  state.barRow = State::kFirstListRow;
  --state.firstShownSlot;
  if (state.firstShownSlot >= 1) return shell::Step::kRedrawList;
  state.firstShownSlot = 1;
  showTopIndicator(app, State::kFirstListRow);
  return std::nullopt;
}

shell::Step listHome(shell::App& app) {
  State& state = app.entries;
  state.firstShownSlot = 1;
  eraseArrow(app);
  state.barRow = State::kFirstListRow;
  return shell::Step::kRedrawList;
}

shell::Step listEnd(shell::App& app) {
  State& state = app.entries;
  // This puts the last entry on the last list row. With 40 entries and 15 rows, slot 26 is shown
  // first. With fewer entries than rows the value falls below 1, so the list starts at slot 1 and
  // the bar goes to the last entry's row: with 5 entries, kFirstListRow + 4.
  state.firstShownSlot = state.entryCount - (State::kListRows - 1);
  eraseArrow(app);
  state.barRow = State::kLastListRow;
  if (state.firstShownSlot < 1) {
    state.firstShownSlot = 1;
    state.barRow = state.entryCount == 0 ? State::kFirstListRow : State::kFirstListRow - 1 + state.entryCount;
  }
  return shell::Step::kRedrawList;
}

shell::Step pageUp(shell::App& app) {
  State& state = app.entries;
  state.firstShownSlot -= State::kListRows;
  eraseArrow(app);
  state.barRow = State::kFirstListRow;
  if (state.firstShownSlot < 1) return listHome(app);
  return shell::Step::kRedrawList;
}

shell::Step pageDown(shell::App& app) {
  State& state = app.entries;
  state.firstShownSlot += State::kListRows;
  eraseArrow(app);
  state.barRow = State::kFirstListRow;
  // With 30 entries and slot 16 shown first, PgDn gives 31, which is not below 30, so End takes
  // over instead of showing a list that starts past the last entry.
  if (state.firstShownSlot < state.entryCount) return shell::Step::kRedrawList;
  return listEnd(app);
}

}  // namespace tembrola::entries
