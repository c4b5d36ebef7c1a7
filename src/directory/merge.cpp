#include "directory/merge.h"

#include <string>
#include <vector>

#include "directory/directory_prompt.h"
#include "directory/directory_records.h"
#include "directory/folder_locks.h"
#include "platform/colour.h"
#include "shell/error_recovery.h"
#include "shell/key_routines.h"
#include "shell/same_entry.h"
#include "tables/table_engine.h"
#include "tables/table_layout.h"

namespace tembrola::directory {

namespace {
using namespace platform;
using shell::App;
using shell::Step;
using shell::entry_layout::kRecordLength;

constexpr int kTarget = shell::kCalendarTable;
constexpr int kSource = shell::kMergeTable;

struct Choice {
  std::string fileName;
  std::string title;
  char digit = '0';
};

// Asks for one calendar number; nothing when the prompt is left or a message was shown.
std::optional<int> askNumber(App& app, std::string_view prompt, std::optional<Step>& next) {
  app.io.screen.write(prompt);
  int number = 0;
  const Key key = readNumberKey(app, number);
  if (key.is(kEscape)) {
    next = Step::kDirectoryPrompt;
    return std::nullopt;
  }
  if (number < 1 || number > app.directory.count) {
    next = showMessage(app, "Invalid Calendar Number");
    return std::nullopt;
  }
  return number;
}

Choice calendarOf(App& app, int displayNumber) {
  std::string record = blankRecord();
  app.tables.readSlot(shell::kDirectoryTable, app.directory.slotOf[static_cast<std::size_t>(displayNumber)], record);
  const char digit = record[directory_layout::kCalendarDigit];
  return {calendarFileName(digit), record.substr(directory_layout::kTitle, directory_layout::kTitleWidth), digit};
}

void say(App& app, std::string_view text) {
  app.io.screen.setColour(kBlinkingWhite, kBlack);
  app.io.screen.write(text);
  app.io.screen.endLine();
}

[[noreturn]] void failedLoad(App& app, const std::string& fileName, int result) {
  app.currentFileName = fileName;
  shell::exitError(app, result);
}

// Adds the source's entries the target lacks, behind the target's own. False when the
// target ran full.
bool addMissingEntries(App& app) {
  std::string source(kRecordLength, ' ');
  while (app.tables.nextSmallest(kSource, source) != 0) {
    if (shell::holdsSameEntry(app.tables, kTarget, source, app.work)) continue;
    app.work.setWhole(source);
    const int free = app.tables.findFreeSlot(kTarget, app.work.whole());
    if (free == 0) {
      Screen& screen = app.io.screen;
      screen.setColour(kBlinkingYellow, kBlack);
      app.io.bell();
      screen.write("Calendar FULL");
      screen.endLine();
      app.io.waitKey();
      return false;
    }
    app.tables.writeSlot(kTarget, free, app.work.whole());
  }
  return true;
}

// Puts the target's entries, its own and the added ones, in key order from slot 1 on and
// ends the list with an end marker. Among equal keys the lowest slot comes first: the
// target's own entries in their old order, then the added ones as they were added.
void sortTarget(App& app) {
  std::vector<std::string> ordered;
  std::string record(kRecordLength, ' ');
  while (app.tables.nextSmallest(kTarget, record) != 0) ordered.push_back(record);
  app.tables.clearMarks(kTarget);
  int slot = 1;
  for (const std::string& entry : ordered) app.tables.writeSlot(kTarget, slot++, entry);
  // Behind a full table the spare slot is the end marker already.
  const std::string endMarker(kRecordLength, static_cast<char>(tables::layout::kNeverUsed));
  app.tables.writeSlot(kTarget, slot, endMarker);
}

// The merged target goes to its file once, sorted; the file is replaced whole, so a merge
// cut short leaves the old target.
void saveTarget(App& app, const Choice& target) {
  if (const int result = app.tables.save(kTarget, target.fileName); result != 0) {
    app.currentFileName = target.fileName;
    shell::exitError(app, result);
  }
}
}  // namespace

Step mergeCalendars(App& app) {
  Screen& screen = app.io.screen;
  screen.clear();
  std::optional<Step> next;
  const auto sourceNumber = askNumber(app, "Enter SOURCE Calendar Number: ", next);
  if (!sourceNumber) return *next;
  const auto targetNumber = askNumber(app, "Enter TARGET Calendar Number: ", next);
  if (!targetNumber) return *next;
  if (*targetNumber == *sourceNumber) return showMessage(app, "Same Calendar Number");

  const Choice source = calendarOf(app, *sourceNumber);
  screen.endLine();
  screen.setColour(kYellow, kBlack);
  screen.write("MERGING: ");
  screen.setColour(kBrightWhite, kBlack);
  screen.write(source.title);
  screen.setColour(kYellow, kBlack);
  screen.write(" INTO ");
  screen.setColour(kBrightWhite, kBlack);
  const Choice target = calendarOf(app, *targetNumber);
  screen.write(target.title);
  screen.endLine();
  // Both held from here to the save, so no sync or import changes them meanwhile; the
  // files are loaded after the question, as they are then.
  std::string heldBy, problem;
  auto targetLock = takeCalendarLock(app.io.dataFolder, target.digit, kProgramHolder, heldBy, problem);
  auto sourceLock = targetLock ? takeCalendarLock(app.io.dataFolder, source.digit, kProgramHolder, heldBy, problem)
                               : std::nullopt;
  if (!sourceLock) return showMessage(app, heldBy.empty() ? problem : "Calendar " + heldBy + " - try again");
  screen.write("Continue (y/N)");
  screen.endLine();
  if (!shell::isYes(app.io.waitKey())) return Step::kDirectoryPrompt;

  say(app, "Merging");
  if (const int result = app.tables.load(kTarget, target.fileName); result != 0) failedLoad(app, target.fileName, result);
  if (const int result = app.tables.load(kSource, source.fileName); result != 0) {
    app.tables.release(kTarget);
    failedLoad(app, source.fileName, result);
  }
  addMissingEntries(app);
  // The source was only read: released without writing, also when its file says it changed.
  app.tables.release(kSource);
  say(app, "Sorting");
  sortTarget(app);
  saveTarget(app, target);
  screen.setColour(kWhite, kBlack);
  return Step::kDirectoryPrompt;
}

}  // namespace tembrola::directory
