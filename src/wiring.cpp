#include "wiring.h"

#include "directory/directory_prompt.h"
#include "directory/directory_screen.h"
#include "directory/merge.h"
#include "monthprint/highlight_range.h"
#include "monthprint/print_dialog.h"
#include "monthprint/printer_setup.h"
#include "shell/startup.h"
#include "entries/entries_screen.h"
#include "entries/clean.h"
#include "entries/entries_template.h"
#include "entries/entry_form.h"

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
  steps.on(Step::kEntryForm, entries::entryForm);
  steps.on(Step::kClean, entries::clean);
  entries::registerEntriesSteps(steps);
  // Screens still to come return to where they were called from.
  steps.on(Step::kMergeCalendars, directory::mergeCalendars);
  steps.on(Step::kPrinterSetup, monthprint::printerSetup);
  steps.on(Step::kHighlightSetting, monthprint::highlightSetting);
  steps.on(Step::kPrintDialog, monthprint::printDialog);
  return steps;
}
}  // namespace

const shell::StepTable& stepTable() {
  static const shell::StepTable steps = makeStepTable();
  return steps;
}

}  // namespace tembrola::program
