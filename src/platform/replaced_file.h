// A file that is replaced whole: the new content goes to a temporary file beside it, which
// is flushed and renamed over the old name, so that a reader never sees a torn file and an
// abandoned replacement leaves the old one as it was.
//
// create() makes the temporary file (with the old file's permissions where there is one);
// commit() writes the content, flushes it and renames it into place, and may be called
// again after a failure; a replacement destroyed without a successful commit() removes its
// temporary file. Failures come back as errno values, 0 meaning success.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tembrola::platform {

class ReplacedFile {
 public:
  explicit ReplacedFile(std::filesystem::path target);
  ~ReplacedFile();
  ReplacedFile(const ReplacedFile&) = delete;
  ReplacedFile& operator=(const ReplacedFile&) = delete;

  int create();
  int commit(std::string_view content);

  bool created() const { return fd_ >= 0; }
  const std::filesystem::path& target() const { return target_; }

 private:
  void discard() noexcept;
  std::filesystem::path target_;  // a symbolic link is followed: its target is replaced
  std::string temporary_;
  int fd_ = -1;
};

}  // namespace tembrola::platform
