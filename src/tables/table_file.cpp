#include "tables/table_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// A named pipe or a device would block open() or read() for ever: the descriptor is opened
// without waiting and anything but a regular file (or a folder, which fails on reading) is
// refused like a file that holds no table.
int checkRegular(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return kNotAFileError;
  return 0;
}

// The same check before opening, since opening some devices already does something.
int checkRegularByName(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return 0;  // opening tells what is wrong
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return kNotAFileError;
  return 0;
}

int openForReading(const std::filesystem::path& file, Descriptor& fd) {
  if (int e = checkRegularByName(file); e != 0) return kLoadOpenFailed + e;
  fd = Descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.isOpen()) return kLoadOpenFailed + errno;
  if (int e = checkRegular(fd.get()); e != 0) return kLoadOpenFailed + e;
  return 0;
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

// A calendar kept as a symbolic link is saved through it: the new copy replaces the link's
// target, so the link stays and points at the new content.
std::filesystem::path followLinks(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::is_symlink(file, ec)) return file;
  const std::filesystem::path target = std::filesystem::canonical(file, ec);
  return ec ? file : target;  // a dangling link fails to open below, as a missing file
}

// Opens the existing file for writing, as a check that it exists and may be
// written, and so that the bytes behind its image can be carried over.
int openExistingForWriting(const std::filesystem::path& file, Descriptor& fd) {
  if (int e = checkRegularByName(file); e != 0) return kSaveOpenFailed + e;
  fd = Descriptor(::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.isOpen()) return kSaveOpenFailed + errno;
  if (int e = checkRegular(fd.get()); e != 0) return kSaveOpenFailed + e;
  return 0;
}

// Length of the old file, to tell whether it has bytes behind the image.
int fileLength(int fd, off_t& length) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return kSaveImageFailed + errno;
  length = st.st_size;
  return 0;
}

// Creates an empty temporary file beside `file` under a name no other file has.
int createTemporaryBeside(const std::filesystem::path& file, TemporaryFile& temp, Descriptor& fd) {
  std::string pattern =
      (file.parent_path() / ("." + file.filename().string() + kSavingInfix + "XXXXXX")).string();
  fd = Descriptor(::mkstemp(pattern.data()));
  if (!fd.isOpen()) return kSaveOpenFailed + errno;
  temp.adopt(pattern);
  return 0;
}

// Creates the temporary file beside `file`, with the old file's permissions.
int createReplacement(const std::filesystem::path& file, int oldFd, TemporaryFile& temp,
                      Descriptor& fd) {
  if (int code = createTemporaryBeside(file, temp, fd); code != 0) return code;
  struct stat st {};
  if (::fstat(oldFd, &st) == 0) ::fchmod(fd.get(), st.st_mode & 07777);
  return 0;
}

// "." + one of the table files' names + ".saving." + the six characters mkstemp chose.
bool isLeftoverSave(const std::string& name, std::span<const std::string> tableNames) {
  constexpr std::size_t kUniqueLength = 6;
  const std::size_t infix = name.find(kSavingInfix);
  if (name.empty() || name[0] != '.' || infix == std::string::npos) return false;
  if (name.size() != infix + std::string_view(kSavingInfix).size() + kUniqueLength) return false;
  return std::find(tableNames.begin(), tableNames.end(), name.substr(1, infix - 1)) != tableNames.end();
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

// Copies the bytes of one stretch [offset, end) in bounded pieces, at the same offsets.
int copyStretch(const FileCalls& calls, int from, int to, off_t offset, off_t end,
                std::vector<std::uint8_t>& piece) {
  if (::lseek(to, offset, SEEK_SET) != offset) return kSaveImageFailed + errno;
  while (offset < end) {
    const auto want = static_cast<std::size_t>(std::min<off_t>(static_cast<off_t>(piece.size()), end - offset));
    const ssize_t got = ::pread(from, piece.data(), want, offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      return kSaveImageFailed + errno;
    }
    if (got == 0) break;  // the file shrank meanwhile: keep what is there
    if (int e = writeAll(calls, to, piece.data(), static_cast<std::size_t>(got)); e != 0)
      return kSaveImageFailed + e;
    offset += got;
  }
  return 0;
}

// Copies the old file's bytes from `offset` to its end. The tail may be far larger than
// memory, so it moves in bounded pieces; holes of a sparse tail are skipped and stay holes.
int copyTail(const FileCalls& calls, int from, int to, off_t offset, off_t length) {
  if (offset >= length) return 0;
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::min<off_t>(kTailPieceBytes, length - offset)));
  while (offset < length) {
    off_t data = ::lseek(from, offset, SEEK_DATA);
    if (data < 0 && errno == ENXIO) break;  // only a hole is left
    if (data < 0) data = offset;            // no hole support: copy everything
    off_t hole = ::lseek(from, data, SEEK_HOLE);
    if (hole < 0 || hole > length) hole = length;
    if (int code = copyStretch(calls, from, to, data, hole, piece); code != 0) return code;
    offset = hole;
  }
  if (::ftruncate(to, length) != 0) return kSaveImageFailed + errno;
  return 0;
}

