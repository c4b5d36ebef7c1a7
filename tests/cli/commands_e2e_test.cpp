// The built program's commands without screens on real data folders: list, agenda,
// export, import and print, the round trip through iCalendar, the folder lock, bad input
// and wrong usage.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>

#include "directory/first_run.h"
#include "monthprint/pdf_reader.h"
#include "platform/folder_lock.h"
#include "platform/lock_file.h"
#include "support/calendar_builder.h"
#include "support/command_run.h"
#include "support/ical_lines.h"
#include "support/temp_folder.h"
#include "e2e/e2e_support.h"

namespace tembrola::testing {
namespace {

// Each test gets its own TempFolder as the data folder. run puts -d and that folder before the
// command's words and runs the program with TZ=UTC; tests that need another environment, or no -d,
// call runCommand themselves.
class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here keeps every test body from running when no built program was found.
    if (programPath().empty()) GTEST_SKIP() << "the program was not built";
  }

  // A directory listing the calendars (digit, title) and a calendar file for each.
  void prepare(const std::vector<std::pair<char, std::string>>& calendars,
                 const std::vector<std::vector<shell::EntryRecord>>& entries) {
    prepareCalendarFolder(folder.path(), calendars, entries);
  }

  CommandResult run(std::vector<std::string> arguments, const std::string& input = "") {
    // The inserted pair goes first, ahead of the command word, as a user would type a global
    // option.
    arguments.insert(arguments.begin(), {"-d", folder.path().string()});
    return runCommand(programPath(), arguments, input, {"TZ=UTC"});
  }

  // Slots 1 up to the end marker of a calendar file.
  std::vector<std::string> entriesOf(const std::string& name) {
    // Opens the named calendar file through the table engine and copies each slot's bytes from
    // slot 1 until the end marker or slot 500, the number an import is shown below to fill. It
    // then saves the table again.
    tables::TableEngine engine(folder.path());
    EXPECT_EQ(engine.load(shell::kCalendarTable, name), 0);
    std::vector<std::string> out;
    for (int slot = 1; slot <= 500; ++slot) {
      const std::string bytes = slotBytes(engine, shell::kCalendarTable, slot);
      if (static_cast<unsigned char>(bytes[0]) == 0xFF) break;
      out.push_back(bytes);
    }
    engine.save(shell::kCalendarTable, name);
    return out;
  }

  std::string writeFile(const std::string& name, const std::string& bytes) {
    const auto path = folder.path() / name;
    // Binary mode writes CR LF pairs and high bytes unchanged; the unnamed stream is closed, and
    // its bytes flushed, at the end of the statement, before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  // The data folder that every prepare, run and file check in a test uses.
  TempFolder folder;
};

// The entries cover the round trip's hard cases: a comma, a semicolon and a backslash that
// iCalendar text must escape, a text of exactly 32 characters, high bytes that must come out as
// the accented text the export test checks, and two entries on one day.
std::vector<shell::EntryRecord> roundTripCalendar() {
  std::vector<shell::EntryRecord> entries = makeEntries({
      {2025, 11, 20, 'T', "Dentist, 10:00; bring card"},
      {2025, 12, 24, 'P', "Christmas Eve \\ family"},
      {2025, 12, 31, 'D', "Exactly thirty-two characters!!!"},
  });
  // There are seven entries in all, but the '*' year marker is not exported. The export test
  // counts 6 events, and the import reports 6 added and 1 year marker made, which gives back the
  // same slots.
  entries.push_back(makeEntry({2026, 1, 1, '*', "----- 2026 -----"}));
  for (const auto& entry : makeEntries({{2026, 1, 7, 'W', "\x9A" "berpr\x81" "fung der Jahresabschl\x81sse"},
                                        {2026, 2, 2, 'M', "Caf\x82 cr\x8Ame br\x96l\x82" "e"},
                                        {2026, 2, 2, 'T', "Second entry of the day"}}))
    entries.push_back(entry);
  return entries;
}

TEST_F(Commands, ListShowsNumberTitleAndEntryCountInDirectoryOrder) {
  prepare({{'1', "Work"}, {'2', "Gone"}, {'3', "Caf\x82 & Home"}},
          {makeEntries({{2026, 1, 5, 'T', "A"}, {2026, 1, 6, 'T', "B"}, {2026, 1, 7, 'T', "C"}}), {}, {}});
  {  // calendar 2 deleted as the directory screen does: its slot marked deleted
    tables::TableEngine engine(folder.path());
    ASSERT_EQ(engine.load(shell::kDirectoryTable, "TEMBROLA.DIR"), 0);
    engine.deleteSlot(shell::kDirectoryTable, 2);
    ASSERT_EQ(engine.save(shell::kDirectoryTable, "TEMBROLA.DIR"), 0);
  }
  // With slot 2 deleted, Café & Home is listed as number 2, so the numbers count live calendars in
  // directory order. Work has 4 characters, so 25 blanks reach 29, one blank separates, and 3
  // blanks right-align the count 3 in 4; Café & Home has 11, so 18 blanks.
  const CommandResult result = run({"list"});
  EXPECT_EQ(result.status, 0) << result.err;
  // Titles padded to 29 characters (not bytes), then the count right-aligned in 4.
  EXPECT_EQ(result.out, "1  Work" + std::string(25 + 1 + 3, ' ') + "3\n" +
                        "2  Café & Home" + std::string(18 + 1 + 3, ' ') + "0\n");
}

TEST_F(Commands, CommandsThatOnlyReadNeverWriteACalendarFile) {
  prepare({{'1', "Work"}}, {makeEntries({{2026, 1, 5, 'T', "A"}})});
  // A file saved with its dirty flag set (byte 8 of the table header, behind the 7-byte
  // file header): a save on release would rewrite it with the flag cleared.
  const auto calendar = folder.path() / "TEMBROL1.DTE";
  std::string bytes = fileBytes(calendar);
  bytes[7 + 8] = 1;
  std::ofstream(calendar, std::ios::binary | std::ios::trunc) << bytes;
  // The directory file is compared as well, so no command in the loop may save either file.
  const std::string directory = fileBytes(folder.path() / "TEMBROLA.DIR");
  const auto out = folder.path() / "out.prn";
  for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
           {"list"}, {"agenda"}, {"export", "1", "-"}, {"print", "1", "--from", "01/2026", out.string()}}) {
    SCOPED_TRACE(command[0]);
    const CommandResult result = run(command);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(fileBytes(calendar), bytes);
    EXPECT_EQ(fileBytes(folder.path() / "TEMBROLA.DIR"), directory);
  }
}

