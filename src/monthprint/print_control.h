// What a print run asks of whoever started it. On the screens: the printing screen at the
// start of each month, the overflow dialog, a look at the keyboard for Esc between the
// steps, and device statements under the error handler. Without screens: every overflowing
// day goes on marked "<OVERFLOW>", nothing stops a run, and device errors are raised.
#pragma once

#include <functional>
#include <vector>

#include "monthprint/cell_grid.h"
#include "monthprint/overflow_dialog.h"

namespace tembrola::monthprint {

// A day of a printed month.
struct PrintedDay {
  int year;
  int month;
  int day;
  bool operator==(const PrintedDay&) const = default;
};

class PrintControl {
 public:
  virtual ~PrintControl() = default;
  // A month's composition begins.
  virtual void monthStarts() {}
  // The day's entries do not fit its cell, whose day line is grid line `firstLine`;
  // `listed` are the entries left out. Halt stops the run.
  virtual OverflowChoice overflowed(const CellGrid& grid, int firstLine, const std::vector<ListedEntry>& listed,
                                    const PrintedDay& day) = 0;
  // A keyboard check between two steps: true when the run is to stop here.
  virtual bool stopRequested() = 0;
  // Runs a printer statement (open, write, close of a destination).
  virtual void deviceStatement(const std::function<void()>& statement) = 0;
};

}  // namespace tembrola::monthprint
