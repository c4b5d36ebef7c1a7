#include "platform/replaced_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tembrola::platform {

namespace {
constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, as an ordinary new file

mode_t currentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

std::filesystem::path resolvedTarget(const std::filesystem::path& target) {
  std::error_code ec;
  if (std::filesystem::is_symlink(target, ec)) {
    const auto resolved = std::filesystem::weakly_canonical(target, ec);
    if (!ec) return resolved;
  }
  return target;
}
}  // namespace

ReplacedFile::ReplacedFile(std::filesystem::path target) : target_(resolvedTarget(target)) {}

ReplacedFile::~ReplacedFile() { discard(); }

void ReplacedFile::discard() noexcept {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temporary_.c_str());
}

int ReplacedFile::create() {
  if (fd_ >= 0) return 0;
  std::filesystem::path folder = target_.parent_path();
  if (folder.empty()) folder = ".";
  temporary_ = (folder / ("." + target_.filename().string() + ".writing.XXXXXX")).string();
  const int fd = ::mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  fd_ = fd;
  struct stat old {};
  const mode_t mode = ::stat(target_.c_str(), &old) == 0 ? (old.st_mode & 07777) : (kNewFileMode & ~currentUmask());
  ::fchmod(fd_, mode);
  return 0;
}

int ReplacedFile::commit(std::string_view content) {
  if (int e = create(); e != 0) return e;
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
  std::filesystem::path folder = target_.parent_path();
  if (folder.empty()) folder = ".";
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return 0;
}

}  // namespace tembrola::platform
