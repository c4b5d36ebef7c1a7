// A directory's settings record -> the printer codes and highlight range the program reads
// from it, shown and changed at printer setup (P) and the highlight setting (S). The first
// 30 bytes are the record; the rest are keys typed at the screen.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data_folder_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tembrola;
  static const fuzz::ScratchFolder folder;
  constexpr std::size_t kRecord = directory::directory_layout::kRecordLength;
  std::string settings(reinterpret_cast<const char*>(data), std::min(size, kRecord));
  settings.resize(kRecord, ' ');
  const std::string_view keys(reinterpret_cast<const char*>(data) + std::min(size, kRecord), size - std::min(size, kRecord));
  const std::string directory = fuzz::directoryBytes(folder, settings);
  fuzz::resetFolder(folder, directory, "");
  fuzz::runProgram(folder, shell::Step::kLoadDirectory, keys);
  return 0;
}
