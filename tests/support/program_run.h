// Runs the whole program flow on the headless backend inside an AppFixture's data folder:
// the directory file is made as on a first start, the flow starts at start-up, and the run
// stops when the program ends or the scripted keys run out.
#pragma once

#include <optional>
#include <string>

#include "directory/first_run.h"
#include "platform/headless.h"
#include "shell/main_flow.h"
#include "support/app_fixture.h"
#include "wiring.h"

namespace tembrola::testing {

class ProgramFixture : public AppFixture {
 protected:
  void SetUp() override {
    std::string problem;
    ASSERT_TRUE(directory::ensureDirectoryFile(folder.path(), problem)) << problem;
  }

  // Runs until the program ends (returns its status) or the keys run out (nothing).
  std::optional<int> run(const shell::StepTable& steps = program::stepTable(),
                         shell::Step first = shell::Step::kStartUp) {
    try {
      return shell::runMainFlow(*app, first, steps);
    } catch (const platform::ScriptEnded&) {
      return std::nullopt;
    }
  }
};

}  // namespace tembrola::testing
