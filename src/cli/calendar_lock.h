// The locks a command takes on what it changes: a calendar's own (sync, import, add, link,
// unlink) or the directory's (create). A command never waits: a lock held elsewhere is
// said, naming what holds it, and the command goes on with the rest or ends 1.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cli/command_context.h"
#include "directory/calendar_list.h"
#include "platform/lock_file.h"

namespace tembrola::cli {

// Takes the calendar's lock for the command named `command` ("import"). When it is held:
// with `heldBy` given, that says who holds it and nothing is said; without it, the
// command's error stream says "CAL is open in Tembrola (process N); nothing changed". A lock
// file that cannot be used is always said. Nothing when the lock was not taken.
std::optional<platform::LockFile> lockCalendarForCommand(CommandContext& context,
                                                         const directory::CalendarListing& calendar,
                                                         std::string_view command, std::string* heldBy = nullptr);

// The directory's lock for the command, said the same way when it is held.
std::optional<platform::LockFile> lockDirectoryForCommand(CommandContext& context, std::string_view command);

}  // namespace tembrola::cli