TEST_F(Commands, ExportThenImportIntoAnEmptyCalendarGivesTheSameEntries) {
  prepare({{'1', "Original"}, {'2', "Copy"}}, {roundTripCalendar(), {}});
  const std::string file = (folder.path() / "out.ics").string();
  const CommandResult exported = run({"export", "1", file});
  ASSERT_EQ(exported.status, 0) << exported.err;

  // Import names the calendar by its title in lowercase; --from 1980-01-01, the first day a
  // calendar holds, keeps any event from being counted as before.
  const CommandResult imported = run({"import", "copy", file, "--from", "1980-01-01"});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out,
            "Copy: 6 added, 0 already there, 0 before 1980-01-01, 0 out of range, 0 did not fit, 0 skipped"
            " (1 year marker made)\n");
  EXPECT_EQ(entriesOf("TEMBROL2.DTE"), entriesOf("TEMBROL1.DTE"));

  // The same file again adds nothing and leaves the file's bytes alone.
  const std::string before = fileBytes(folder.path() / "TEMBROL2.DTE");
  // The option now follows the calendar and uses the --from= form. With nothing added, the report
  // has no year-marker clause, and the file's bytes are checked unchanged.
  const CommandResult again = run({"import", "2", "--from=1980-01-01", file});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.out, "Copy: 0 added, 6 already there, 0 before 1980-01-01, 0 out of range, 0 did not fit, 0 skipped\n");
  EXPECT_EQ(fileBytes(folder.path() / "TEMBROL2.DTE"), before);
}

TEST_F(Commands, ExportToStandardOutputIsICalendarOurReaderAccepts) {
  prepare({{'1', "Original"}}, {roundTripCalendar()});
  // The title matches without regard to case and with its trailing blanks dropped; with no file
  // argument the text goes to standard output.
  const CommandResult result = run({"export", "original  "});  // trailing blanks ignored
  ASSERT_EQ(result.status, 0) << result.err;
  const FoldingReport folding = checkFolding(result.out);
  // Lines end in CR LF only, and after folding none exceeds 75 octets, the iCalendar line limit.
  EXPECT_TRUE(folding.crlfOnly);
  EXPECT_LE(folding.longestLine, 75u);
  const IcalComponent calendar = readComponents(result.out);
  EXPECT_EQ(calendar.kind, "VCALENDAR");
  ASSERT_EQ(calendar.children.size(), 6u);
  EXPECT_EQ(unescapeText(calendar.children[0].line("SUMMARY")->value), "Dentist, 10:00; bring card");
  // Child 4 is the fifth event, since the year marker produces none; its escaped SUMMARY unescapes
  // to the accented text of the high-byte entry.
  EXPECT_EQ(unescapeText(calendar.children[4].line("SUMMARY")->value), "Café crème brûlée");
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  // Counts every match, overlapping ones too, since each search starts one past the last match.
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Names in the folder that a replacement writing beside `file` would leave behind.
std::vector<std::string> leftoversBeside(const std::filesystem::path& file) {
  std::vector<std::string> found;
  // Only names starting with this hidden prefix built from the file's own name count, in the
  // file's own folder, so leftovers of other files are not listed.
  const std::string prefix = "." + file.filename().string() + ".writing.";
  for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path().filename().string());
  return found;
}

