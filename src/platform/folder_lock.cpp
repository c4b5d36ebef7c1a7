#include "platform/folder_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tembrola::platform {

namespace {
constexpr const char* kLockFileName = "TEMBROLA.LCK";

flock wholeFile(short type) {
  flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}
}  // namespace

std::optional<FolderLock> FolderLock::acquire(const std::filesystem::path& folder, std::string& problem) {
  const auto file = folder / kLockFileName;
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    problem = "cannot open " + file.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  flock lock = wholeFile(F_WRLCK);
  if (::fcntl(fd, F_SETLK, &lock) == 0) return FolderLock(fd);

  flock holder = wholeFile(F_WRLCK);
  const bool known = ::fcntl(fd, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK;
  problem = "the folder " + folder.string() + " is in use by another Tembrola" +
            (known ? " (process " + std::to_string(holder.l_pid) + ")" : std::string());
  ::close(fd);
  return std::nullopt;
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace tembrola::platform
