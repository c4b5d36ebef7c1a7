// The built program's import against hostile and careless files, each run under limits of
// memory and processor time a runaway would break: the calendar's bytes, the status, and
// the messages (no escape, bell, CSI or C1 byte reaches the terminal).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "support/calendar_builder.h"
#include "support/command_run.h"
#include "support/temp_folder.h"
#include "e2e/e2e_support.h"

namespace tembrola::testing {
namespace {

constexpr const char* kHead = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n";
constexpr const char* kTail = "END:VCALENDAR\r\n";
constexpr int kMemoryLimitKb = 768 * 1024;
constexpr int kCpuSeconds = 60;

bool sanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

std::string event(const std::string& uid, const std::string& lines) {
  return "BEGIN:VEVENT\r\nUID:" + uid + "\r\n" + lines + "END:VEVENT\r\n";
}

// Events that repeat every second or minute without end, from 2015.
std::string endless(int count, const char* frequency) {
  std::string text = kHead;
  for (int n = 0; n < count; ++n)
    text += event(std::to_string(n), "DTSTART:20150101T000000Z\r\nRRULE:FREQ=" + std::string(frequency) +
                                         "\r\nSUMMARY:Tick " + std::to_string(n) + "\r\n");
  return text + kTail;
}

// Bytes a terminal acts on: ESC, BEL, the other C0 controls but line end, and C1 (as
// single bytes or as UTF-8).
bool holdsControl(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte < 0x20 && byte != '\n') || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      return true;
  }
  return false;
}

class HostileImport : public ::testing::Test {
 protected:
  void SetUp() override {
    if (programPath().empty()) GTEST_SKIP() << "the program was not built";
    prepareCalendarFolder(folder.path(), {{'1', "Work"}},
                          std::vector<std::vector<shell::EntryRecord>>{makeEntries({{2026, 6, 1, 'T', "Meeting"}})});
  }

  // The import of `file` under the limits (the memory limit only where no sanitizer
  // reserves its shadow memory).
  CommandResult import(const std::string& file, const std::vector<std::string>& more = {}) {
    const std::string limits = (sanitized() ? std::string() : "ulimit -v " + std::to_string(kMemoryLimitKb) + " && ") +
                               "ulimit -t " + std::to_string(kCpuSeconds) + " && exec \"$0\" \"$@\"";
    std::vector<std::string> arguments{"-c", limits, programPath(), "-d", folder.path().string(), "import", "1", file};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return runCommand("/bin/sh", arguments, "", {"TZ=UTC"});
  }

  std::string write(const std::string& bytes) {
    const auto path = folder.path() / "in.ics";
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path.string();
  }

  std::string calendarBytes() { return fileBytes(folder.path() / "TEMBROL1.DTE"); }

  TempFolder folder;
};

TEST_F(HostileImport, FilesThatChangeNothingSayWhyWithoutControlBytes) {
  struct Case {
    const char* name;
    std::string file;  // a path, or the bytes of a file to write
    bool isPath;
    const char* message;  // part of standard error
  };
  const std::string late = "DTSTART;VALUE=DATE:20270105\r\n";
  const std::vector<Case> cases{
      {"escape sequences in a SUMMARY", std::string(kHead) +
           event("a", "SUMMARY:\x1b]0;PWNED\x07\x1b[2J\xc2\x9b" "1m\r\n") + kTail, false,
       "\"\\x1b]0;PWNED\\x07\\x1b[2J\\u009b1m\" has no DTSTART; skipped"},
      {"30 February", std::string(kHead) + event("a", "DTSTART;VALUE=DATE:20270230\r\nSUMMARY:Feb\r\n") + kTail, false,
       "not a date: 20270230; skipped"},
      {"31 April", std::string(kHead) + event("a", "DTSTART;VALUE=DATE:20270431\r\nSUMMARY:Apr\r\n") + kTail, false,
       "not a date: 20270431; skipped"},
      {"month 13", std::string(kHead) + event("a", "DTSTART;VALUE=DATE:20271301\r\nSUMMARY:M13\r\n") + kTail, false,
       "not a date"},
      {"hour 25", std::string(kHead) + event("a", "DTSTART:20270105T250000\r\nSUMMARY:H25\r\n") + kTail, false,
       "not a date: 20270105T250000; skipped"},
      {"a title of 10000 characters",
       std::string(kHead) + event("a", late + "SUMMARY:" + std::string(10000, 'y') + "\r\n") + kTail, false,
       "10000 characters"},
      {"endless zeros", "/dev/zero", true, "more than 64 MB"},
      {"a cut UTF-8 character in a quote", std::string(kHead) + event("a", "SUMMARY:" + std::string(39, 'x') +
                                                                              "\xc3\xa9\xc3\xa9\r\n") + kTail,
       false, "xxx\xc3\xa9...\" has no DTSTART"},
  };
  const std::string before = calendarBytes();
  for (const Case& bad : cases) {
    SCOPED_TRACE(bad.name);
    const CommandResult result = import(bad.isPath ? bad.file : write(bad.file));
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find(bad.message), std::string::npos) << result.err;
    EXPECT_FALSE(holdsControl(result.err)) << result.err;
    EXPECT_FALSE(holdsControl(result.out)) << result.out;
    EXPECT_EQ(calendarBytes(), before);
  }
}