TEST_F(Commands, ExportKilledAtItsFirstWriteLeavesThePreviousExportWhole) {
  // The first export of 30 entries must exceed 4096 bytes, and the 40 entries prepared next make
  // more still, so the killed run is sure to write past its limit.
  prepare({{'1', "Work"}}, {makeEntries(dailyEntries(30))});
  const auto file = folder.path() / "work.ics";
  ASSERT_EQ(run({"export", "1", file.string()}).status, 0);
  const std::string previous = fileBytes(file);
  ASSERT_GT(previous.size(), 4096u);

  // A file size limit of one block: the first write past it ends the program by SIGXFSZ.
  prepare({{'1', "Work"}}, {makeEntries(dailyEntries(40))});
  // Under sh -c, the first argument after the script becomes $0 and the rest become $@, so exec
  // runs the program with its own arguments under the limits. ulimit -c 0 keeps the kill from
  // leaving a core file, and exec makes the status the program's.
  const CommandResult killed = runCommand(
      "/bin/sh", {"-c", "ulimit -c 0; ulimit -f 1; exec \"$0\" \"$@\"", programPath(), "-d", folder.path().string(),
                  "export", "1", file.string()},
      "", {"TZ=UTC"});
  EXPECT_NE(killed.status, 0);
  // The destination still holds the earlier export's bytes, so the killed run was writing
  // somewhere beside it, not into it.
  EXPECT_EQ(fileBytes(file), previous);

  // The next run removes what the killed one left and replaces the file.
  const CommandResult next = run({"export", "1", file.string()});
  EXPECT_EQ(next.status, 0) << next.err;
  // No file with the destination's prefix remains, so the run after the kill removed what the
  // killed run left.
  EXPECT_EQ(leftoversBeside(file), std::vector<std::string>{});
  // 40 events, one for each entry of the second prepare.
  EXPECT_EQ(occurrences(fileBytes(file), "BEGIN:VEVENT"), 40u);
}

