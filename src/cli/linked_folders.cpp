/*
 * Records the data folders that hold linked calendars, one absolute path per line, in a file under
 * the user's config folder. recordLinkedFolder and forgetLinkedFolder read the whole record, add
 * or drop one folder in its recorded form, and rewrite the file only when that changes it.
 * holdsLinkedCalendar checks the sync state files for digits 1 to 9.
 */
#include "cli/linked_folders.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/replaced_file.h"
#include "sync/sync_state.h"

namespace tembrola::cli {

namespace {
namespace fs = std::filesystem;

constexpr const char* kRecordName = "folders";
constexpr const char* kConfigFolder = "tembrola";
constexpr char kFirstDigit = '1';
constexpr char kLastDigit = '9';

// A folder as recorded: absolute, with "." and ".." resolved, and no trailing separator.
fs::path recordedForm(const fs::path& folder) {
  std::error_code error;
  fs::path absolute = fs::absolute(folder, error);
  // If the absolute path cannot be made, the folder is used as given and only normalized.
  if (error) absolute = folder;
  fs::path normal = absolute.lexically_normal();
  // A trailing separator leaves an empty filename, so "/data/cal/" becomes "/data/cal" through its
  // parent; the root "/" is kept as it is.
  if (normal.has_filename() || normal == normal.root_path()) return normal;
  return normal.parent_path();
}

bool writeRecord(const fs::path& file, const std::vector<fs::path>& folders, std::string& problem) {
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  if (error) {
    problem = "cannot make " + file.parent_path().string() + ": " + error.message();
    return false;
  }
  std::string text;
  for (const fs::path& folder : folders) text += folder.string() + "\n";
  platform::ReplacedFile replaced(file);
  // Create and commit return error numbers that strerror turns into text; commit runs only after
  // create succeeded.
  int failed = replaced.create();
  if (failed == 0) failed = replaced.commit(text);
  if (failed != 0) {
    problem = "cannot write " + file.string() + ": " + std::strerror(failed);
    return false;
  }
  return true;
}
}  // namespace

std::optional<fs::path> linkedFoldersFile() {
  // XDG_CONFIG_HOME counts only when it is absolute; otherwise HOME/.config is used, and without
  // an absolute HOME there is no record file.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/')
    return fs::path(config) / kConfigFolder / kRecordName;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return std::nullopt;
  return fs::path(home) / ".config" / kConfigFolder / kRecordName;
}

std::vector<fs::path> readLinkedFolders(const fs::path& file) {
  std::vector<fs::path> folders;
  std::ifstream in(file);
  std::string line;
  // A missing or unreadable file reads as no folders.
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only absolute paths were ever written; anything else is not ours to follow.
    if (line.empty() || line[0] != '/') continue;
    const fs::path folder = recordedForm(line);
    // Lines are compared in recorded form, so "/a/b/" and "/a/b" count once.
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  return folders;
}

bool holdsLinkedCalendar(const fs::path& folder) {
  for (char digit = kFirstDigit; digit <= kLastDigit; ++digit) {
    std::error_code error;
    // An error while checking counts as no state file.
    if (fs::exists(sync::syncStatePath(folder, digit), error)) return true;
  }
  return false;
}

bool recordLinkedFolder(const fs::path& folder, std::string& problem) {
  const auto file = linkedFoldersFile();
  if (!file) {
    problem = "HOME is not set, so the folder cannot be recorded for tembrola sync --all";
    return false;
  }
  std::vector<fs::path> folders = readLinkedFolders(*file);
  const fs::path recorded = recordedForm(folder);
  if (std::find(folders.begin(), folders.end(), recorded) != folders.end()) return true;
  folders.push_back(recorded);
  return writeRecord(*file, folders, problem);
}

bool forgetLinkedFolder(const fs::path& folder, std::string& problem) {
  const auto file = linkedFoldersFile();
  // With no record file location there is nothing to forget, which counts as success.
  if (!file) return true;
  std::vector<fs::path> folders = readLinkedFolders(*file);
  const auto gone = std::remove(folders.begin(), folders.end(), recordedForm(folder));
  if (gone == folders.end()) return true;
  folders.erase(gone, folders.end());
  return writeRecord(*file, folders, problem);
}

}  // namespace tembrola::cli
