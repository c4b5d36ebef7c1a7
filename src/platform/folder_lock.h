// Keeps a second copy of the program out of a data folder while one runs there: a record
// lock on "TEMBROLA.LCK" held for the whole run and the file removed at the end. The lock
// dies with its process, so a copy that crashed (leaving the file) never blocks the next
// start.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tembrola::platform {

class FolderLock {
 public:
  // Takes the lock, or says who holds it (or why it could not be taken) in `problem`.
  static std::optional<FolderLock> acquire(const std::filesystem::path& folder, std::string& problem);

  FolderLock(FolderLock&& other) noexcept : fd_(other.fd_), file_(std::move(other.file_)) { other.fd_ = -1; }
  FolderLock& operator=(FolderLock&&) = delete;
  FolderLock(const FolderLock&) = delete;
  ~FolderLock();

 private:
  FolderLock(int fd, std::filesystem::path file) : fd_(fd), file_(std::move(file)) {}
  int fd_;
  std::filesystem::path file_;
};

}  // namespace tembrola::platform