TEST_F(Commands, ExportWritesThroughALinkAndStreamsIntoANamedPipe) {
  prepare({{'1', "Work"}}, {makeEntries(dailyEntries(3))});
  const std::string expected = run({"export", "1"}).out;
  ASSERT_EQ(occurrences(expected, "BEGIN:VEVENT"), 3u);
  const auto withoutStamps = [](std::string text) {  // DTSTAMP is the moment of the run
    // Each DTSTAMP line is erased together with its CR LF, the two bytes added past the line end,
    // so runs made at different moments compare equal.
    for (std::size_t at; (at = text.find("DTSTAMP:")) != std::string::npos;) text.erase(at, text.find("\r\n", at) - at + 2);
    return text;
  };

  // A link to a file, and a link to a file not yet there: the target gets the text.
  const auto real = folder.path() / "real.ics";
  std::ofstream(real) << "old";
  std::filesystem::create_symlink(real, folder.path() / "link.ics");
  // The dangling link's relative target resolves beside the link, so the export should create
  // new.ics in the data folder.
  std::filesystem::create_symlink("new.ics", folder.path() / "dangling.ics");
  for (const char* link : {"link.ics", "dangling.ics"}) {
    SCOPED_TRACE(link);
    const CommandResult result = run({"export", "1", (folder.path() / link).string()});
    EXPECT_EQ(result.status, 0) << result.err;
    // The link itself stays a link: the export wrote through it to the target instead of replacing
    // it.
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / link));
    EXPECT_EQ(withoutStamps(fileBytes(folder.path() / link)), withoutStamps(expected));
  }
  EXPECT_EQ(withoutStamps(fileBytes(folder.path() / "new.ics")), withoutStamps(expected));

  // A named pipe is written as a stream and stays a pipe.
  const auto pipe = folder.path() / "pipe.ics";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Opening a named pipe blocks until the other end opens too, so the reader runs on its own
  // thread while the program writes; reader.get() then waits for it to finish.
  auto reader = std::async(std::launch::async, [&pipe] { return fileBytes(pipe); });
  const CommandResult piped = run({"export", "1", pipe.string()});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(withoutStamps(reader.get()), withoutStamps(expected));
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_EQ(leftoversBeside(pipe), std::vector<std::string>{});

  // A device (a null device of the test's own, where one may be made) stays a device.
  const auto device = folder.path() / "null.ics";
  // Making a device node needs privileges the test may lack; when mknod fails, this part is left
  // out.
  if (::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0) {
    const CommandResult toDevice = run({"export", "1", device.string()});
    EXPECT_EQ(toDevice.status, 0) << toDevice.err;
    EXPECT_TRUE(std::filesystem::is_character_file(device));
    EXPECT_EQ(leftoversBeside(device), std::vector<std::string>{});
  }

  // /dev/stdout, a link the kernel follows to the pipe of this run's standard output.
  const CommandResult named = run({"export", "1", "/dev/stdout"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(withoutStamps(named.out), withoutStamps(expected));
}

TEST_F(Commands, ImportReadsStandardInputAndSaysWhatHappened) {
  prepare({{'1', "Work"}}, {makeEntries({{2026, 6, 1, 'T', "Meeting"}})});
  std::string events;
  // There are four components. Event 1 matches the existing Meeting on 1 June, event 2 is new,
  // event 3 falls in 2090, after the calendars' last year, and the VTODO is no event. The counts
  // add up to three, so the VTODO appears in none of them.
  for (const char* line : {"BEGIN:VEVENT\r\nUID:1\r\nDTSTART;VALUE=DATE:20260601\r\nSUMMARY:Meeting\r\nEND:VEVENT\r\n",
                           "BEGIN:VEVENT\r\nUID:2\r\nDTSTART;VALUE=DATE:20260602\r\nSUMMARY:Review\r\nEND:VEVENT\r\n",
                           "BEGIN:VEVENT\r\nUID:3\r\nDTSTART;VALUE=DATE:20900101\r\nSUMMARY:Far\r\nEND:VEVENT\r\n",
                           "BEGIN:VTODO\r\nUID:4\r\nDTSTART;VALUE=DATE:20260603\r\nSUMMARY:Todo\r\nEND:VTODO\r\n"})
    events += line;
  // The - argument names standard input, which the run's input argument feeds here.
  const CommandResult result =
      run({"import", "work", "-", "--from", "2026-01-01"},
          "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n" + events + "END:VCALENDAR\r\n");
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Work: 1 added, 1 already there, 0 before 2026-01-01, 1 out of range, 0 did not fit, 0 skipped\n");
  // The added event is stored with status T and the text of its SUMMARY.
  EXPECT_EQ(entriesOf("TEMBROL1.DTE"),
            (std::vector<std::string>{makeEntry({2026, 6, 1, 'T', "Meeting"}).whole(),
                                      makeEntry({2026, 6, 2, 'T', "Review"}).whole()}));
}

TEST_F(Commands, AFileOfMoreEventsThanFitKeepsTheEarliestAndFails) {
  prepare({{'1', "Work"}}, {{}});
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n";
  // 600 events, two a day from 1 January 2026, written latest first.
  for (int n = 599; n >= 0; --n) {
    // Event n falls on day n/2 counted from 1 January, so events 2k and 2k+1 share a day; because
    // n runs down, the later of each pair comes first in the file.
    const auto day = std::chrono::sys_days{std::chrono::year{2026} / 1 / 1} + std::chrono::days{n / 2};
    const std::chrono::year_month_day date{day};
    char line[160];
    std::snprintf(line, sizeof line,
                  "BEGIN:VEVENT\r\nUID:%d\r\nDTSTART;VALUE=DATE:%04d%02u%02u\r\nSUMMARY:Event %d\r\nEND:VEVENT\r\n", n,
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  n);
    text += line;
  }
  text += "END:VCALENDAR\r\n";
  const CommandResult result = run({"import", "1", writeFile("many.ics", text), "--from", "2026-01-01"});
  // Status 1 reports that 100 events did not fit, even though the 500 that did fit were saved.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "Work: 500 added, 0 already there, 0 before 2026-01-01, 0 out of range, 100 did not fit, 0 skipped\n");
  const auto entries = entriesOf("TEMBROL1.DTE");
  ASSERT_EQ(entries.size(), 500u);
  // Events 0..499 fit: the last day is day 249, 7 September 2026, its two events in file order.
  EXPECT_EQ(entries[498].substr(0, 6), shell::makeDateKey(46, 9, 7));
  EXPECT_EQ(entries[498].substr(8, 9), "Event 499");
  EXPECT_EQ(entries[499].substr(0, 6), shell::makeDateKey(46, 9, 7));
  EXPECT_EQ(entries[499].substr(8, 9), "Event 498");
  // Day 0 holds events 0 and 1, with 1 written first; the trailing blank in the expected text
  // rules out Event 10 to Event 19.
  EXPECT_EQ(entries[0].substr(8, 8), "Event 1 ");  // 1 January: event 1 comes first in the file
}

TEST_F(Commands, WhileTheProgramHoldsACalendarImportIsRefusedAndReadersStillRead) {
  prepare({{'1', "Work"}}, {makeEntries({{2026, 6, 1, 'T', "Meeting"}})});
  const std::string file = writeFile("in.ics",
                                     "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\nBEGIN:VEVENT\r\nUID:1\r\n"
                                     "DTSTART;VALUE=DATE:20260602\r\nSUMMARY:New\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  const std::string before = fileBytes(folder.path() / "TEMBROL1.DTE");
  std::string problem, heldBy;
  // What the full-screen program holds while calendar 1 is open on its entries screen.
  auto program = platform::FolderLock::acquire(folder.path(), problem);
  ASSERT_TRUE(program) << problem;
  auto calendar = platform::LockFile::tryTake(folder.path() / "TEMBROL1.LCK", "open in Tembrola", heldBy, problem);
  ASSERT_TRUE(calendar) << problem;

  const CommandResult imported = run({"import", "1", file});
  EXPECT_EQ(imported.status, 1);
  // The refusal names the calendar's title, the note given to tryTake and this test's own process
  // id, since this process holds the lock.
  EXPECT_NE(imported.err.find("Work is open in Tembrola (process " + std::to_string(::getpid()) + ")"),
            std::string::npos)
      << imported.err;
  EXPECT_EQ(imported.out, "");
  EXPECT_EQ(fileBytes(folder.path() / "TEMBROL1.DTE"), before);

  // Export, list and print read the calendar while the lock is held and still succeed, and the
  // calendar's bytes are checked unchanged after them.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"export", "1", (folder.path() / "out.ics").string()},
        {"list"},
        {"print", "1", "--from", "06/2026", (folder.path() / "out.prn").string()}}) {
    SCOPED_TRACE(command[0]);
    const CommandResult result = run(command);
    EXPECT_EQ(result.status, 0) << result.err;
  }
  EXPECT_NE(fileBytes(folder.path() / "out.ics").find("SUMMARY:Meeting"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "out.prn"));
  EXPECT_EQ(fileBytes(folder.path() / "TEMBROL1.DTE"), before);
}

