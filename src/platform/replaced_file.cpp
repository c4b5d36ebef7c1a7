#include "platform/replaced_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>

namespace tembrola::platform {

namespace {
namespace fs = std::filesystem;

constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, as an ordinary new file
constexpr int kMaxLinkHops = 40;       // as the kernel's own limit on a chain of links
constexpr std::string_view kWritingInfix = ".writing.";
constexpr std::size_t kUniqueLength = 6;  // the XXXXXX mkostemp fills in
constexpr int kCreateAttempts = 3;        // a temporary file removed under us is made again

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

fs::path folderOf(const fs::path& file) {
  fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

// ".NAME.writing."
std::string temporaryPrefix(const fs::path& target) {
  return "." + target.filename().string() + std::string(kWritingInfix);
}

// The name to write for `target`: itself unless it is a symbolic link. A link to something
// that exists gives the real path (a link the kernel follows but no path names, such as
// /dev/stdout on a pipe, stays as given: only a stream can go there); a dangling link is
// followed link by link to the name that does not exist yet. ELOOP in `error` for a chain
// that never ends.
fs::path finalTarget(fs::path target, int& error) {
  std::error_code ec;
  if (!fs::is_symlink(target, ec)) return target;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    fs::path real = fs::canonical(target, ec);
    return ec ? target : real;
  }
  if (errno != ENOENT) {
    error = errno;
    return target;
  }
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    if (!fs::is_symlink(target, ec)) return target;
    const fs::path link = fs::read_symlink(target, ec);
    if (ec) return target;
    target = link.is_absolute() ? link : folderOf(target) / link;
  }
  error = ELOOP;
  return target;
}

bool isSpecialFile(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  return !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

bool isLeftoverName(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + kUniqueLength || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (std::size_t i = prefix.size(); i < name.size(); ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// Removes one leftover when it is a regular file nobody holds locked, and still the same
// file once the lock is taken.
bool removeIfAbandoned(const fs::path& file) {
  struct stat byName {};
  if (::lstat(file.c_str(), &byName) != 0 || !S_ISREG(byName.st_mode)) return false;
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  bool removed = false;
  struct stat opened {};
  struct stat again {};
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && ::lstat(file.c_str(), &again) == 0 &&
      opened.st_dev == again.st_dev && opened.st_ino == again.st_ino)
    removed = ::unlink(file.c_str()) == 0;
  ::close(fd);
  return removed;
}
}  // namespace

int removeLeftoverReplacements(const fs::path& target) {
  const std::string prefix = temporaryPrefix(target);
  int removed = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folderOf(target), ec))
    if (isLeftoverName(entry.path().filename().string(), prefix) && removeIfAbandoned(entry.path())) ++removed;
  return removed;
}

ReplacedFile::ReplacedFile(fs::path target, Special special, Links links)
    : target_(links == Links::kFollowed ? finalTarget(std::move(target), resolveError_) : std::move(target)),
      special_(special),
      links_(links) {}

ReplacedFile::~ReplacedFile() { discard(); }

void ReplacedFile::discard() noexcept {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  if (!streamed_) ::unlink(temporary_.c_str());
}

int ReplacedFile::create() {
  if (fd_ >= 0) return 0;
  if (resolveError_ != 0) return resolveError_;
  if (links_ == Links::kRefused) {
    // Whatever is put under the name later, the rename replaces the name, never a target.
    struct stat st {};
    if (::lstat(target_.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      return S_ISLNK(st.st_mode) ? ELOOP : S_ISDIR(st.st_mode) ? EISDIR : kNotAFile;
    return createTemporary();
  }
  if (isSpecialFile(target_)) {
    if (special_ == Special::kRefused) return kNotAFile;
    return createStream();
  }
  return createTemporary();
}

int ReplacedFile::createStream() {
  // Blocks, as any writer does, until a named pipe has its reader.
  const int fd = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return errno;
  fd_ = fd;
  streamed_ = true;
  return 0;
}

int ReplacedFile::createTemporary() {
  removeLeftoverReplacements(target_);
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    temporary_ = (folderOf(target_) / (temporaryPrefix(target_) + std::string(kUniqueLength, 'X'))).string();
    const int fd = ::mkostemp(temporary_.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    // Held for the file's life: another run's clean-up leaves a locked file alone. One
    // removed between its making and the lock is made again.
    ::flock(fd, LOCK_EX);
    struct stat made {};
    if (::fstat(fd, &made) == 0 && made.st_nlink == 0) {
      ::close(fd);
      continue;
    }
    fd_ = fd;
    streamed_ = false;
    struct stat old {};
    const mode_t mode =
        ::stat(target_.c_str(), &old) == 0 ? (old.st_mode & 07777) : (kNewFileMode & ~currentUmask());
    ::fchmod(fd_, mode);
    return 0;
  }
  return EAGAIN;
}

int ReplacedFile::commitStream(std::string_view content) {
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t put = ::write(fd_, content.data() + done, content.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) return EIO;
    done += static_cast<std::size_t>(put);
  }
  const int closed = ::close(fd_);
  fd_ = -1;
  return closed == 0 ? 0 : errno;
}

int ReplacedFile::commit(std::string_view content) {
  if (int e = create(); e != 0) return e;
  if (streamed_) return commitStream(content);
  // Written from the start each time, so that a commit can be tried again after a failure.
  if (::ftruncate(fd_, 0) != 0) return errno;
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t put = ::pwrite(fd_, content.data() + done, content.size() - done, static_cast<off_t>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) return EIO;
    done += static_cast<std::size_t>(put);
  }
  if (::fsync(fd_) != 0) return errno;
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return errno;
  ::close(fd_);
  fd_ = -1;
  // The rename is made durable where the folder can be flushed; the file is whole anyway.
  if (const int dir = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return 0;
}

}  // namespace tembrola::platform
