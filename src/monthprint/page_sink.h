// Where composed month pages go: the printer's byte stream or the pages of a PDF document.
// Both only render the page model (the cell grid and the heading); what stands in each cell
// is decided before a page reaches them.
//
// A run hands each finished month to send(), which makes the keyboard checks between the
// lines of the page, and calls finish() once when no more months follow, whether the run
// came to its end or stopped. A sink destroyed without finish() (the run was abandoned by
// an exception) leaves nothing half made behind where it can.
#pragma once

#include "monthprint/cell_grid.h"
#include "monthprint/print_control.h"
#include "monthprint/print_page.h"

namespace tembrola::monthprint {

enum class MonthResult { kGoOn, kStop };

class PageSink {
 public:
  virtual ~PageSink() = default;
  // kStop when a keyboard check between the lines asked to stop.
  virtual MonthResult send(const CellGrid& grid, const PageHeading& heading, PrintControl& control) = 0;
  virtual void finish(PrintControl& control) = 0;
};

}  // namespace tembrola::monthprint