TEST_F(Commands, BadInputSaysWhyAndLeavesTheCalendarsBytesAlone) {
  prepare({{'1', "Work"}}, {makeEntries({{2026, 6, 1, 'T', "Meeting"}})});
  const std::string head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  const std::vector<Case> cases{
      {"empty", "", "empty"},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xd8", 18), "not text"},
      {"no calendar", "BEGIN:VCARD\r\nFN:Anna\r\nEND:VCARD\r\n", "BEGIN:VCALENDAR"},
  };
  const std::string before = fileBytes(folder.path() / "TEMBROL1.DTE");
  for (const Case& bad : cases) {
    SCOPED_TRACE(bad.name);
    const CommandResult result = run({"import", "1", writeFile("bad.ics", bad.bytes)});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(bad.reason), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(fileBytes(folder.path() / "TEMBROL1.DTE"), before);
  }
  // A path with no file behind it fails with status 1 and a message saying it cannot be read, not
  // with a usage error.
  const CommandResult missing = run({"import", "1", (folder.path() / "nothing.ics").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
}

TEST_F(Commands, WrongUsageGivesTheUsageAndStatusTwo) {
  prepare({{'1', "Work"}}, {{}});
  // Each command is wrong in one way: an unknown title or number, a missing argument, a day that
  // does not exist or falls before 1980, an option without a value, an option the command lacks, a
  // non-number for --days, an unknown command word, or an extra argument.
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"export", "Play"}, {"export", "4"}, {"export"}, {"import", "1"},
        {"import", "1", "-", "--from", "2026-02-30"}, {"import", "1", "-", "--from", "1979-12-31"},
        {"import", "1", "-", "--from"}, {"import", "1", "-", "--until", "2027-01-01"},
        {"agenda", "--weeks", "2"}, {"agenda", "--days", "soon"}, {"agenda", "Nope"}, {"frobnicate"}, {"list", "x"}}) {
    SCOPED_TRACE(command[0] + (command.size() > 1 ? " " + command[1] : ""));
    const CommandResult result = run(command);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("Try 'tembrola --help'."), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("usage: tembrola"), std::string::npos) << "one line and a hint, not the usage";
    EXPECT_EQ(result.out, "");
  }
  // Given straight to the program, without -d, an unknown option before any command still gives
  // exactly the one-line message and the hint.
  const CommandResult unknownOption = runCommand(programPath(), {"--colour"});
  EXPECT_EQ(unknownOption.status, 2);
  EXPECT_EQ(unknownOption.err, "tembrola: unknown option --colour\nTry 'tembrola --help'.\n");
}

TEST_F(Commands, AFolderWithoutDirectoryHasNoCalendarsAndGetsNone) {
  // Nothing is prepared, so the folder is empty: list succeeds with a note on standard error,
  // while export and print fail with status 1.
  const CommandResult list = run({"list"});
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.err.find("no calendars here"), std::string::npos) << list.err;
  const CommandResult exported = run({"export", "1"});
  EXPECT_EQ(exported.status, 1);
  EXPECT_NE(exported.err.find("no calendars here"), std::string::npos) << exported.err;
  const CommandResult printed = run({"print", "1", (folder.path() / "out.prn").string()});
  EXPECT_EQ(printed.status, 1);
  EXPECT_NE(printed.err.find("no calendars here"), std::string::npos) << printed.err;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.prn"));
  // None of the three runs creates the directory file, the lock or the print file, so looking at
  // an empty folder leaves it empty.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "TEMBROLA.DIR"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "TEMBROLA.LCK"));
}

// Today's date as the program reads it (local time).
std::chrono::year_month_day localToday(int plusDays = 0) {
  // Builds today from the test process's local calendar fields, then adds plusDays as whole days
  // through sys_days, so that 30 June plus 3 gives 3 July.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  const auto today = std::chrono::sys_days{std::chrono::year{local.tm_year + 1900} /
                                           static_cast<unsigned>(local.tm_mon + 1) / static_cast<unsigned>(local.tm_mday)};
  return std::chrono::year_month_day{today + std::chrono::days{plusDays}};
}

PlannedEntry plannedOn(int plusDays, char status, const std::string& text) {
  const auto date = localToday(plusDays);
  // year_month_day's month and day convert to int only through their unsigned values.
  return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day())), status, text};
}

std::string agendaLine(int plusDays, char status, const std::string& title, const std::string& text) {
  const PlannedEntry planned = plannedOn(plusDays, status, text);
  // c_encoding counts Sunday as 0, so the table starts with Sun.
  static const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", planned.year, planned.month, planned.day);
  // The weekday from the standard library, not from the program's own calendar arithmetic.
  const std::chrono::weekday weekday{std::chrono::sys_days{localToday(plusDays)}};
  // The line holds the date, the weekday, the status, two blanks, the calendar title, two blanks
  // and the text, in the agenda's own layout.
  return std::string(date) + " " + names[weekday.c_encoding()] + " " + status +
         "  " + title + "  " + text + "\n";
}

