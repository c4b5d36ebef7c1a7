/*
 * Fills a FileStamp from stat(2), which follows links; any stat failure gives nothing, and the
 * nanosecond field can tell apart writes within one second.
 */
#include "platform/file_stamp.h"

#include <sys/stat.h>

namespace tembrola::platform {

std::optional<FileStamp> fileStamp(const std::filesystem::path& file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0) return std::nullopt;
  FileStamp stamp;
  stamp.size = static_cast<std::uint64_t>(status.st_size);
  stamp.modifiedSeconds = status.st_mtim.tv_sec;
  stamp.modifiedNanoseconds = status.st_mtim.tv_nsec;
  stamp.device = status.st_dev;
  stamp.inode = status.st_ino;
  return stamp;
}

}  // namespace tembrola::platform
