/*
 * Carries out the file statements with POSIX calls, turning each failing errno into a DeviceError
 * through errorNumberForErrno, with the action and the file's name in the message. Both renames go
 * through renameNoReplace, so an existing target is never overwritten. WorkFile holds one
 * descriptor from construction until close(), which can run more than once because it resets fd_
 * to -1.
 */
#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/device_error.h"

namespace tembrola::platform {

namespace {
[[noreturn]] void raise(const std::string& action, const std::filesystem::path& file, int err) {
  throw DeviceError(errorNumberForErrno(err), action + " " + file.filename().string() + ": " + std::strerror(err));
}
}  // namespace

void ensureFileExists(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) raise("cannot open", file, errno);
  ::close(fd);
}

namespace {
// rename(2) would silently replace the target; 0 or the errno value (EEXIST when taken).
int renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // RENAME_NOREPLACE makes the kernel itself refuse with EEXIST when the target exists.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int err = errno;
  if (err == ENOSYS || err == EINVAL) {  // file systems without RENAME_NOREPLACE
    // link(2) also fails with EEXIST on an existing target, so the fallback keeps the no-replace
    // rule; the source name is removed only after the link succeeded.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return 0;
    }
    err = errno;
  }
  return err;
}
}  // namespace

void renameFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  // The user must learn that the target exists.
  if (const int err = renameNoReplace(from, to); err != 0) raise("cannot rename", from, err);
}

bool renameIfFree(const std::filesystem::path& from, const std::filesystem::path& to) {
  const int err = renameNoReplace(from, to);
  // Only EEXIST means the name is taken; any other failure still raises.
  if (err == EEXIST) return false;
  if (err != 0) raise("cannot rename", from, err);
  return true;
}

void replaceWithEmptyFile(const std::filesystem::path& file) {
  // unlink removes a link itself, not what it points to; O_EXCL then makes the open fail if
  // something took the name in between.
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) raise("cannot delete", file, errno);
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) raise("cannot open", file, errno);
  ::close(fd);
}

void deleteFile(const std::filesystem::path& file) {
  if (::unlink(file.c_str()) != 0) raise("cannot delete", file, errno);
}

void deleteFileIfPresent(const std::filesystem::path& file) {
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) raise("cannot delete", file, errno);
}

WorkFile::WorkFile(std::filesystem::path file) : file_(std::move(file)) {
  fd_ = ::open(file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) raise("cannot open", file_, errno);
}

WorkFile::~WorkFile() { close(); }

void WorkFile::close() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void WorkFile::closeAndDelete() {
  close();
  deleteFile(file_);
}

}  // namespace tembrola::platform
