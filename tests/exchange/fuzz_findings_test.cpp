// Inputs the fuzz targets (fuzz/) found a fault with, each as the reader the program uses
// meets it: the fault stays mended.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "exchange/event_revision.h"
#include "exchange/ical_import.h"
#include "support/temp_folder.h"

namespace tembrola::exchange {
namespace {

// The inputs kept in fuzz/regressions/TARGET.
std::vector<std::filesystem::path> regressions(const char* target) {
  const std::filesystem::path folder =
      std::filesystem::path(TEMBROLA_TEST_FIXTURES).parent_path().parent_path().parent_path() / "fuzz" / "regressions" / target;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
  return files;
}

// Each iCalendar input a target found a fault with is read as an import reads it.
TEST(FuzzFindings, EveryKeptIcalendarInputIsReadWithinItsRoom) {
  const auto files = regressions("ical_import");
  EXPECT_FALSE(files.empty());
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const ReadOptions options{defaultImportWindow(shell::makeToday("01-15-2027")), 500};
    const auto reading = readICalendar(testing::fileBytes(file), options);
    if (const auto* events = std::get_if<EventReading>(&reading)) {
      EXPECT_LE(events->entries.size(), 500u);
    }
  }
}

// fuzz/regressions/event_revision/dtend-without-zone-name: a DTEND whose TZID parameter
// lost its '=' took a null zone name for a std::string.
TEST(FuzzFindings, AnEventMovedWhoseDtendNamesNoZoneIsChangedWithoutAFault) {
  const std::string object =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:w\r\n"
      "DTSTART;TZID=Europe/Berlin:20270105T093000\r\n"
      "DTEND;TZIDFREQ=WEEKLYurope/Berlin:20270105T093000\r\n"
      "DTEND;TZID=Eur&&&&&&&&&&&&&&&T=10\r\nSUMMARY:Standup\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  ObjectRevision revision;
  revision.change = EntryChange{{2027, 1, 5, 'T', "09:30 Standup", 570}, {2027, 10, 22, 'T', "09:30 Standup", 570}};
  const auto revised = reviseEventObject(object, revision, 1'800'000'000);
  ASSERT_TRUE(std::holds_alternative<std::string>(revised)) << std::get<ReadError>(revised).message;
  EXPECT_NE(std::get<std::string>(revised).find("DTSTART;TZID=Europe/Berlin:20271022T093000"), std::string::npos)
      << std::get<std::string>(revised);
}

// Each server object a target found a fault with is revised as a sync changes it: its
// first entry moved to another day, and to another time.
TEST(FuzzFindings, EveryKeptServerObjectIsRevisedWithoutAFault) {
  const auto files = regressions("event_revision");
  EXPECT_FALSE(files.empty());
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string bytes = testing::fileBytes(file);
    const std::string object = bytes.substr(1);  // the target's first byte chooses the change
    ObjectRevision revision;
    revision.change = EntryChange{{2027, 1, 5, 'T', "09:30 Standup", 570}, {2027, 10, 22, 'T', "10:15 Standup", 615}};
    const auto revised = reviseEventObject(object, revision, 1'800'000'000);
    ASSERT_TRUE(std::holds_alternative<std::string>(revised)) << std::get<ReadError>(revised).message;
    EXPECT_NE(std::get<std::string>(revised).find("20271022T101500"), std::string::npos) << std::get<std::string>(revised);
  }
}

}  // namespace
}  // namespace tembrola::exchange
