/*
 * Opens and reads the program's own files without following a link at the name and without hanging
 * on a pipe or device, and turns each refusal into a message saying what the name really is.
 * openOwnFile and readOwnFile both open with O_NOFOLLOW and O_NONBLOCK, then check with fstat that
 * the descriptor is a regular file; kindOf and refusedKind word the message. readOwnFile bounds
 * the size both before and while reading. calendarDigitOf reads a calendar file's name, and
 * judgeJournal decides whether a faulty journal is refused in place or renamed aside with
 * setAside.
 */
#include "platform/own_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tembrola::platform {

namespace {
constexpr mode_t kNewFileMode = 0644;
// 64 KiB read buffer, kept on the stack.
constexpr std::size_t kPiece = 1 << 16;

// Empty for a regular file; callers take empty as nothing to name.
std::string kindOf(mode_t mode) {
  if (S_ISREG(mode)) return {};
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// What an open that failed met, when the name is not a regular file.
std::string refusedKind(const std::filesystem::path& file, int error) {
  // Only these errors can mean that the name exists but is no regular file; for any other error,
  // the caller reports strerror.
  if (error != ELOOP && error != EISDIR && error != ENXIO && error != ENODEV && error != EWOULDBLOCK) return {};
  return notAFileKind(file);
}
}  // namespace

std::string notAFileKind(const std::filesystem::path& file) {
  struct stat st {};
  // lstat, so a link is named as a link rather than by its target; a name that is gone gives
  // empty.
  if (::lstat(file.c_str(), &st) != 0) return {};
  return kindOf(st.st_mode);
}

std::string ownFileErrorText(int error) {
  if (error == EISDIR) return "it is a directory";
  if (error == ELOOP) return "it is a symbolic link";
  if (error == ENODEV) return "it is not a regular file";
  return std::strerror(error);
}

int openOwnFile(const std::filesystem::path& file, int flags, std::string& problem) {
  problem.clear();
  // Non-blocking while it is looked at: a named pipe would keep the open waiting.
  const int fd = ::open(file.c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                        kNewFileMode);
  if (fd < 0) {
    const int error = errno;
    const std::string kind = refusedKind(file, error);
    problem = kind.empty() ? "cannot open " + file.string() + ": " + std::strerror(error)
                           : file.string() + " is " + kind + ", not a file of this program; remove it";
    return -1;
  }
  struct stat st {};
  // Checks the descriptor, not the name, so the file judged is the one opened; if fstat fails, st
  // stays zeroed, and kindOf words it as not a regular file.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const std::string kind = kindOf(st.st_mode);
    problem = file.string() + " is " + (kind.empty() ? std::string("not a regular file") : kind) +
              ", not a file of this program; remove it";
    ::close(fd);
    return -1;
  }
  // Gives back blocking behaviour unless the caller asked for O_NONBLOCK itself.
  if ((flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

OwnFileRead readOwnFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& text,
                        std::string& problem) {
  text.clear();
  problem.clear();
  const std::string name = file.filename().string();
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int error = errno;
    // A missing file is its own outcome, with no problem text.
    if (error == ENOENT) return OwnFileRead::kMissing;
    if (const std::string kind = refusedKind(file, error); !kind.empty()) {
      problem = name + " is " + kind + ", not a file of this program";
      return OwnFileRead::kNotAFile;
    }
    problem = "cannot read " + name + ": " + std::strerror(error);
    return OwnFileRead::kUnreadable;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const std::string kind = kindOf(st.st_mode);
    problem = name + " is " + (kind.empty() ? std::string("not a regular file") : kind) + ", not a file of this program";
    ::close(fd);
    return OwnFileRead::kNotAFile;
  }
  // Refuses before reading: with maxBytes 4096, a 5000-byte file is never read.
  if (static_cast<std::size_t>(st.st_size) > maxBytes) {
    problem = name + " is " + std::to_string(st.st_size) + " bytes, larger than such a file can be";
    ::close(fd);
    return OwnFileRead::kUnreadable;
  }
  text.reserve(static_cast<std::size_t>(st.st_size));
  char piece[kPiece];
  // Reads until end of file rather than up to st_size, since the file may change meanwhile; EINTR
  // is retried.
  for (;;) {
    const ssize_t got = ::read(fd, piece, sizeof piece);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      problem = "cannot read " + name + ": " + std::strerror(errno);
      ::close(fd);
      // Cleared on every failure, so a caller never sees part of a file.
      text.clear();
      return OwnFileRead::kUnreadable;
    }
    if (got == 0) break;
    text.append(piece, static_cast<std::size_t>(got));
    if (text.size() > maxBytes) {  // grew while read
      problem = name + " grew larger than such a file can be";
      ::close(fd);
      text.clear();
      return OwnFileRead::kUnreadable;
    }
  }
  ::close(fd);
  return OwnFileRead::kRead;
}

char calendarDigitOf(const std::filesystem::path& file) {
  constexpr std::string_view kStem = "TEMBROL";
  const std::string name = file.filename().string();
  // Only names of exactly 12 characters pass, with "TEMBROL" compared case-sensitively:
  // "TEMBROL3.DAT" gives '3', while "TEMBROL0.DAT" and "TEMBROL3.DATA" give '\0'. The three
  // characters after the dot are not checked.
  if (name.size() != kStem.size() + 5 || name.compare(0, kStem.size(), kStem) != 0 || name[kStem.size() + 1] != '.')
    return '\0';
  const char digit = name[kStem.size()];
  return digit >= '1' && digit <= '9' ? digit : '\0';
}

std::filesystem::path setAside(const std::filesystem::path& file) {
  std::filesystem::path kept = file;
  kept += ".bad";
  // rename replaces a .bad file already there; on failure the result is empty and the file stays
  // where it was.
  if (::rename(file.c_str(), kept.c_str()) != 0) return {};
  return kept;
}

JournalCheck judgeJournal(const std::filesystem::path& file, JournalFound found, std::string problem,
                          std::string_view keptNote) {
  using Outcome = JournalCheck::Outcome;
  JournalCheck check;
  // A fine journal gets the default check, and the problem passed in is dropped.
  if (found == JournalFound::kFine) return check;
  check.problem = std::move(problem);
  if (found == JournalFound::kRefused) {
    // A refused journal is left in place untouched.
    check.outcome = Outcome::kRefused;
    check.problem += "; not synced, nothing changed: remove it, then sync again";
    return check;
  }
  const std::filesystem::path kept = setAside(file);
  // If it cannot be renamed, it is refused instead.
  if (kept.empty()) {
    check.outcome = Outcome::kRefused;
    check.problem += ", and it cannot be set aside; not synced, nothing changed";
    return check;
  }
  check.outcome = Outcome::kSetAside;
  check.problem += "; kept as " + kept.filename().string();
  // keptNote follows the kept name directly, so it brings its own separator.
  check.problem += keptNote;
  return check;
}

}  // namespace tembrola::platform
