#include "platform/lock_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/own_file.h"

namespace tembrola::platform {

namespace {
constexpr int kAttempts = 5;  // a lock file removed under us is opened again
constexpr std::size_t kHolderLength = 200;

// True while the name itself (never a link put in its place) still leads to the file that
// is open: a holder that ended may have removed it between our open and our lock.
bool stillNamed(int fd, const std::filesystem::path& file) {
  struct stat opened{}, named{};
  return ::fstat(fd, &opened) == 0 && ::lstat(file.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
         opened.st_ino == named.st_ino;
}

std::string holderOf(int fd) {
  char text[kHolderLength] = {};
  const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
  std::string holder(text, got > 0 ? static_cast<std::size_t>(got) : 0);
  while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0')) holder.pop_back();
  // Anyone may have written the file: what it says is shown only as plain text.
  for (char& c : holder)
    if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) >= 0x7f) c = '?';
  // A holder that has not written its name yet holds it all the same.
  return holder.empty() ? std::string("in use") : holder;
}
}  // namespace

std::optional<LockFile> LockFile::tryTake(const std::filesystem::path& file, std::string_view holder,
                                          std::string& heldBy, std::string& problem) {
  heldBy.clear();
  problem.clear();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Never through a link, never truncated by the open: the file may be another's lock.
    const int fd = openOwnFile(file, O_RDWR | O_CREAT, problem);
    if (fd < 0) return std::nullopt;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      if (error == EWOULDBLOCK) {
        heldBy = holderOf(fd);
      } else {
        problem = "cannot lock " + file.string() + ": " + std::strerror(error);
      }
      ::close(fd);
      return std::nullopt;
    }
    if (!stillNamed(fd, file)) {
      ::close(fd);
      continue;
    }
    const std::string text = std::string(holder) + " (process " + std::to_string(::getpid()) + ")\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.data(), text.size(), 0) < 0) {
      // Who holds it is only told to others; the lock itself is held.
    }
    return LockFile(fd, file);
  }
  problem = "cannot lock " + file.string() + ": it keeps being replaced";
  return std::nullopt;
}

LockFile& LockFile::operator=(LockFile&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    file_ = std::move(other.file_);
    other.fd_ = -1;
  }
  return *this;
}

void LockFile::release() {
  if (fd_ < 0) return;
  // Removed while still locked, so the next holder makes a fresh one; closing releases it.
  ::unlink(file_.c_str());
  ::close(fd_);
  fd_ = -1;
}

LockFile::~LockFile() { release(); }

std::string calendarLockName(char digit) { return std::string("TEMBROL") + digit + ".LCK"; }

}  // namespace tembrola::platform