TEST_F(HostileImport, AFarYearIsOutOfRangeAndStrayEndLinesLoseNoEvent) {
  const std::string text = std::string(kHead) + event("far", "DTSTART;VALUE=DATE:99990101\r\nSUMMARY:Far\r\n") +
                           "END:VEVENT\r\nEND:VCALENDAR\r\n" +
                           event("after", "DTSTART;VALUE=DATE:20270105\r\nSUMMARY:After the stray lines\r\n") + kTail;
  const CommandResult result = import(write(text), {"--from", "2026-01-01"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Work: 1 added, 0 already there, 0 before 2026-01-01, 1 out of range, 0 did not fit, 0 skipped"
                        " (1 year marker made)\n");
  EXPECT_NE(result.err.find("line 9: \"END:VEVENT\" closes nothing and was left out; the event \"After the stray "
                            "lines\" after it is read"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("the event \"After the stray lines\" stands after the end of the calendar"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find("icalparser"), std::string::npos) << result.err;  // the parser's own words stay out
}

TEST_F(HostileImport, EndlessRepeatsFillTheCalendarFromTheWindowWithinTheLimits) {
  struct Case {
    int count;
    const char* frequency;
    int lastKept;  // the last event with an entry at 00:00: each entry a minute, the earliest first
  };
  for (const auto& [count, frequency, lastKept] : {Case{200, "MINUTELY", 199}, Case{2000, "SECONDLY", 499}}) {
    SCOPED_TRACE(frequency);
    prepareCalendarFolder(folder.path(), {{'1', "Work"}}, std::vector<std::vector<shell::EntryRecord>>{{}});
    const CommandResult result = import(write(endless(count, frequency)), {"--from", "2026-01-01"});
    EXPECT_EQ(result.status, 1) << result.err;  // the calendar ran full
    EXPECT_NE(result.out.find("Work: 500 added"), std::string::npos) << result.out;
    EXPECT_NE(result.err.find("the calendar is full (500 entries)"), std::string::npos) << result.err;
    // The earliest minutes of 1 January 2026 (UTC), every event in each.
    const std::string bytes = calendarBytes();
    EXPECT_NE(bytes.find("00:00 Tick 0 "), std::string::npos);
    EXPECT_NE(bytes.find("00:00 Tick " + std::to_string(lastKept) + " "), std::string::npos);
    EXPECT_EQ(bytes.find("Tick " + std::to_string(lastKept + 1) + " "), std::string::npos);
  }
}

// Rules of seconds, minutes and hours that never match, and a to-do closed by a misspelt END
// among good events: the events come in, the broken to-do is named, nothing runs long.
TEST_F(HostileImport, RulesThatNeverMatchAndABrokenToDoCostNothingAndLoseNoEvent) {
  std::string text = kHead;
  for (int n = 0; n < 10; ++n)
    text += event("never" + std::to_string(n), std::string("DTSTART:20270101T000000Z\r\nRRULE:FREQ=") +
                                                   (n % 3 == 0 ? "SECONDLY" : n % 3 == 1 ? "MINUTELY" : "HOURLY") +
                                                   ";BYMONTH=2;BYMONTHDAY=30\r\nSUMMARY:Never\r\n");
  text += "BEGIN:VTODO\r\nUID:t\r\nSUMMARY:Milk\r\nEND:VTOOD\r\n";
  text += event("kept", "DTSTART;VALUE=DATE:20270105\r\nSUMMARY:Kept\r\n") + kTail;
  // Under the CPU limit: once, one such rule stepped inside libical for minutes.
  const CommandResult result = import(write(text), {"--from", "2026-01-01"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Work: 2 added, 9 already there"), std::string::npos) << result.out;
  EXPECT_NE(result.err.find("the VTODO \"Milk\" that begins on line 64 ends with \"END:VTOOD\"; it was left out"),
            std::string::npos)
      << result.err;
}

}  // namespace
}  // namespace tembrola::testing