int writeImage(const FileCalls& calls, int fd, std::span<const std::uint8_t> image) {
  if (int e = writeAll(calls, fd, image.data(), image.size()); e != 0)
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

// Writes the new file beside the old one, flushes it and renames it over the old name.
// `cause` gets the errno value of a failed step.
int writeReplacement(const std::filesystem::path& file, int old, off_t oldLength,
                     const FileHeader& header, std::span<const std::uint8_t> image,
                     const FileCalls& calls, int& cause) {
  const auto failed = [&cause](int code, int base) {
    cause = code - base;
    return code;
  };
  TemporaryFile temp;
  Descriptor out;
  if (int code = createReplacement(file, old, temp, out); code != 0) return failed(code, kSaveOpenFailed);
  if (int code = writeFileHeader(calls, out.get(), header); code != 0) return failed(code, kSaveHeaderFailed);
  if (int code = writeImage(calls, out.get(), image); code != 0) return failed(code, kSaveImageFailed);
  const auto imageEnd = static_cast<off_t>(kFileHeaderSize + image.size());
  if (int code = copyTail(calls, old, out.get(), imageEnd, oldLength); code != 0)
    return failed(code, kSaveImageFailed);
  if (int code = flush(calls, out.get()); code != 0) return failed(code, kSaveImageFailed);
  out.reset();
  if (int code = replace(calls, temp, file); code != 0) return failed(code, kSaveImageFailed);
  return 0;
}

// True when a copy failed for want of room or of leave to add a file to the folder: the
// old file itself can still take the new bytes.
bool noRoomForACopy(int cause) {
  return cause == ENOSPC || cause == EDQUOT || cause == EACCES || cause == EPERM || cause == EROFS;
}

// Writes header + image over the old file where it lies, its length unchanged so that no
// new room is needed, and flushes it. The tail behind the image is not touched.
int rewriteInPlace(int fd, off_t oldLength, const FileHeader& header,
                   std::span<const std::uint8_t> image, const FileCalls& calls) {
  if (oldLength < static_cast<off_t>(kFileHeaderSize + image.size())) return kSaveImageFailed + ENOSPC;
  if (::lseek(fd, 0, SEEK_SET) != 0) return kSaveImageFailed + errno;
  if (int code = writeFileHeader(calls, fd, header); code != 0) return code;
  if (int code = writeImage(calls, fd, image); code != 0) return code;
  return flush(calls, fd);
}

// Writes header + image over the existing file, old tail kept, never torn. When no new
// copy can be made (a full disk, a folder that takes no new files) the file is rewritten
// in place instead; the result code of the failed copy is given when that fails too.
int replaceTableFile(const std::filesystem::path& name, const FileHeader& header,
                     std::span<const std::uint8_t> image, const FileCalls& calls, int& cause) {
  const std::filesystem::path file = followLinks(name);
  Descriptor old;
  if (int code = openExistingForWriting(file, old); code != 0) {
    cause = code - kSaveOpenFailed;
    return code;
  }
  off_t oldLength = 0;
  if (int code = fileLength(old.get(), oldLength); code != 0) {
    cause = code - kSaveImageFailed;
    return code;
  }
  const int code = writeReplacement(file, old.get(), oldLength, header, image, calls, cause);
  if (code == 0 || !noRoomForACopy(cause)) return code;
  return rewriteInPlace(old.get(), oldLength, header, image, calls) == 0 ? 0 : code;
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
                    const FileCalls& calls, int* cause) {
  if (cause != nullptr) *cause = 0;
  if (!isUsableShape(shape)) return kMemoryFailed + kBadTableError;
  std::vector<std::uint8_t> image;
  try {
    image = makeEmptyImage(shape);
  } catch (const std::bad_alloc&) {
    return kMemoryFailed + ENOMEM;
  }
  FileHeader header{};
  setHeaderFor(header, image);
  int failedErrno = 0;
  const int code = replaceTableFile(directory / kNewTableFileName, header, image, calls, failedErrno);
  if (cause != nullptr) *cause = code == 0 ? 0 : failedErrno;
  return code;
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

int writeNewTableFile(const std::filesystem::path& file, std::span<const std::uint8_t> image,
                      const FileCalls& calls) {
  std::vector<std::uint8_t> clean(image.begin(), image.end());
  clean[kDirtyOffset] = kClean;
  FileHeader header{};
  setHeaderFor(header, clean);

  TemporaryFile temp;
  Descriptor out;
  if (int code = createTemporaryBeside(file, temp, out); code != 0) return code;
  ::fchmod(out.get(), kNewFileMode);
  if (int code = writeFileHeader(calls, out.get(), header); code != 0) return code;
  if (int code = writeImage(calls, out.get(), clean); code != 0) return code;
  if (int code = flush(calls, out.get()); code != 0) return code;
  out.reset();
  // Never over a file that appeared meanwhile; file systems without RENAME_NOREPLACE get a
  // link, which refuses an existing name just the same, and the temporary name goes.
  if (::renameat2(AT_FDCWD, temp.path().c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) != 0) {
    if ((errno != EINVAL && errno != ENOSYS) || ::link(temp.path().c_str(), file.c_str()) != 0)
      return kSaveImageFailed + errno;
  } else {
    temp.commit();
  }
  std::filesystem::path dir = file.parent_path();
  if (dir.empty()) dir = ".";
  Descriptor dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.isOpen() && calls.sync(dirFd.get()) != 0) return kSaveImageFailed + errno;
  return 0;
}

int removeLeftoverSaves(const std::filesystem::path& directory, std::span<const std::string> tableNames) {
  int removed = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
    const std::string name = entry.path().filename().string();
    if (isLeftoverSave(name, tableNames) && ::unlink(entry.path().c_str()) == 0) ++removed;
  }
  return removed;
}

std::vector<std::string> tablesWithLeftoverSaves(const std::filesystem::path& directory) {
  std::vector<std::string> tables;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
    const std::string name = entry.path().filename().string();
    const std::size_t infix = name.find(kSavingInfix);
    if (infix == std::string::npos || infix < 2) continue;
    const std::string table = name.substr(1, infix - 1);
    const std::array candidate{table};
    if (isLeftoverSave(name, candidate) && std::find(tables.begin(), tables.end(), table) == tables.end())
      tables.push_back(table);
  }
  return tables;
}

int saveTableFile(const std::filesystem::path& file, FileHeader& header,
                  std::span<const std::uint8_t> image, const FileCalls& calls, int* cause) {
  setHeaderFor(header, image);
  int failedErrno = 0;
  const int code = replaceTableFile(file, header, image, calls, failedErrno);
  if (cause != nullptr) *cause = code == 0 ? 0 : failedErrno;
  return code;
}

}  // namespace tembrola::tables
