#include "directory/directory_prompt.h"

#include <chrono>
#include <optional>

#include "directory/directory_screen.h"
#include "directory/folder_locks.h"
#include "monthprint/month_view.h"
#include "platform/colour.h"
#include "shell/error_recovery.h"
#include "shell/key_routines.h"
#include "tables/table_engine.h"

namespace tembrola::directory {

namespace {
using namespace platform;
using shell::App;
using shell::Step;

// Control characters are not echoed: the terminal would show them as glyphs.
void echo(Screen& screen, const Key& key) {
  if (!key.isExtended() && key.code >= ' ') screen.write(static_cast<char>(key.code));
}

int digitValue(const Key& key) { return (!key.isExtended() && key.code >= '0' && key.code <= '9') ? key.code - '0' : 0; }

// The commands that change the directory file hold its lock until the prompt comes back,
// and start from the file as it is now: a command (create) may have changed it since it
// was listed. False (after saying who holds it) when the lock is not free.
bool holdDirectory(App& app) {
  std::string heldBy, problem;
  auto lock = takeDirectoryLock(app.io.dataFolder, kProgramHolder, heldBy, problem);
  if (!lock) {
    showMessage(app, heldBy.empty() ? problem : "Calendar list " + heldBy + " - try again");
    return false;
  }
  relistDirectory(app);
  app.directoryLock = std::move(lock);
  return true;
}

// How often the waiting prompt looks whether the directory file changed on disk.
constexpr std::chrono::seconds kListCheckInterval{1};

void writePrompt(Screen& screen) {
  screen.setColour(kWhite, kBlack);
  screen.clear();
  screen.write("Enter Calendar Number or Option: ");
  screen.showCursor(true);
}

// The key typed at the prompt, taken against the calendars as the directory file lists them
// when it arrives: a change a command made meanwhile (create, delete, a new title) is listed
// first, while the prompt waits and again once the key is there, so a number opens the
// calendar the screen shows under it.
Key promptKey(App& app) {
  Screen& screen = app.io.screen;
  writePrompt(screen);
  for (;;) {
    const std::optional<Key> key = app.io.waitKeyFor(kListCheckInterval);
    if (directoryChangedOnDisk(app)) {
      relistDirectory(app);
      writePrompt(screen);
    }
    if (key) {
      screen.showCursor(false);
      return *key;
    }
  }
}

bool changesDirectory(int key) { return key == 'C' || key == 'D' || key == 'T' || key == 'P' || key == 'S'; }

Step dispatchCommand(App& app, const Key& key) {
  if (changesDirectory(shell::foldKey(key)) && !holdDirectory(app)) return Step::kDirectoryPrompt;
  switch (shell::foldKey(key)) {
    case 'C': return createCalendar(app);
    case 'D': return deleteCalendar(app);
    case 'T': return changeTitle(app);
    case 'M': return Step::kMergeCalendars;
    case 'P': return Step::kPrinterSetup;
    case 'S': return Step::kHighlightSetting;
    case 'X': return Step::kExitProgram;
    default: break;
  }
  echo(app.io.screen, key);
  app.io.screen.endLine();
  return showMessage(app, "Invalid Option");
}
}  // namespace

Step directoryPrompt(App& app) {
  Screen& screen = app.io.screen;
  app.directoryLock.reset();
  for (;;) {
    const Key key = promptKey(app);
    const int number = digitValue(key);
    if (number >= 1 && number <= app.directory.count) return openCalendar(app, number);
    if (!key.isExtended()) {
      if (key.is(kEscape)) return Step::kExitProgram;
      return dispatchCommand(app, key);
    }
    if (key.is(ScanCode::kF2)) {
      screen.setWholeScreen();
      monthprint::openMonthView(app);
      screen.setTextWindow(directory_screen::kPromptTop, directory_screen::kPromptBottom);
      continue;
    }
    app.io.bell();
    screen.endLine();
    return showMessage(app, "Invalid Option");
  }
}

Key readNumberKey(App& app, int& number) {
  Screen& screen = app.io.screen;
  screen.showCursor(true);
  const Key key = app.io.waitKey();
  screen.showCursor(false);
  echo(screen, key);
  screen.endLine();
  number = digitValue(key);
  return key;
}

Step showMessage(App& app, std::string_view text) {
  Screen& screen = app.io.screen;
  app.messageText = std::string(text);
  screen.setColour(kBlinkingYellow, kBlack);
  screen.write(text);
  screen.endLine();
  app.io.waitKey();
  return Step::kDirectoryPrompt;
}

void registerDirectorySteps(shell::StepTable& steps) {
  steps.on(Step::kShowDirectory, showDirectory);
  steps.on(Step::kLoadDirectory, loadDirectory);
  steps.on(Step::kListCalendars, listCalendars);
  steps.on(Step::kDirectoryPrompt, directoryPrompt);
  steps.on(Step::kExitProgram, [](App& app) -> Step { shell::exitProgram(app); });
}

}  // namespace tembrola::directory
