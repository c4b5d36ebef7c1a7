// The file statements of the program: each failure is raised as a DeviceError carrying the
// mapped error number. Names are relative to the data folder the program works in.
#pragma once

#include <filesystem>

namespace tembrola::platform {

// Makes sure a file exists, creating it empty if missing; existing content is kept.
void ensureFileExists(const std::filesystem::path& file);
// Renames a file; a target that already exists is refused with error 58.
void renameFile(const std::filesystem::path& from, const std::filesystem::path& to);
// Renames a file unless the target exists: false then, and nothing changed.
bool renameIfFree(const std::filesystem::path& from, const std::filesystem::path& to);
// Makes `file` a new empty file, whatever stood under the name before (a link is removed,
// never followed).
void replaceWithEmptyFile(const std::filesystem::path& file);
// Deletes a file; a missing one raises error 53.
void deleteFile(const std::filesystem::path& file);
// Deletes the file when there is one; a file that is not there is no error.
void deleteFileIfPresent(const std::filesystem::path& file);

// The work file, open for the whole run; closeAndDelete() removes it at a normal end.
class WorkFile {
 public:
  explicit WorkFile(std::filesystem::path file);  // opens or creates it
  ~WorkFile();
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  void close() noexcept;
  void closeAndDelete();  // raises error 53 when the file is already gone

 private:
  std::filesystem::path file_;
  int fd_ = -1;
};

}  // namespace tembrola::platform
