// One lock of a data folder held on a small file of its own ("TEMBROL1.LCK" for calendar 1,
// "TEMBRDIR.LCK" for the directory) for as long as the object lives. The lock is flock's,
// so it dies with its process: a holder that crashed never blocks anyone. The file says who
// holds it ("Tembrola", "tembrola sync"), so one refused can say what holds what. A try never
// waits: the program and the commands are never kept waiting on a person.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tembrola::platform {

class LockFile {
 public:
  // Takes the lock on `file`, writing `holder` into it. Nothing when it is not free: then
  // `heldBy` says who has it ("tembrola sync (process 12)") and `problem` is empty, or
  // `problem` says why the file could not be used.
  static std::optional<LockFile> tryTake(const std::filesystem::path& file, std::string_view holder,
                                         std::string& heldBy, std::string& problem);

  LockFile(LockFile&& other) noexcept : fd_(other.fd_), file_(std::move(other.file_)) { other.fd_ = -1; }
  LockFile& operator=(LockFile&& other) noexcept;
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;
  ~LockFile();

 private:
  LockFile(int fd, std::filesystem::path file) : fd_(fd), file_(std::move(file)) {}
  void release();
  int fd_;
  std::filesystem::path file_;
};

// The lock files' names in a data folder.
std::string calendarLockName(char digit);
inline constexpr const char* kDirectoryLockName = "TEMBRDIR.LCK";

}  // namespace tembrola::platform