TEST_F(Commands, AgendaListsTheComingDaysOfAllOrTheNamedCalendarsInDateOrder) {
  prepare({{'1', "Work"}, {'2', "Home"}},
          {makeEntries({plannedOn(-1, 'T', "Yesterday"), plannedOn(0, 'T', "Standup"), plannedOn(3, 'W', "Review"),
                        plannedOn(8, 'T', "Too far")}),
           makeEntries({plannedOn(0, 'P', "Birthday"), plannedOn(2, 'T', "Plumber")})});
  const CommandResult week = run({"agenda"});
  EXPECT_EQ(week.status, 0) << week.err;
  // The expected order is by day, and on today the Work entry comes before the Home one.
  EXPECT_EQ(week.out, agendaLine(0, 'T', "Work", "Standup") + agendaLine(0, 'P', "Home", "Birthday") +
                          agendaLine(2, 'T', "Home", "Plumber") + agendaLine(3, 'W', "Work", "Review"));

  // --days 0 means today alone, and the calendar is named by its title in lowercase.
  const CommandResult today = run({"agenda", "--days", "0", "home"});
  EXPECT_EQ(today.status, 0) << today.err;
  EXPECT_EQ(today.out, agendaLine(0, 'P', "Home", "Birthday"));

  // --days=8 reaches day 8 inclusive, and 1 names Work by number, so Home's entries drop out.
  const CommandResult longer = run({"agenda", "--days=8", "1"});
  EXPECT_EQ(longer.out, agendaLine(0, 'T', "Work", "Standup") + agendaLine(3, 'W', "Work", "Review") +
                            agendaLine(8, 'T', "Work", "Too far"));
}

