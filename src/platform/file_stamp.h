// What tells one version of a file from the next without reading it: its size, its
// modification time and the file itself (a file replaced by a rename is another file).
// A screen that shows what a file holds keeps the stamp of what it read and reads the file
// again once the stamp on disk differs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tembrola::platform {

struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of the file as it is now; nothing when it cannot be read (missing, no access).
// A link is followed, as opening the file would.
std::optional<FileStamp> fileStamp(const std::filesystem::path& file);

}  // namespace tembrola::platform
