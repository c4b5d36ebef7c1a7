// Inputs the fuzz targets (fuzz/) found a fault with, each as the reader the program uses
// meets it: the fault stays mended.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "exchange/event_revision.h"

namespace tembrola::exchange {
namespace {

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

}  // namespace
}  // namespace tembrola::exchange
