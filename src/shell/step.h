// The main flow is a loop over explicit steps: every screen or command returns the step
// that comes next, so going back and forth between screens never deepens the stack.
#pragma once

namespace tembrola::shell {

enum class Step {
  kStartUp,         // shared values, banner, templates, work file
  // The directory loop.
  kShowDirectory,    // page 3 onto page 2, then load the directory
  kLoadDirectory,    // load the directory table and its settings
  kListCalendars,    // list the calendars, then the prompt
  kDirectoryPrompt,  // "Enter Calendar Number or Option: "
  kPrinterSetup,
  kHighlightSetting,
  kMergeCalendars,
  // The entries screen of an open calendar.
  kEntriesFromTop,   // bar row 8, first shown slot 1, template, redraw the screen
  kRedrawScreen,     // title, count, clock, list, then the command loop
  kRedrawList,       // the fifteen list rows, then the command loop
  kCommandLoop,      // arrow drawn, keys read
  kLeaveCalendar,    // the leave box
  kEntryForm,        // A, P or U: the entry form in the chosen entry mode
  kClean,            // C: remove past entries, wrap the annual ones
  kPrintDialog,
  // The end.
  kExitProgram,      // save the directory, then end the program
  kEnd,              // leave the loop
};

}  // namespace tembrola::shell
