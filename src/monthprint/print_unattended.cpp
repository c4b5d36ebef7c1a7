#include "monthprint/print_unattended.h"

#include "monthprint/page_destination.h"
#include "monthprint/pdf_pages.h"
#include "monthprint/printer_pages.h"
#include "platform/printer.h"

namespace tembrola::monthprint {

namespace {

// Goes on after every overflow, never stops, lets device errors through.
class UnattendedControl : public PrintControl {
 public:
  OverflowChoice overflowed(const CellGrid&, int, const std::vector<ListedEntry>&, const PrintedDay& day) override {
    overflowed_.push_back(day);
    return OverflowChoice::kContinue;
  }
  bool stopRequested() override { return false; }
  void deviceStatement(const std::function<void()>& statement) override { statement(); }

  std::vector<PrintedDay> overflowedDays() && { return std::move(overflowed_); }

 private:
  std::vector<PrintedDay> overflowed_;
};

// Ends the printer's run however the printing ends.
class PrinterRun {
 public:
  explicit PrinterRun(platform::PrinterOutput& output) : output_(output) {}
  ~PrinterRun() {
    try {
      output_.endRun();
    } catch (...) {
      // Nothing to retry here; the failure of the run itself has been raised already.
    }
  }
  PrinterRun(const PrinterRun&) = delete;
  PrinterRun& operator=(const PrinterRun&) = delete;

 private:
  platform::PrinterOutput& output_;
};

}  // namespace

std::vector<PrintedDay> printUnattended(tables::TableEngine& tables, const UnattendedPrint& job, PageSink& sink) {
  UnattendedControl control;
  const PageSource source{job.printerCodes, job.calendarTitle, [&job] { return job.printDate; }};
  runPrint(tables, job.request, source, sink, control);
  return std::move(control).overflowedDays();
}

std::vector<PrintedDay> printUnattendedTo(tables::TableEngine& tables, const UnattendedPrint& job,
                                          const std::string& destination, const Paper& paper) {
  if (isPdfDestination(destination)) {
    PdfPages pages(destination, paper);
    return printUnattended(tables, job, pages);
  }
  platform::DestinationPrinter port(destination);
  platform::PrinterOutput output(port);
  PrinterRun run(output);
  PrinterPages pages(output);
  return printUnattended(tables, job, pages);
}

}  // namespace tembrola::monthprint
