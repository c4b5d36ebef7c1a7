/*
 * Collects each page's lines in the printer output and writes them through the control's
 * deviceStatement. The write happens once at the end of the page, or early when a keyboard check
 * after a grid line asks to stop.
 */
#include "monthprint/printer_pages.h"

namespace tembrola::monthprint {

MonthResult PrinterPages::send(const CellGrid& grid, const PageHeading& heading, PrintControl& control) {
  const auto sendCollected = [&] { control.deviceStatement([&] { printer_.sendCollected(); }); };
  for (int n = 1; n <= page_layout::kLines; ++n) {
    printer_.collectLine(pageLine(grid, heading, n));
    // Only grid lines are followed by a check. The line just collected goes out with the partial
    // page before the stop.
    if (isGridLine(n) && control.stopRequested()) {
      sendCollected();
      return MonthResult::kStop;
    }
  }
  sendCollected();
  return MonthResult::kGoOn;
}

}  // namespace tembrola::monthprint
