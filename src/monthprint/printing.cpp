#include "monthprint/printing.h"

#include <memory>
#include <string>
#include <vector>

#include "editing/save_area.h"
#include "monthprint/page_destination.h"
#include "monthprint/printer_wait.h"
#include "platform/colour.h"
#include "shell/error_recovery.h"

namespace tembrola::monthprint {

namespace {
using namespace platform;
using shell::App;

constexpr int kBannerPage = 1;
constexpr int kPrintingRow = 24;
constexpr int kPrintingColumn = 1;
constexpr std::string_view kPrinting = "PRINTING";

// Ends the print run and gives the whole screen back, however the run ends.
class RunEnd {
 public:
  explicit RunEnd(App& app) : app_(app) {}
  ~RunEnd() {
    try {
      app_.io.printer.endRun();
      waitForPrinterCommand(app_);
    } catch (...) {
      // Closing the destination cannot be retried from here; the next run opens it again.
      // An end signal met in the wait is met again at the next key wait.
    }
    app_.io.screen.setWholeScreen();
  }
  RunEnd(const RunEnd&) = delete;
  RunEnd& operator=(const RunEnd&) = delete;

 private:
  App& app_;
};

// The screens' side of a run: the printing screen, the overflow dialog, Esc and the error
// handler.
class ScreenControl : public PrintControl {
 public:
  explicit ScreenControl(App& app) : app_(app) {}

  void monthStarts() override { showPrintingScreen(app_); }
  OverflowChoice overflowed(const CellGrid& grid, int firstLine, const std::vector<ListedEntry>& listed,
                            const PrintedDay&) override {
    const OverflowChoice choice = runOverflowDialog(app_, grid, firstLine, listed);
    if (choice == OverflowChoice::kContinue) showPrintingScreen(app_);
    return choice;
  }
  // Reads the keyboard once; any key but Esc is dropped.
  bool stopRequested() override {
    const auto key = app_.io.pollKey();
    return key && key->is(kEscape);
  }
  void deviceStatement(const std::function<void()>& statement) override { shell::guarded(app_, statement); }

 private:
  App& app_;
};
}  // namespace

void showPrintingScreen(App& app) {
  Screen& screen = app.io.screen;
  screen.clear();
  screen.copyPage(kBannerPage, editing::kWorkPage);
  screen.setColour(kBlinkingYellow, kBlack);
  screen.locate(kPrintingRow, kPrintingColumn, false);
  screen.write(kPrinting);
}

void printMonths(App& app, const PrintRequest& request) {
  RunEnd runEnd(app);
  ScreenControl control(app);
  const std::unique_ptr<PageSink> sink = pageSinkFor(app.io.printer);
  const PageSource source{app.settings.printerCodes, app.calendarTitle, [&app] { return app.io.clock.dateText(); }};
  runPrint(app.tables, request, source, *sink, control);
}

}  // namespace tembrola::monthprint
