#include "shell/main_flow.h"

#include <stdexcept>
#include <string>

#include "shell/error_recovery.h"
#include "tables/table_engine.h"

namespace tembrola::shell {

namespace {
Step afterHalt(const App& app) {
  if (app.calendarOpen) return Step::kCommandLoop;
  return app.tables.isOpen(kDirectoryTable) ? Step::kListCalendars : Step::kShowDirectory;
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
  }
  return kStatusNormal;
}

}  // namespace tembrola::shell
