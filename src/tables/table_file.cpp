#include "tables/table_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>
#include <utility>

namespace tembrola::tables {

using namespace layout;

namespace {

// Closes its descriptor when it goes out of scope.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Descriptor() { reset(); }

  int get() const { return fd_; }
  bool isOpen() const { return fd_ >= 0; }
  void reset() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

// Removes the temporary file of an unfinished save unless the save commits it.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  void adopt(std::string path) { path_ = std::move(path); }
  void commit() { path_.clear(); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// --- load steps ---------------------------------------------------------

int openForReading(const std::filesystem::path& file, Descriptor& fd) {
  fd = Descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  return fd.isOpen() ? 0 : kLoadOpenFailed + errno;
}

// Reads exactly size bytes; 0, an errno value, or kShortFileError at end of file.
int readExactly(int fd, std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, data + done, size - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return kShortFileError;
    done += static_cast<std::size_t>(got);
  }
  return 0;
}

int readFileHeader(int fd, FileHeader& header) {
  FileHeader read{};
  if (int e = readExactly(fd, read.data(), read.size()); e != 0) return kLoadHeaderFailed + e;
  header = read;
  return 0;
}

int reserveImage(const FileHeader& header, std::vector<std::uint8_t>& image) {
  try {
    image.assign(static_cast<std::size_t>(readU16(header.data(), kFileLengthOffset)), 0);
  } catch (const std::bad_alloc&) {
    return kMemoryFailed + ENOMEM;
  }
  return 0;
}

int readImage(int fd, std::vector<std::uint8_t>& image) {
  if (int e = readExactly(fd, image.data(), image.size()); e != 0) return kLoadImageFailed + e;
  if (int e = checkImage(image); e != 0) return kLoadImageFailed + e;
  return 0;
}

// --- save steps ---------------------------------------------------------

// Opens the existing file for writing, as a check that it exists and may be
// written, and so that the bytes behind its image can be carried over.
int openExistingForWriting(const std::filesystem::path& file, Descriptor& fd) {
  fd = Descriptor(::open(file.c_str(), O_RDWR | O_CLOEXEC));
  return fd.isOpen() ? 0 : kSaveOpenFailed + errno;
}

// The bytes of the old file from `offset` to its end.
int readTail(int fd, std::size_t offset, std::vector<std::uint8_t>& tail) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return kSaveImageFailed + errno;
  const auto size = static_cast<std::size_t>(st.st_size);
  tail.clear();
  if (size <= offset) return 0;
  tail.resize(size - offset);
  std::size_t done = 0;
  while (done < tail.size()) {
    const ssize_t got = ::pread(fd, tail.data() + done, tail.size() - done,
                                static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return kSaveImageFailed + errno;
    }
    if (got == 0) break;  // the file shrank meanwhile: keep what is there
    done += static_cast<std::size_t>(got);
  }
  tail.resize(done);
  return 0;
}

// Creates the temporary file beside `file`, with the old file's permissions.
int createReplacement(const std::filesystem::path& file, int oldFd, TemporaryFile& temp,
                      Descriptor& fd) {
  std::string pattern =
      (file.parent_path() / ("." + file.filename().string() + ".saving.XXXXXX")).string();
  fd = Descriptor(::mkstemp(pattern.data()));
  if (!fd.isOpen()) return kSaveOpenFailed + errno;
  temp.adopt(pattern);
  struct stat st {};
  if (::fstat(oldFd, &st) == 0) ::fchmod(fd.get(), st.st_mode & 07777);
  return 0;
}

// Writes all bytes through the write call; 0 or an errno value.
int writeAll(const FileCalls& calls, int fd, const std::uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = calls.write(fd, data + done, size - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (put == 0) return kShortFileError;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

int writeFileHeader(const FileCalls& calls, int fd, const FileHeader& header) {
  const int e = writeAll(calls, fd, header.data(), header.size());
  return e == 0 ? 0 : kSaveHeaderFailed + e;
}

int writeImageAndTail(const FileCalls& calls, int fd, std::span<const std::uint8_t> image,
                      const std::vector<std::uint8_t>& tail) {
  if (int e = writeAll(calls, fd, image.data(), image.size()); e != 0)
    return kSaveImageFailed + e;
  if (int e = writeAll(calls, fd, tail.data(), tail.size()); e != 0)
    return kSaveImageFailed + e;
  return 0;
}

int flush(const FileCalls& calls, int fd) {
  return calls.sync(fd) == 0 ? 0 : kSaveImageFailed + errno;
}

// Puts the finished temporary file in place of the old one and makes the
// rename itself durable. The directory flush is best effort: the new file is
// already complete under its name.
int replace(const FileCalls& calls, TemporaryFile& temp, const std::filesystem::path& file) {
  if (calls.rename(temp.path().c_str(), file.c_str()) != 0) return kSaveImageFailed + errno;
  temp.commit();
  std::filesystem::path dir = file.parent_path();
  if (dir.empty()) dir = ".";
  Descriptor dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.isOpen()) calls.sync(dirFd.get());
  return 0;
}

// Writes header + image over the existing file, old tail kept, never torn.
int replaceTableFile(const std::filesystem::path& file, const FileHeader& header,
                     std::span<const std::uint8_t> image, const FileCalls& calls) {
  Descriptor old;
  if (int code = openExistingForWriting(file, old); code != 0) return code;
  std::vector<std::uint8_t> tail;
  if (int code = readTail(old.get(), kFileHeaderSize + image.size(), tail); code != 0)
    return code;
  TemporaryFile temp;
  Descriptor out;
  if (int code = createReplacement(file, old.get(), temp, out); code != 0) return code;
  old.reset();
  if (int code = writeFileHeader(calls, out.get(), header); code != 0) return code;
  if (int code = writeImageAndTail(calls, out.get(), image, tail); code != 0) return code;
  if (int code = flush(calls, out.get()); code != 0) return code;
  out.reset();
  return replace(calls, temp, file);
}

void setHeaderFor(FileHeader& header, std::span<const std::uint8_t> image) {
  header[kFileMarkerOffset] = kFileMarker;
  writeU16(header.data(), kFileLengthOffset, static_cast<int>(image.size()));
}

}  // namespace

FileCalls FileCalls::system() {
  return FileCalls{
      [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
      [](int fd) { return ::fsync(fd); },
      [](const char* from, const char* to) { return ::rename(from, to); }};
}

int createTableFile(const std::filesystem::path& directory, const TableShape& shape,
                    const FileCalls& calls) {
  if (!isUsableShape(shape)) return kMemoryFailed + kBadTableError;
  std::vector<std::uint8_t> image;
  try {
    image = makeEmptyImage(shape);
  } catch (const std::bad_alloc&) {
    return kMemoryFailed + ENOMEM;
  }
  FileHeader header{};
  setHeaderFor(header, image);
  return replaceTableFile(directory / kNewTableFileName, header, image, calls);
}

void createTableFile(const std::filesystem::path& directory, std::int16_t& recordLength,
                     std::int16_t& paragraphs, std::int16_t& keyLength,
                     std::int16_t& slotCount) {
  const TableShape shape{keyLength, slotCount, paragraphs, recordLength};
  keyLength = static_cast<std::int16_t>(createTableFile(directory, shape));
}

int loadTableFile(const std::filesystem::path& file, FileHeader& header,
                  std::vector<std::uint8_t>& image) {
  image.clear();
  Descriptor fd;
  int code = openForReading(file, fd);
  if (code == 0) code = readFileHeader(fd.get(), header);
  if (code == 0) code = reserveImage(header, image);
  if (code == 0) code = readImage(fd.get(), image);
  if (code != 0) image.clear();
  return code;
}

int saveTableFile(const std::filesystem::path& file, FileHeader& header,
                  std::span<const std::uint8_t> image, const FileCalls& calls) {
  setHeaderFor(header, image);
  return replaceTableFile(file, header, image, calls);
}

}  // namespace tembrola::tables
