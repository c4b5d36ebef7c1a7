// Nothing lost in a real terminal: the keys that used to end or freeze the program are keys,
// a closed terminal window saves what is open, and a full disk still takes a leave.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fstream>

#include "e2e_support.h"

namespace tembrola::testing {
namespace {

using NothingLostInTerminal = ProgramInTerminal;

std::string trimmedText(const shell::EntryRecord& record) {
  std::string text = record.eventText();
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Ctrl+C, Ctrl+\, Ctrl+Z, Ctrl+S and Ctrl+Q in tmux's key names.
const std::vector<std::string> kFormerSignalKeys{"C-c", "C-\\", "C-z", "C-s", "C-q"};

TEST_F(NothingLostInTerminal, FormerSignalKeysAreKeysOnTheListAndInTheEditor) {
  prepareCalendars({{'1', "Work"}}, {dailyEntries(3)});
  start("1991-06-15");
  waitFor("1-Work");
  keys({"1"});
  waitFor("Entry 3");
  for (const std::string& key : kFormerSignalKeys) keys({key});  // ignored on the list
  keys({"a"});  // still answering
  waitFor("░░░");  // the entry form's date field
  type("12/05");
  type("t");
  for (const std::string& key : kFormerSignalKeys) keys({key});
  waitFor("♥∟→‼◄");  // written as their glyphs, like every control character
  keys({"Enter"});
  waitFor("Entries: 4");
  leaveCalendarAndExit();

  const auto saved = entriesOf("TEMBROL1.DTE");
  ASSERT_EQ(saved.size(), 4u);
  EXPECT_EQ(trimmedText(saved[3]), "\x03\x1c\x1a\x13\x11");
}

TEST_F(NothingLostInTerminal, ClosingTheTerminalSavesTheOpenCalendarAndCleansUp) {
  prepareCalendars({{'1', "Work"}}, {{}});
  start("1991-06-15");
  waitFor("1-Work");
  keys({"1"});
  waitFor("Entries: 0");
  keys({"a"});
  type("12/05");
  type("t");
  type("Dentist");
  keys({"Enter"});
  waitFor("Entries: 1");
  session->killSession();

  const auto lock = folder.path() / "TEMBROLA.LCK";
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return !std::filesystem::exists(lock); })) << "the program still runs";
  const auto saved = entriesOf("TEMBROL1.DTE");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(trimmedText(saved[0]), "Dentist");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "WORK.DAT"));
}

// A data folder on a small file system of its own, filled up by the test.
class FullDiskInTerminal : public ProgramInTerminal {
 protected:
  void SetUp() override {
    ProgramInTerminal::SetUp();
    if (IsSkipped()) return;
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    disk = folder.path() / "disk";
    std::filesystem::create_directory(disk);
    if (::mount("tembrola-test", disk.c_str(), "tmpfs", 0, "size=96k") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs here";
    mounted = true;
  }
  void TearDown() override {
    session.reset();
    if (mounted) ::umount2(disk.c_str(), MNT_DETACH);
  }

  // Fills the file system until `keep` bytes are left.
  void fillUpTo(std::uintmax_t keep) {
    struct statvfs fs {};
    ASSERT_EQ(::statvfs(disk.c_str(), &fs), 0);
    const std::uintmax_t free = fs.f_bavail * fs.f_frsize;
    ASSERT_GT(free, keep);
    std::ofstream(disk / "filler", std::ios::binary) << std::string(free - keep, 'f');
  }

  std::filesystem::path disk;
  bool mounted = false;
};

TEST_F(FullDiskInTerminal, LeavingAnEditedCalendarKeepsTheEdit) {
  prepareCalendars({{'1', "Work"}}, {dailyEntries(3)});
  for (const char* name : {"TEMBROLA.DIR", "TEMBROL1.DTE"})
    std::filesystem::copy_file(folder.path() / name, disk / name);
  fillUpTo(12 * 1024);  // room for the lock, not for a second copy of the calendar
  session = std::make_unique<TmuxSession>(TmuxOptions{
      {"'" + programPath() + "' -d '" + disk.string() + "'; echo \"[exit status $?]\""},
      folder.path(),
      {{"ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0"}}});
  waitFor("1-Work");
  keys({"1"});
  waitFor("Entry 3");
  keys({"d"});
  waitFor("Delete (y/N)");
  keys({"y"});
  waitFor("Entries: 2");
  leaveCalendarAndExit();

  tables::TableEngine engine(disk);
  ASSERT_EQ(engine.load(shell::kCalendarTable, "TEMBROL1.DTE"), 0);
  std::string first = slotBytes(engine, shell::kCalendarTable, 1);
  engine.save(shell::kCalendarTable, "TEMBROL1.DTE");
  EXPECT_EQ(first.substr(8, 7), "Entry 2") << "the deleted first entry is gone from the file";
  for (const auto& entry : std::filesystem::directory_iterator(disk))
    EXPECT_EQ(entry.path().filename().string().find(".saving."), std::string::npos) << entry.path();
}

TEST_F(FullDiskInTerminal, CreateAsksToMakeRoomAndCancelLeavesNoEmptyFile) {
  prepareCalendars({{'1', "Work"}}, {dailyEntries(3)});
  for (const char* name : {"TEMBROLA.DIR", "TEMBROL1.DTE"})
    std::filesystem::copy_file(folder.path() / name, disk / name);
  fillUpTo(12 * 1024);  // room for the lock, not for a new calendar
  session = std::make_unique<TmuxSession>(TmuxOptions{
      {"'" + programPath() + "' -d '" + disk.string() + "'; echo \"[exit status $?]\""},
      folder.path(),
      {{"ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0"}}});
  waitFor("1-Work");
  keys({"c"});
  waitFor("Cannot save TEMPKEY.KEY: No space left on device (error 28)");
  waitFor("Make room, then: R-Retry  C-Cancel  G-Give up");
  keys({"r"});  // still full: asked again
  ASSERT_TRUE(TmuxSession::waitUntil([&] {
    const std::string screen = session->capture();
    std::size_t count = 0;
    for (std::size_t at = screen.find("Cannot save TEMPKEY.KEY"); at != std::string::npos;
         at = screen.find("Cannot save TEMPKEY.KEY", at + 1))
      ++count;
    return count == 2;
  })) << session->capture();
  keys({"c"});
  waitFor("Enter Calendar Number or Option:");
  EXPECT_FALSE(std::filesystem::exists(disk / "TEMPKEY.KEY"));

  std::filesystem::remove(disk / "filler");  // room made: the next create goes through
  keys({"c"});
  waitFor("Enter Title:");
  type("Home");
  keys({"Enter"});
  waitFor("2-Home");
  keys({"x"});
  waitForExit(0);
  EXPECT_FALSE(std::filesystem::exists(disk / "TEMPKEY.KEY"));
  EXPECT_EQ(std::filesystem::file_size(disk / "TEMBROL2.DTE"), 20087u);
}

}  // namespace
}  // namespace tembrola::testing
