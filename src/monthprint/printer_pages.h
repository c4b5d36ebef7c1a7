// Month pages as the printer's byte stream: the 66 lines of each page (see print_page.h)
// collected and written in one write, so that a reader behind a pipe wakes once a page.
// The keyboard checks after each grid line stay where they were: Esc there sends the lines
// collected so far, leaving the page unfinished on the printer as before.
#pragma once

#include "monthprint/page_sink.h"
#include "platform/printer.h"

namespace tembrola::monthprint {

class PrinterPages : public PageSink {
 public:
  explicit PrinterPages(platform::PrinterOutput& printer) : printer_(printer) {}

  MonthResult send(const CellGrid& grid, const PageHeading& heading, PrintControl& control) override;
  // Nothing is held back between pages; the print run itself is ended by its owner.
  void finish(PrintControl&) override {}

 private:
  platform::PrinterOutput& printer_;
};

}  // namespace tembrola::monthprint
