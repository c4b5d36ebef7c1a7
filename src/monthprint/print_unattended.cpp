#include "monthprint/print_unattended.h"

#include <chrono>
#include <string>

#include "monthprint/page_destination.h"
#include "monthprint/pdf_module.h"
#include "monthprint/printer_pages.h"
#include "platform/device_error.h"
#include "platform/printer.h"

namespace tembrola::monthprint {

namespace {

// How long one look at a printer command lasts; the looks go on until it ends.
constexpr std::chrono::hours kCommandLook{1};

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
    const std::unique_ptr<PageSink> pages = pdfPages(destination, paper);
    return printUnattended(tables, job, *pages);
  }
  platform::DestinationPrinter port(destination);
  platform::PrinterOutput output(port);
  std::vector<PrintedDay> overflowed;
  {
    PrinterRun run(output);
    PrinterPages pages(output);
    overflowed = printUnattended(tables, job, pages);
  }
  // Nobody watches this run: it is over only when the command has taken every page.
  while (!port.awaitCommand(kCommandLook)) {
  }
  if (const int status = port.lastCommandStatus(); status != 0)
    throw platform::DeviceError(platform::error_number::kDeviceFault,
                                "the printer command \"" + destination.substr(1) + "\" ended with status " +
                                    std::to_string(status));
  return overflowed;
}

}  // namespace tembrola::monthprint
