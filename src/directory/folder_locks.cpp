/*
 * Takes the lock files of a data folder and, only when a lock is won, removes the leftover save
 * copies of the files that lock guards. Both take functions pass through LockFile::tryTake's
 * refusal or problem unchanged; the sweep lists leftovers first and takes only the locks whose
 * files have some.
 */
#include "directory/folder_locks.h"

#include <algorithm>
#include <array>
#include <vector>

#include "directory/directory_records.h"
#include "shell/app.h"
#include "tables/table_file.h"

namespace tembrola::directory {

namespace {
std::string unpadded(std::string name) {
  // Trims trailing blanks: "ABC  " becomes "ABC"; an all-blank name gives npos + 1 = 0 and becomes
  // empty.
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}
}  // namespace

// A prefix test: substr clamps, so a shorter holder text just compares unequal.
bool heldByProgram(std::string_view heldBy) { return heldBy.substr(0, kProgramHolder.size()) == kProgramHolder; }

std::optional<platform::LockFile> takeCalendarLock(const std::filesystem::path& folder, char digit,
                                                   std::string_view holder, std::string& heldBy,
                                                   std::string& problem) {
  auto lock = platform::LockFile::tryTake(folder / platform::calendarLockName(digit), holder, heldBy, problem);
  if (lock) {
    const std::array names{unpadded(calendarFileName(digit))};
    tables::removeLeftoverSaves(folder, names);
  }
  return lock;
}

std::optional<platform::LockFile> takeDirectoryLock(const std::filesystem::path& folder, std::string_view holder,
                                                    std::string& heldBy, std::string& problem) {
  auto lock = platform::LockFile::tryTake(folder / platform::kDirectoryLockName, holder, heldBy, problem);
  if (lock) {
    // The directory lock guards two files, the directory itself and the new-table file.
    const std::array names{std::string(kDirectoryFileName), std::string(tables::kNewTableFileName)};
    tables::removeLeftoverSaves(folder, names);
  }
  return lock;
}

void removeLeftoverSavesOfFreeFiles(const std::filesystem::path& folder) {
  // One listing finds them; a lock is taken (and its file made) only for a file that left
  // some, so a start with nothing to clear makes and removes no file.
  const std::vector<std::string> left = tables::tablesWithLeftoverSaves(folder);
  if (left.empty()) return;
  const auto leftFor = [&](const std::string& name) { return std::find(left.begin(), left.end(), name) != left.end(); };
  std::string heldBy, problem;
  // Refusals are ignored and heldBy and problem are reused across takes, so a held file keeps its
  // leftovers.
  if (leftFor(kDirectoryFileName) || leftFor(tables::kNewTableFileName))
    (void)takeDirectoryLock(folder, kProgramHolder, heldBy, problem);
  for (char digit = '1'; digit <= '0' + shell::kMaxCalendars; ++digit)
    if (leftFor(unpadded(calendarFileName(digit)))) (void)takeCalendarLock(folder, digit, kProgramHolder, heldBy, problem);
}

}  // namespace tembrola::directory
