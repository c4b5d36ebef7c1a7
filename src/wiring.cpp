#include "wiring.h"

#include "directory/directory_prompt.h"
#include "directory/directory_screen.h"
#include "directory/merge.h"
#include "monthprint/highlight_range.h"
#include "shell/startup.h"
#include "entries/entries_screen.h"
#include "entries/entries_template.h"

namespace tembrola::program {

namespace {
using shell::App;
using shell::Step;

shell::StepTable makeStepTable() {
  shell::StepTable steps;
  steps.on(Step::kStartUp, [](App& app) {
    shell::TemplatePainters painters;
    painters.directory = directory::drawDirectoryTemplate;
    painters.entries = entries::drawEntriesTemplate;
    return shell::startUp(app, painters);
  });
  directory::registerDirectorySteps(steps);
  entries::registerEntriesSteps(steps);
  // Screens still to come return to where they were called from.
  steps.on(Step::kMergeCalendars, directory::mergeCalendars);
  steps.on(Step::kPrinterSetup, [](App&) { return Step::kListCalendars; });
  steps.on(Step::kHighlightSetting, monthprint::highlightSetting);
  steps.on(Step::kPrintDialog, [](App&) { return Step::kEntriesFromTop; });
  return steps;
}
}  // namespace

const shell::StepTable& stepTable() {
  static const shell::StepTable steps = makeStepTable();
  return steps;
}

}  // namespace tembrola::program
