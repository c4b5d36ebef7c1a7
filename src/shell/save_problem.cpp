/*
 * Tells the user that a save failed and loops until they answer. saveOrAsk wraps a table save in
 * that loop: it saves again on retry, returns on go back, and ends through exitError on give up.
 */
#include "shell/save_problem.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/colour.h"
#include "shell/error_recovery.h"
#include "shell/key_routines.h"
#include "tables/table_engine.h"

namespace tembrola::shell {

namespace {
constexpr std::string_view kMakeRoom = "Make room, then: R-Retry  ";
constexpr std::string_view kGiveUp = "G-Give up";
// The reason line is cut to 78 characters so that it keeps to one screen row.
constexpr std::size_t kLineWidth = 78;

// File names arrive blank-padded, and the padding is dropped before the name is shown.
std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string choicesLine(std::string_view backTo) {
  std::string line(kMakeRoom);
  // With backTo "Calendar" the line reads "Make room, then: R-Retry  C-Calendar  G-Give up". An
  // empty backTo leaves the C choice out.
  if (!backTo.empty()) line += "C-" + std::string(backTo) + "  ";
  return line + std::string(kGiveUp);
}

void tellProblem(App& app, const std::string& fileName, int cause, std::string_view backTo) {
  platform::Screen& screen = app.io.screen;
  // cause is read as a C errno value, so strerror gives the system's wording for it.
  std::string line = "Cannot save " + trimmed(fileName) + ": " + std::strerror(cause) + " (error " +
                     std::to_string(cause) + ")";
  line.resize(std::min(line.size(), kLineWidth));
  screen.setColour(platform::kBlinkingYellow, platform::kBlack);
  screen.write(line);
  screen.endLine();
  screen.setColour(platform::kYellow, platform::kBlack);
  screen.write(choicesLine(backTo));
  screen.endLine();
  // White on black is set again before the bell, so that later writes are not drawn in yellow.
  screen.setColour(platform::kWhite, platform::kBlack);
  app.io.bell();
}
}  // namespace

SaveChoice askAfterFailedSave(App& app, const std::string& fileName, int cause, std::string_view backTo) {
  tellProblem(app, fileName, cause, backTo);
  for (;;) {
    const std::uint8_t choice = foldKey(app.io.waitKey());
    if (choice == 'R') return SaveChoice::kRetry;
    // "C" counts only when a way back was offered. Otherwise it rings the bell like any other key.
    if (choice == 'C' && !backTo.empty()) return SaveChoice::kGoBack;
    if (choice == 'G') return SaveChoice::kGiveUp;
    app.io.bell();
  }
}

SaveOutcome saveOrAsk(App& app, int table, std::string& fileName, bool mayGoBack) {
  for (;;) {
    const int result = app.tables.save(table, fileName);
    if (result == 0) return SaveOutcome::kSaved;
    // The message shows lastSaveCause, while giving up passes the save's own result code to
    // exitError.
    switch (askAfterFailedSave(app, fileName, app.tables.lastSaveCause(), mayGoBack ? kBackToCalendar : "")) {
      case SaveChoice::kRetry:
        // Retry only leaves the switch, and the loop saves again.
        break;
      case SaveChoice::kGoBack:
        return SaveOutcome::kWentBack;
      case SaveChoice::kGiveUp:
        exitError(app, result);
    }
  }
}

}  // namespace tembrola::shell
