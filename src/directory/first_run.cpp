#include "directory/first_run.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "directory/directory_records.h"
#include "shell/app.h"
#include "tables/table_engine.h"
#include "tables/table_file.h"
#include "tables/table_image.h"

namespace tembrola::directory {

namespace {
constexpr int kScratchTable = shell::kDirectoryTable;
constexpr char kNoHighlight = '\0';

std::string settingsRecord() {
  std::string record = blankRecord();
  record[directory_layout::kHighlightRange] = kNoHighlight;
  return record;
}
}  // namespace

bool ensureDirectoryFile(const std::filesystem::path& folder, std::string& problem) {
  const auto target = folder / kDirectoryFileName;
  std::error_code ec;
  if (std::filesystem::exists(target, ec)) return true;

  // Built under the scratch name and renamed into place, so a half-made directory is
  // never found by the next start.
  const auto scratch = folder / tables::kNewTableFileName;
  const int fd = ::open(scratch.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    problem = "cannot create " + scratch.string() + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);

  using namespace directory_layout;
  const tables::TableShape shape{kKeyLength, kSlotCount, tables::paragraphsFor(kSlotCount, kRecordLength),
                                 kRecordLength};
  tables::TableEngine engine(folder);
  std::string name = shell::App::padded(tables::kNewTableFileName, shell::kFileNameWidth);
  int result = tables::createTableFile(folder, shape);
  if (result == 0) result = engine.load(kScratchTable, name);
  if (result == 0) {
    engine.writeSlot(kScratchTable, kSettingsSlot, settingsRecord());
    result = engine.save(kScratchTable, name);
  }
  if (result != 0) {
    problem = "cannot make " + std::string(kDirectoryFileName) + " (result code " + std::to_string(result) + ")";
    return false;
  }
  std::filesystem::rename(scratch, target, ec);
  if (ec) {
    problem = "cannot make " + std::string(kDirectoryFileName) + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace tembrola::directory
