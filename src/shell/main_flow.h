// The main flow: runs steps until the program ends. Each step handler does its screen or
// command and returns the next step. A halted operation continues at the entries screen's
// command loop when a calendar is open, otherwise at the directory.
#pragma once

#include <array>
#include <functional>

#include "shell/app.h"
#include "shell/step.h"

namespace tembrola::shell {

using StepHandler = std::function<Step(App&)>;

class StepTable {
 public:
  void on(Step step, StepHandler handler) { handlers_[static_cast<std::size_t>(step)] = std::move(handler); }
  const StepHandler& operator[](Step step) const { return handlers_[static_cast<std::size_t>(step)]; }

 private:
  std::array<StepHandler, static_cast<std::size_t>(Step::kEnd) + 1> handlers_;
};

// Runs the flow from `first`; returns the exit status once the program ends. An end signal
// reported at a key wait saves the open calendar (or the directory) and ends with
// 128 + signal, the work file removed.
int runMainFlow(App& app, Step first, const StepTable& steps);

}  // namespace tembrola::shell