TEST_F(Commands, AgendaNamesEveryWeekdayWithTheUsualEnglishAbbreviation) {
  std::vector<PlannedEntry> week;
  for (int plus = 0; plus < 7; ++plus) week.push_back(plannedOn(plus, 'T', "Day " + std::to_string(plus)));
  prepare({{'1', "Work"}}, {makeEntries(week)});
  // --days 6 covers seven days, today through day 6, so each weekday appears once.
  const CommandResult result = run({"agenda", "--days", "6"});
  EXPECT_EQ(result.status, 0) << result.err;
  for (const char* name : {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"})
    EXPECT_NE(result.out.find(std::string(" ") + name + " T  Work"), std::string::npos) << name << "\n" << result.out;
}

// --- print ---

constexpr std::size_t kPageLines = 66;

std::size_t lineEnds(const std::string& bytes) {
  std::size_t count = 0;
  // Counts CR LF pairs only; each search starts two bytes past the last match, so no pair is
  // counted twice.
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos; at = bytes.find("\r\n", at + 2)) ++count;
  return count;
}

// June and July 2026: ten entries on Wednesday 10 June, more than a cell holds.
std::vector<shell::EntryRecord> crowdedJune() {
  std::vector<PlannedEntry> planned;
  // Ten entries on 10 June, more than a printed cell holds, make the print mark that cell with
  // <OVERFLOW> and name the day.
  for (int n = 1; n <= 10; ++n) planned.push_back({2026, 6, 10, 'T', "Item " + std::to_string(n)});
  planned.push_back({2026, 6, 22, 'T', "Dentist"});
  planned.push_back({2026, 7, 3, 'P', "Fireworks"});
  return makeEntries(planned);
}

// The settings record with these printer codes (option 0: typed codes).
void setPrinterCodes(const std::filesystem::path& folder, const std::string& codes) {
  tables::TableEngine engine(folder);
  ASSERT_EQ(engine.load(shell::kDirectoryTable, "TEMBROLA.DIR"), 0);
  // The record is built byte for byte: the option digit 0, the codes padded with blanks to 24
  // bytes, four blanks, then a last byte. The codes may be at most 24 bytes long.
  std::string settings = "0" + codes + std::string(24 - codes.size(), ' ') + "    " + "\x07";
  engine.writeSlot(shell::kDirectoryTable, 11, settings);
  ASSERT_EQ(engine.save(shell::kDirectoryTable, "TEMBROLA.DIR"), 0);
}

std::string todayText() {
  const auto date = localToday();
  char text[16];
  // Month, day, then year: the form of the date at each page's foot, which the print test counts
  // once per page.
  std::snprintf(text, sizeof text, "%02u-%02u-%04d", static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(date.year()));
  return text;
}

TEST_F(Commands, PrintWritesThePrintersPagesAndNamesTheOverflowingDay) {
  prepare({{'1', "Work"}}, {crowdedJune()});
  setPrinterCodes(folder.path(), "\x1B" "E");
  const auto file = folder.path() / "months.prn";
  std::ofstream(file, std::ios::binary) << "kept";  // printer bytes are appended
  const CommandResult result = run({"print", "work", "--from", "06/2026", "--months", "2", file.string()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "2 months printed to " + file.string() + "\n");
  EXPECT_NE(result.err.find("2026-06-10"), std::string::npos) << result.err;
  EXPECT_EQ(occurrences(result.err, "\n"), 1u) << result.err;  // only the crowded day is named

  const std::string bytes = fileBytes(file);
  // The file starts with the kept bytes followed at once by the printer codes, so the codes open
  // the first page.
  ASSERT_EQ(bytes.rfind("kept\x1B" "E", 0), 0u);
  // Two months make two pages of 66 lines, each line ending in CR LF.
  EXPECT_EQ(lineEnds(bytes), 2 * kPageLines);
  EXPECT_EQ(occurrences(bytes, "\x1B" "E"), 2u);  // ahead of every page
  EXPECT_NE(bytes.find("**** June, 2026 ****"), std::string::npos);
  EXPECT_NE(bytes.find("**** July, 2026 ****"), std::string::npos);
  EXPECT_EQ(bytes.find("August, 2026 ****"), std::string::npos);
  // 10 June 2026 is a Wednesday, the fourth cell of its week row.
  EXPECT_NE(bytes.find("\xB3 10   <OVERFLOW>       \xB3"), std::string::npos);
  EXPECT_EQ(occurrences(bytes, "<OVERFLOW>"), 1u);
  EXPECT_NE(bytes.find("Item 1 "), std::string::npos);
  EXPECT_NE(bytes.find("Fireworks"), std::string::npos);
  // Item 10 is left out of the overflowing cell; the "Item 1 " check above carries a trailing
  // blank so that Item 10 could not satisfy it.
  EXPECT_EQ(bytes.find("Item 10"), std::string::npos);
  EXPECT_EQ(occurrences(bytes, todayText()), 2u);  // the print date at every page's foot
}

TEST_F(Commands, PrintWithoutFileGoesToThePrinterDestinationFromThisMonth) {
  prepare({{'1', "Work"}}, {{}});
  // With TEMBROLA_PRINTER set empty the pages land in LPT1.PRN inside the data folder, and without
  // --from the month printed is the current one.
  const CommandResult result = runCommand(programPath(), {"-d", folder.path().string(), "print", "1"}, "",
                                          {"TZ=UTC", "TEMBROLA_PRINTER="});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::string bytes = fileBytes(folder.path() / "LPT1.PRN");
  // One page, since without --months a single month is printed.
  EXPECT_EQ(lineEnds(bytes), kPageLines);
  static const char* const names[] = {"January", "February", "March",     "April",   "May",      "June",
                                      "July",    "August",   "September", "October", "November", "December"};
  const auto today = localToday();
  EXPECT_NE(bytes.find(std::string("**** ") + names[static_cast<unsigned>(today.month()) - 1] + ", " +
                       std::to_string(static_cast<int>(today.year())) + " ****"),
            std::string::npos);
}

TEST_F(Commands, PrintToAPipedPrinterEndsOnlyWhenTheCommandHasEverything) {
  prepare({{'1', "Work"}}, {crowdedJune()});
  const auto file = folder.path() / "piped.prn";
  // The command takes its time before reading: the program must wait for it to finish.
  const CommandResult done = runCommand(
      programPath(), {"-d", folder.path().string(), "print", "1", "--from=6/2026", "--months=3"}, "",
      {"TZ=UTC", "TEMBROLA_PRINTER=|sleep 0.5; cat > '" + file.string() + "'; sleep 0.3; echo end >> '" +
                     (folder.path() / "end").string() + "'"});
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(lineEnds(fileBytes(file)), 3 * kPageLines);
  EXPECT_EQ(fileBytes(folder.path() / "end"), "end\n");

  // A printer command that fails is no print.
  const CommandResult failed =
      runCommand(programPath(), {"-d", folder.path().string(), "print", "1"}, "",
                 {"TZ=UTC", "TEMBROLA_PRINTER=|cat > /dev/null; exit 3"});
  // The command's exit status 3 makes the print fail with status 1, and the message names that
  // status.
  EXPECT_EQ(failed.status, 1);
  EXPECT_NE(failed.err.find("status 3"), std::string::npos) << failed.err;
}

// Runs the child commands in a folder of the test's own while it lives.
class InFolder {
 public:
  // Remembers the current directory before changing it, so that the destructor can go back;
  // copying is deleted so that only one object restores it.
  explicit InFolder(const std::filesystem::path& folder) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(before_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  std::filesystem::path before_;
};

TEST_F(Commands, PrintsFileArgumentIsAlwaysAFileNeverACommand) {
  prepare({{'1', "Work"}}, {{}});
  // With the data folder as the working directory, a run of touch ran would leave ran there, and
  // the relative file name lands there too.
  const InFolder here(folder.path());
  const CommandResult result = run({"print", "1", "|touch ran"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "ran"));
  // The argument became a file named literally |touch ran, holding one page.
  EXPECT_EQ(lineEnds(fileBytes(folder.path() / "|touch ran")), kPageLines);
}

TEST_F(Commands, PrintToAPdfGivesAPagePerMonth) {
  if (!popplerToolsPresent()) GTEST_SKIP() << "pdftotext or pdfinfo missing (poppler-utils)";
  prepare({{'1', "Work"}}, {crowdedJune()});
  const auto pdf = folder.path() / "months.pdf";
  // The same print into a file ending in .pdf comes out as a PDF with one page for each of the two
  // months.
  const CommandResult result = run({"print", "1", "--from", "06/2026", "--months", "2", pdf.string()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("2026-06-10"), std::string::npos) << result.err;
  EXPECT_EQ(pdfInfoField(pdf, "Pages"), "2");
  const std::string june = pdfPageText(pdf, 1);
  EXPECT_NE(june.find("10   <OVERFLOW>"), std::string::npos) << june;
  EXPECT_NE(june.find("Dentist"), std::string::npos) << june;
  EXPECT_NE(pdfPageText(pdf, 2).find("Fireworks"), std::string::npos);
  // The overflow mark stays on June's page, since July has no crowded day.
  EXPECT_EQ(pdfPageText(pdf, 2).find("<OVERFLOW>"), std::string::npos);
}

// A PDF replaces a file only: a named pipe is refused and stays one; a link, even to a file
// not yet there, is written through; what killed runs left beside the file goes.
TEST_F(Commands, PrintToAPdfRefusesAPipeWritesThroughALinkAndRemovesItsLeftovers) {
  if (!popplerToolsPresent()) GTEST_SKIP() << "pdftotext or pdfinfo missing (poppler-utils)";
  prepare({{'1', "Work"}}, {crowdedJune()});
  const auto pipe = folder.path() / "pipe.pdf";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const CommandResult refused = run({"print", "1", "--from", "06/2026", pipe.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(pipe.string() + " is a pipe or device, not a file (error 68)"), std::string::npos)
      << refused.err;
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_EQ(leftoversBeside(pipe), std::vector<std::string>{});

  const auto link = folder.path() / "link.pdf";
  const auto target = folder.path() / "printed" / "june.pdf";
  std::filesystem::create_directory(target.parent_path());
  std::filesystem::create_symlink(target, link);
  // Two torn files carry the target's prefix and one belongs to other.pdf, all in the target's
  // folder rather than the link's; only the first two must go.
  const std::vector<std::string> leftovers{".june.pdf.writing.Ab12Cd", ".june.pdf.writing.zz99ZZ"};
  for (const std::string& name : leftovers) std::ofstream(target.parent_path() / name) << "%PDF torn";
  std::ofstream(target.parent_path() / ".other.pdf.writing.Ab12Cd") << "another destination's";
  const CommandResult linked = run({"print", "1", "--from", "06/2026", link.string()});
  EXPECT_EQ(linked.status, 0) << linked.err;
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  // The PDF lands at the link's target, with one page for the single month printed.
  EXPECT_EQ(pdfInfoField(target, "Pages"), "1");
  EXPECT_EQ(leftoversBeside(target), std::vector<std::string>{});
  EXPECT_TRUE(std::filesystem::exists(target.parent_path() / ".other.pdf.writing.Ab12Cd"));
}

TEST_F(Commands, PrintsWrongUsageGivesTheUsageAndStatusTwoAndPrintsNothing) {
  prepare({{'1', "Work"}}, {crowdedJune()});
  const std::string file = (folder.path() / "out.prn").string();
  // Each command is wrong in one way: no calendar, an unknown title or number, a month outside 1
  // to 12 or outside 1980 to 2076, a month not written as M/YYYY, --from without a value, --months
  // outside 1 to 99 or not a number, an unknown option, or a second file.
  for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
           {"print"},
           {"print", "Nope", file},
           {"print", "4", file},
           {"print", "1", "--from", "13/2026", file},
           {"print", "1", "--from", "00/2026", file},
           {"print", "1", "--from", "12/1979", file},
           {"print", "1", "--from", "01/2077", file},
           {"print", "1", "--from", "06-2026", file},
           {"print", "1", "--from", "6/26", file},
           {"print", "1", file, "--from"},
           {"print", "1", "--months", "0", file},
           {"print", "1", "--months", "100", file},
           {"print", "1", "--months", "-1", file},
           {"print", "1", "--months=two", file},
           {"print", "1", "--colour", file},
           {"print", "1", file, "second.prn"},
       }) {
    std::string shown;
    // The file's path is shown as FILE, which keeps traces short and free of the temporary
    // folder's name.
    for (const std::string& part : command) shown += part == file ? " FILE" : " " + part;
    SCOPED_TRACE(shown);
    const CommandResult result = run(command);
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.err.find("Try 'tembrola --help'."), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("usage: tembrola"), std::string::npos) << "one line and a hint, not the usage";
    // Exactly two lines: the message and the hint.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(std::filesystem::exists(file));
    // Neither the named file nor the default LPT1.PRN appears, so nothing is printed on a refusal.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "LPT1.PRN"));
  }
  // The edges are taken: the last month a calendar holds, and 99 months from it.
  const CommandResult edges = run({"print", "1", "--from", "12/2076", "--months", "99", file});
  EXPECT_EQ(edges.status, 0) << edges.err;
  // 99 months from December 2076 print as 99 pages of 66 lines each.
  EXPECT_EQ(lineEnds(fileBytes(file)), 99 * kPageLines);
}

}  // namespace
}  // namespace tembrola::testing
