#include "platform/folder_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/own_file.h"

namespace tembrola::platform {

namespace {
constexpr const char* kLockFileName = "TEMBROLA.LCK";
constexpr int kAttempts = 5;  // a lock file replaced under us is opened again

flock wholeFile(short type) {
  flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

// True while the name itself (never a link put in its place) still leads to the file that
// is open: a copy that ended may have removed it between our open and our lock.
bool stillNamed(int fd, const std::filesystem::path& file) {
  struct stat opened{}, named{};
  return ::fstat(fd, &opened) == 0 && ::lstat(file.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}
}  // namespace

std::optional<FolderLock> FolderLock::acquire(const std::filesystem::path& folder, std::string& problem) {
  const auto file = folder / kLockFileName;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const int fd = openOwnFile(file, O_RDWR | O_CREAT, problem);
    if (fd < 0) return std::nullopt;
    flock lock = wholeFile(F_WRLCK);
    if (::fcntl(fd, F_SETLK, &lock) == 0) {
      if (stillNamed(fd, file)) return FolderLock(fd, file);
      ::close(fd);
      continue;
    }
    flock holder = wholeFile(F_WRLCK);
    const bool known = ::fcntl(fd, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK;
    problem = "the folder " + folder.string() + " is in use by another Tembrola" +
              (known ? " (process " + std::to_string(holder.l_pid) + ")" : std::string());
    ::close(fd);
    return std::nullopt;
  }
  problem = "cannot lock " + file.string() + ": it keeps being replaced";
  return std::nullopt;
}

FolderLock::~FolderLock() {
  if (fd_ < 0) return;
  // Removed while still locked, so the next copy makes a fresh one; closing releases it.
  ::unlink(file_.c_str());
  ::close(fd_);
}

}  // namespace tembrola::platform
