// The data folders that hold a linked calendar, as the user's configuration records them, so
// that `sync --all` (what the timer runs) syncs each wherever it is and from wherever it was
// linked. The record is $XDG_CONFIG_HOME/tembrola/folders (else ~/.config/tembrola/folders):
// one absolute path a line, replaced whole on every change.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tembrola::cli {

// The record's path; nothing when neither XDG_CONFIG_HOME nor HOME names a folder.
std::optional<std::filesystem::path> linkedFoldersFile();

// The folders recorded in `file`, in the order they were recorded; none when it is missing.
std::vector<std::filesystem::path> readLinkedFolders(const std::filesystem::path& file);

// Whether `folder` holds a calendar linked to a server (a TEMBROLn.SYN beside its calendars).
bool holdsLinkedCalendar(const std::filesystem::path& folder);

// Adds `folder` (made absolute) to the record unless it is there. False, with the reason in
// `problem`, when the record could not be written.
bool recordLinkedFolder(const std::filesystem::path& folder, std::string& problem);

// Takes `folder` off the record; true when it was not there.
bool forgetLinkedFolder(const std::filesystem::path& folder, std::string& problem);

}  // namespace tembrola::cli
