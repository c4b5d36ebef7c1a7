// A file that is replaced whole: the new content goes to a temporary file beside it, which
// is flushed and renamed over the old name, so that a reader never sees a torn file and an
// abandoned replacement leaves the old one as it was.
//
// create() makes the temporary file (with the old file's permissions where there is one);
// commit() writes the content, flushes it and renames it into place, and may be called
// again after a failure; a replacement destroyed without a successful commit() removes its
// temporary file. Failures come back as errno values, 0 meaning success.
//
// A symbolic link is written through: its final target is replaced (created when the link
// dangles) and the link stays; for the program's own files (Links::kRefused) a link, a
// directory or any other special file under the name is refused instead (ELOOP, EISDIR,
// kNotAFile) and the name only ever replaced, never followed. A named pipe, a device or a socket cannot be replaced (the
// rename would put a regular file in its place): it is either refused (kNotAFile) or, when
// the caller asks for it, written as a stream, without temporary file or rename.
//
// Temporary files are named ".NAME.writing.XXXXXX" and locked while in use; create() first
// removes those of the same destination that no live replacement holds (a run killed
// part way left them).
#pragma once

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>

namespace tembrola::platform {

class ReplacedFile {
 public:
  // What becomes of a destination that is a named pipe, a device or a socket.
  enum class Special { kRefused, kStreamed };
  // What becomes of a destination that is a symbolic link.
  enum class Links { kFollowed, kRefused };
  // create() and commit() give this for a refused pipe, device or socket.
  static constexpr int kNotAFile = ENODEV;

  explicit ReplacedFile(std::filesystem::path target, Special special = Special::kRefused,
                        Links links = Links::kFollowed);
  ~ReplacedFile();
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

  int create();
  int commit(std::string_view content);

  bool created() const { return fd_ >= 0; }
  // The file written: the destination, or the final target of a symbolic link.
  const std::filesystem::path& target() const { return target_; }

 private:
  int createStream();
  int createTemporary();
  int commitStream(std::string_view content);
  void discard() noexcept;
  int resolveError_ = 0;  // a loop of links: nothing to write to (set while target_ is made)
  std::filesystem::path target_;
  Special special_;
  Links links_;
  bool streamed_ = false;  // fd_ is the destination itself
  std::string temporary_;
  int fd_ = -1;
};

// Removes the temporary files ".NAME.writing.XXXXXX" of `target` that no live replacement
// holds: regular files only, no other name touched. Gives how many were removed.
int removeLeftoverReplacements(const std::filesystem::path& target);

}  // namespace tembrola::platform
