// Moving a record table between its file and memory: making a new empty table
// file, reading one into an image, and writing an image back. The file is a
// 7-byte file header followed by the image byte for byte (table_layout.h).
//
// Every function returns a result code: 0, or the base of the step that failed
// plus the errno value of the failed request, so the step can be read from the
// code (a missing file gives 1002 on load and 2002 on save). Two conditions
// that the system reports no errno for have numbers of their own:
//   kShortFileError (EIO, 5): the file ends before its header or its image
//     does: 1105 (header) or 1205 (image);
//   kBadTableError (EINVAL, 22): the header does not describe a usable table
//     (image length not 16 * the size field, or under 32 bytes; record length
//     0 or above 47; key length 0 or above the record length; slots that do
//     not fit the image): 1222 on load, 1322 from createTableFile;
//   kNotAFileError (ENODEV, 19): the name is a named pipe, a device or a
//     socket, refused without waiting on it: 1019 on load, 2019 on save.
//
// A table file is not torn by a crash: writing builds the whole new file (file header,
// image, and whatever bytes lay behind the image in the old file) in a
// temporary file of the same directory, flushes it to disk and renames it over
// the old name. The old file must exist: writing never creates a table file.
// A symbolic link is written through: its target gets the new content and the
// link stays. When no new copy can be made for want of room or of leave to add
// a file to the folder, the file is rewritten in place instead (its length does
// not change, so it needs no new room) and flushed; only a failure or a crash in
// the middle of that last resort can leave the file torn.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

#include "tables/table_image.h"
#include "tables/table_layout.h"

namespace tembrola::tables {

// Result code bases; each names the failing step.
inline constexpr int kLoadOpenFailed = 1000;    // opening the file for reading
inline constexpr int kLoadHeaderFailed = 1100;  // reading the 7-byte file header
inline constexpr int kLoadImageFailed = 1200;   // reading or checking the image
inline constexpr int kMemoryFailed = 1300;      // reserving memory (load, create)
inline constexpr int kSaveOpenFailed = 2000;    // opening the file (or its replacement) for writing
inline constexpr int kSaveHeaderFailed = 2100;  // writing the file header
inline constexpr int kSaveImageFailed = 2200;   // writing image and tail, flushing, replacing
inline constexpr int kSaveReleaseFailed = 2300; // releasing memory (never happens here)

inline constexpr int kShortFileError = 5;   // EIO
inline constexpr int kBadTableError = 22;   // EINVAL
inline constexpr int kNotAFileError = 19;   // ENODEV: a pipe, device or socket, never opened for long

// Permissions of a table file the program makes.
inline constexpr unsigned kNewFileMode = 0644;
// The bytes behind an image are carried over in pieces of this size.
inline constexpr long kTailPieceBytes = 1 << 20;

// Name under which createTableFile writes a new table file.
inline constexpr const char* kNewTableFileName = "TEMPKEY.KEY";
// A save writes ".NAME.saving.XXXXXX" beside the file NAME before renaming it over NAME.
inline constexpr const char* kSavingInfix = ".saving.";

using FileHeader = std::array<std::uint8_t, layout::kFileHeaderSize>;

// The file system calls a write goes through. The default forms call the
// system; a test replaces one to fail or stop a write part way, the way a
// full disk or a crash would. Each behaves like its POSIX namesake (-1 and
// errno on failure); an exception thrown from one passes through unchanged
// and stands for the process dying at that point.
struct FileCalls {
  std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
  std::function<int(int fd)> sync;
  std::function<int(const char* from, const char* to)> rename;

  static FileCalls system();
};

// Writes a new empty table of the given shape into the existing file
// "TEMPKEY.KEY" of the directory: the file header, then the image with its
// dirty flag set and every slot never used. Returns 0, 1300 + EINVAL for an
// unusable shape, or a 2000..2200 code for the write (2002 when the file does
// not exist). `cause`, when given, gets the errno value behind a failed write (0
// otherwise), as for saveTableFile.
int createTableFile(const std::filesystem::path& directory, const TableShape& shape,
                    const FileCalls& calls = FileCalls::system(), int* cause = nullptr);

// The same with the four arguments passed by reference as the callers hold
// them; the result code comes back in keyLength.
void createTableFile(const std::filesystem::path& directory, std::int16_t& recordLength,
                     std::int16_t& paragraphs, std::int16_t& keyLength,
                     std::int16_t& slotCount);

// Reads a table file. On success the file header is in `header` and the image
// (length from the header, checked with checkImage) in `image`. On failure
// `image` is left empty; `header` holds the file's header once it was read.
int loadTableFile(const std::filesystem::path& file, FileHeader& header,
                  std::vector<std::uint8_t>& image);

// Replaces the existing table file with `header` and `image`, keeping the
// bytes that lay behind the image in the old file. Sets the header's marker
// byte and length field from the image first; its other bytes go out as they
// are. On a failure the old file is left exactly as it was, unless the rewrite
// in place, tried when no copy fits, fails part way.
// `cause`, when given, gets the errno value behind a failure (0 on success): the
// result code alone cannot always tell it, since errno values reach 100.
// REQUIRES: checkImage(image) == 0.
int saveTableFile(const std::filesystem::path& file, FileHeader& header,
                  std::span<const std::uint8_t> image,
                  const FileCalls& calls = FileCalls::system(), int* cause = nullptr);

// Writes a table file that does not exist yet, once: the image (saved clean) goes to a
// temporary file that is flushed and renamed to `file` (never over an existing one), then
// the folder is flushed. 0 or a 2000..2200 result code; nothing is left on failure.
int writeNewTableFile(const std::filesystem::path& file, std::span<const std::uint8_t> image,
                      const FileCalls& calls = FileCalls::system());

// Removes what saves killed part way left in the data folder: the temporary copies of the
// table files named. Gives how many were removed. REQUIRES: the folder lock is held, so no
// save of another run is in progress.
int removeLeftoverSaves(const std::filesystem::path& directory, std::span<const std::string> tableNames);
// The table files ("TEMBROL1.DTE") that saves killed part way left copies of, found in one
// listing of the folder; nothing is removed or locked.
std::vector<std::string> tablesWithLeftoverSaves(const std::filesystem::path& directory);

}  // namespace tembrola::tables
