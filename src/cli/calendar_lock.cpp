/*
 * Takes a calendar's or the directory's lock for a command and returns it for the caller to hold
 * while it changes things. When the lock is not taken, both functions turn what the directory lock
 * functions report into the message the command prints. Both mark the lock with the same holder
 * text, built from the command name. Both tell a lock file that cannot be used (a non-empty
 * problem) apart from a lock held elsewhere (the holder).
 */
#include "cli/calendar_lock.h"

#include <ostream>

#include "cli/data_folder.h"
#include "directory/folder_locks.h"

namespace tembrola::cli {

namespace {
std::string holderText(std::string_view command) { return "in use by tembrola " + std::string(command); }
}  // namespace

std::optional<platform::LockFile> lockCalendarForCommand(CommandContext& context,
                                                         const directory::CalendarListing& calendar,
                                                         std::string_view command, std::string* heldBy) {
  std::string holder, problem;
  auto lock = directory::takeCalendarLock(context.folder, calendar.digit, holderText(command), holder, problem);
  if (lock) return lock;
  // A problem is printed even when heldBy is given, so a caller that asked for the holder learns
  // of an unusable lock file only on the error stream; heldBy is filled only when the lock is held
  // elsewhere.
  if (!problem.empty()) {
    context.err << "tembrola: " << problem << "\n";
  } else if (heldBy != nullptr) {
    *heldBy = holder;
  } else {
    // heldByProgram picks the advice: wait for the holder to be closed, or for that to end.
    context.err << "tembrola: " << titleText(calendar) << " is " << holder << "; nothing changed, try again once "
                << (directory::heldByProgram(holder) ? "it is closed" : "that ended") << "\n";
  }
  return std::nullopt;
}

std::optional<platform::LockFile> lockDirectoryForCommand(CommandContext& context, std::string_view command) {
  std::string holder, problem;
  auto lock = directory::takeDirectoryLock(context.folder, holderText(command), holder, problem);
  if (lock) return lock;
  if (!problem.empty())
    context.err << "tembrola: " << problem << "\n";
  else
    context.err << "tembrola: the list of calendars is " << holder << "; nothing changed, try again once "
                << (directory::heldByProgram(holder) ? "its command is done" : "that ended") << "\n";
  return std::nullopt;
}

}  // namespace tembrola::cli
