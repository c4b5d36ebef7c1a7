#include "directory/first_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "directory/directory_records.h"
#include "shell/app.h"
#include "tables/table_file.h"
#include "tables/table_image.h"
#include "tables/table_slots.h"

namespace tembrola::directory {

namespace {
constexpr char kNoHighlight = '\0';
constexpr std::string_view kRecoveredTitle = "Recovered ";

std::string settingsRecord() {
  std::string record = blankRecord();
  record[directory_layout::kHighlightRange] = kNoHighlight;
  return record;
}

void putRecord(tables::OpenTable& table, int slot, const std::string& record) {
  tables::Slots slots(table);
  std::memcpy(slots.at(slot), record.data(), record.size());
}

// The calendar files already in the folder, each listed in the slot of its digit, so that
// nothing disappears from view when the directory was lost. Slots between them are marked
// deleted, as if their calendars had been deleted: a never used slot would end the list.
void listRecoveredCalendars(const std::filesystem::path& folder, tables::OpenTable& table) {
  int lastListed = 0;
  for (int slot = 1; slot <= shell::kMaxCalendars; ++slot) {
    const char digit = static_cast<char>('0' + slot);
    std::string name = calendarFileName(digit);
    name.erase(name.find(' '));
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(folder / name, ec))) continue;
    putRecord(table, slot, digit + shell::App::padded(std::string(kRecoveredTitle) + digit, shell::kTitleWidth));
    lastListed = slot;
  }
  tables::Slots slots(table);
  for (int slot = 1; slot < lastListed; ++slot)
    if (slots.at(slot)[0] == tables::layout::kNeverUsed) slots.at(slot)[0] = tables::layout::kDeleted;
}

// An existing directory must be one the program can read; a dangling link or an unreadable
// file is reported, never replaced by a new, empty directory.
bool checkExisting(const std::filesystem::path& target, std::string& problem) {
  std::error_code ec;
  const auto linkStatus = std::filesystem::symlink_status(target, ec);
  if (std::filesystem::is_symlink(linkStatus) && !std::filesystem::exists(std::filesystem::status(target, ec))) {
    problem = std::string(kDirectoryFileName) + " is a link to a missing file (" +
              std::filesystem::read_symlink(target, ec).string() + ")";
    return false;
  }
  const int fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    problem = "cannot read " + std::string(kDirectoryFileName) + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  return true;
}
}  // namespace

bool ensureDirectoryFile(const std::filesystem::path& folder, std::string& problem) {
  const auto target = folder / kDirectoryFileName;
  std::error_code ec;
  const auto linkStatus = std::filesystem::symlink_status(target, ec);
  if (std::filesystem::exists(linkStatus)) return checkExisting(target, problem);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    problem = "cannot read " + std::string(kDirectoryFileName) + ": " + ec.message();
    return false;
  }

  using namespace directory_layout;
  const tables::TableShape shape{kKeyLength, kSlotCount, tables::paragraphsFor(kSlotCount, kRecordLength),
                                 kRecordLength};
  tables::OpenTable table = tables::OpenTable::adopt(tables::makeEmptyImage(shape));
  putRecord(table, kSettingsSlot, settingsRecord());
  listRecoveredCalendars(folder, table);
  if (const int result = tables::writeNewTableFile(target, table.image); result != 0) {
    problem = "cannot make " + std::string(kDirectoryFileName) + " (result code " + std::to_string(result) + ")";
    return false;
  }
  return true;
}

}  // namespace tembrola::directory
