#include "shell/main_flow.h"

#include <stdexcept>
#include <string>

#include "platform/console.h"
#include "shell/error_recovery.h"
#include "tables/table_engine.h"

namespace tembrola::shell {

namespace {
constexpr int kSignalExitBase = 128;  // a program ended by signal N exits 128 + N

Step afterHalt(const App& app) {
  if (app.calendarOpen) return Step::kCommandLoop;
  return app.tables.isOpen(kDirectoryTable) ? Step::kListCalendars : Step::kShowDirectory;
}

// Ends a printer command still at work, as Esc at its wait does, however the way out goes.
class PrinterCommandStop {
 public:
  explicit PrinterCommandStop(platform::PrinterPort& port) : port_(port) {}
  ~PrinterCommandStop() { port_.stopCommand(); }
  PrinterCommandStop(const PrinterCommandStop&) = delete;
  PrinterCommandStop& operator=(const PrinterCommandStop&) = delete;

 private:
  platform::PrinterPort& port_;
};

// The terminal went away or the program was told to stop: keep what is on the screen, as
// "Y" in the leave box (or the directory's exit) would, then end as the exit path does; a
// printer command still running is ended after the save. Nothing here waits for a key:
// there may be no one left to press one.
int endOnSignal(App& app, int signal) {
  const PrinterCommandStop stop(app.io.printer.port());
  std::string failed;
  int result = 0;
  if (app.calendarOpen) {
    result = app.tables.save(kCalendarTable, app.currentFileName);
    if (result != 0) failed = app.currentFileName;
    app.calendarOpen = false;
  } else if (app.tables.isOpen(kDirectoryTable)) {
    std::string name = App::padded("TEMBROLA.DIR", kFileNameWidth);
    result = app.tables.save(kDirectoryTable, name);
    if (result != 0) failed = name;
  }
  if (result != 0) {
    // The work file stays behind: the edits could not be kept, and the user should see
    // that this run did not end cleanly.
    while (!failed.empty() && failed.back() == ' ') failed.pop_back();
    throw FatalError{result, "could not save " + failed + " on the way out"};
  }
  if (app.workFile) {
    try {
      app.workFile->closeAndDelete();
    } catch (const platform::DeviceError&) {
      // Already gone: nothing left to remove.
    }
    app.workFile.reset();
  }
  return kSignalExitBase + signal;
}
}  // namespace

int runMainFlow(App& app, Step first, const StepTable& steps) {
  Step step = first;
  try {
    while (step != Step::kEnd) {
      const StepHandler& handler = steps[step];
      if (!handler) throw std::logic_error("no handler for step " + std::to_string(static_cast<int>(step)));
      try {
        step = handler(app);
      } catch (const HaltRequested&) {
        step = afterHalt(app);
      }
    }
  } catch (const ProgramEnds& end) {
    return end.status;
  } catch (const platform::EndRequested& end) {
    return endOnSignal(app, end.signal);
  }
  return kStatusNormal;
}

}  // namespace tembrola::shell
