// A directory's settings record -> the printer codes and highlight range the program reads
// from it, shown and changed at printer setup (P) and the highlight setting (S). The first
// 30 bytes are the record; the rest are keys typed at the screen.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data_folder_support.h"
#include "tables/table_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tembrola;
  static const fuzz::ScratchFolder folder;
  static const std::string blankSettings = fuzz::directoryBytes(folder, directory::blankRecord());
  constexpr std::size_t kRecord = directory::directory_layout::kRecordLength;
  // Where the settings record stands in the file: file header, table header, slots before it.
  constexpr std::size_t kSettingsOffset = tables::layout::kFileHeaderSize + tables::layout::kFirstSlotOffset +
                                          (directory::directory_layout::kSettingsSlot - 1) * kRecord;
  const std::size_t recordBytes = std::min(size, kRecord);
  std::string directory = blankSettings;
  directory.replace(kSettingsOffset, recordBytes, reinterpret_cast<const char*>(data), recordBytes);
  const std::string_view keys(reinterpret_cast<const char*>(data) + recordBytes, size - recordBytes);
  fuzz::resetFolder(folder, directory, "");
  fuzz::runProgram(folder, shell::Step::kLoadDirectory, keys);
  return 0;
}
