// The locks of a data folder as the program and the commands share them: a calendar's own
// lock while something loaded it to change it, the directory's while something changes the
// list of calendars. Taking one also removes the copies of saves of its file that a kill
// cut short: only the holder of a file's lock can know no save of it is under way.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/lock_file.h"

namespace tembrola::directory {

// What the full-screen program writes into the locks it holds; a command writes
// "in use by tembrola COMMAND".
inline constexpr std::string_view kProgramHolder = "open in Tembrola";

// True when a holder text (as a refused try gives it) is the full-screen program's.
bool heldByProgram(std::string_view heldBy);

// The lock of the calendar with that digit; nothing when it is held (`heldBy` says by whom)
// or could not be taken (`problem`).
std::optional<platform::LockFile> takeCalendarLock(const std::filesystem::path& folder, char digit,
                                                   std::string_view holder, std::string& heldBy,
                                                   std::string& problem);
// The lock of the directory file, the same way.
std::optional<platform::LockFile> takeDirectoryLock(const std::filesystem::path& folder, std::string_view holder,
                                                    std::string& heldBy, std::string& problem);

// Removes the cut-short saves of every table file whose lock is free now; a file held by
// another run keeps them (its save may be under way). Found in one listing of the folder:
// no lock file is made when there is nothing to remove.
void removeLeftoverSavesOfFreeFiles(const std::filesystem::path& folder);

}  // namespace tembrola::directory
