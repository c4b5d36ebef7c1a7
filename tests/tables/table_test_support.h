// Helpers for the table tests: a temporary directory per test and table
// images and files built byte by byte, independently of the code under test.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace tembrola::tables::testing {

using Bytes = std::vector<std::uint8_t>;

// A fresh directory under the system's temporary directory, removed at the end.
class TempDir {
 public:
  // Picks a random 64-bit suffix and retries whenever create_directory returns false because that
  // name already exists, so each object ends up owning a directory it created itself.
  TempDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    do {
      path_ = std::filesystem::temp_directory_path() /
              ("tembrola-tables-" + std::to_string(random()));
    } while (!std::filesystem::create_directory(path_));
  }
  // Copying is disabled so that only one object removes the directory.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    // The error_code overload of remove_all keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Reads the whole file unchanged; a file that cannot be opened yields an empty vector.
inline Bytes readFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path& file, const Bytes& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Stores the low 16 bits little-endian: 0x1234 becomes 34 12. The bytes at at and at + 1 must
// already exist.
inline void putU16(Bytes& b, std::size_t at, int value) {
  b[at] = static_cast<std::uint8_t>(value & 0xFF);
  b[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// A table image laid out by hand: 16-byte header, slots, 0xFF filler.
inline Bytes makeImage(int keyLength, int slotCount, int paragraphs, int recordLength,
                       std::uint8_t dirty = 0) {
  // The image is paragraphs × 16 bytes of 0xFF filler, so paragraphs must be at least 1 to hold
  // the header. For example, 4 paragraphs gives 64 bytes. The header is zeroed before its fields
  // go in at offsets 0, 2, 4 and 6, with the dirty flag at 8.
  Bytes image(static_cast<std::size_t>(paragraphs) * 16, 0xFF);
  for (int i = 0; i < 16; ++i) image[static_cast<std::size_t>(i)] = 0;
  putU16(image, 0, keyLength);
  putU16(image, 2, slotCount);
  putU16(image, 4, paragraphs);
  putU16(image, 6, recordLength);
  image[8] = dirty;
  return image;
}

inline std::size_t slotOffset(int slot, int recordLength) {
  // Slots are numbered from 1 and start right after the header: slot 3 with recordLength 10 starts
  // at 16 + 2 × 10 = 36.
  return 16 + static_cast<std::size_t>(slot - 1) * static_cast<std::size_t>(recordLength);
}

inline void putSlot(Bytes& image, int slot, int recordLength, const std::string& record) {
  // Only record.size() bytes are written, so a shorter record leaves the rest of the slot as it
  // was.
  for (std::size_t i = 0; i < record.size(); ++i)
    image[slotOffset(slot, recordLength) + i] = static_cast<std::uint8_t>(record[i]);
}

inline std::string slotText(const Bytes& image, int slot, int recordLength) {
  const auto at = image.begin() + static_cast<std::ptrdiff_t>(slotOffset(slot, recordLength));
  // Returns exactly recordLength bytes, including any 0xFF filler.
  return std::string(at, at + recordLength);
}

// A table file: FD 00 00 00 00, the image length, the image, then `tail`.
inline Bytes makeFile(const Bytes& image, const Bytes& tail = {}) {
  Bytes file{0xFD, 0, 0, 0, 0, 0, 0};
  // Only the low 16 bits of the image length go into bytes 5 and 6. A 64-byte image gives 40 00
  // there and a file of 7 + 64 bytes plus the tail.
  putU16(file, 5, static_cast<int>(image.size()));
  file.insert(file.end(), image.begin(), image.end());
  file.insert(file.end(), tail.begin(), tail.end());
  return file;
}

inline std::vector<std::string> filesIn(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  // Collects bare file names in whatever order the directory iterator yields them.
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  return names;
}

}  // namespace tembrola::tables::testing
