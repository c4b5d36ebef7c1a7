// A calendar open on the entries screen under the headless backend: the calendar file is
// built by the test, opened as table 1, the template drawn on page 0; scripted keys then
// run the screen's steps until the script ends or the flow leaves the entries screen.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "entries/entries_screen.h"
#include "platform/headless.h"
#include "shell/main_flow.h"
#include "support/app_fixture.h"
#include "support/calendar_builder.h"
#include "support/screen_text.h"

namespace tembrola::testing {

class EntriesFixture : public AppFixture {
 protected:
  static constexpr const char* kCalendarFile = "TEMBROL1.DTE";
  static constexpr int kWorkPage = 2;

  EntriesFixture() {
    // Steps that lead away from the entries screen end the run and are remembered.
    for (shell::Step away : {shell::Step::kShowDirectory, shell::Step::kPrintDialog, shell::Step::kEntryForm,
                             shell::Step::kClean})
      steps.on(away, [this, away](shell::App&) {
        leftTo = away;
        return shell::Step::kEnd;
      });
    entries::registerEntriesSteps(steps);
  }

  // Writes the calendar file, opens it and draws the entries template.
  void withCalendar(const std::vector<PlannedEntry>& planned) {
    writeCalendarFile(folder.path(), kCalendarFile, planned);
    openCalendar(*app, kCalendarFile);
    entries::drawEntriesTemplate(*app);
  }

  // Runs the flow from `first` until the keys run out or a step away from the screen.
  void runFrom(shell::Step first) {
    try {
      shell::runMainFlow(*app, first, steps);
    } catch (const platform::ScriptEnded&) {
    }
  }

  // Shows the screen from the top, then presses the keys.
  template <class... Keys>
  void showAndPress(Keys... keys) {
    (console.press(keys), ...);
    runFrom(shell::Step::kEntriesFromTop);
  }

  // What stands in the arrow's place (columns 13-15) of a row.
  std::string arrowPlace(int row) { return rowText(screen(), row, 13, 15); }

  // The row carrying the selection arrow, 0 when none does.
  int arrowRow() {
    int found = 0;
    for (int row = 1; row <= platform::kRows; ++row)
      if (arrowPlace(row) == "══►") {
        EXPECT_EQ(found, 0) << "a second arrow on row " << row;
        found = row;
      }
    return found;
  }

  // The event text (trailing blanks removed) of each list row, rows 8 to 22.
  std::vector<std::string> shownTexts() {
    std::vector<std::string> texts;
    for (int row = 8; row <= 22; ++row) {
      std::string text = rowText(screen(), row, 32, 63);
      text.erase(text.find_last_not_of(' ') + 1);
      texts.push_back(text);
    }
    return texts;
  }

  // "Entry first" to "Entry last" on rows 8 onwards, then empty rows.
  static std::vector<std::string> entryTexts(int first, int last) {
    std::vector<std::string> texts;
    for (int n = first; n <= last; ++n) texts.push_back("Entry " + std::to_string(n));
    texts.resize(15);
    return texts;
  }

  shell::StepTable steps;
  std::optional<shell::Step> leftTo;
};

}  // namespace tembrola::testing
