// The built program's sync with its own files damaged or put in hostile hands, against real
// CalDAV servers: a state or journal that is a link, a directory or another calendar's is
// named and its calendar left unsynced with nothing changed on either side; a damaged
// journal is set aside and named, and nothing is deleted, re-created or sent twice for it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "e2e/e2e_support.h"
#include "entries/edit_journal.h"
#include "support/calendar_builder.h"
#include "support/canned_http_server.h"
#include "support/command_run.h"
#include "support/dav_phone.h"
#include "support/dav_server.h"
#include "support/days_from_today.h"
#include "support/ical_lines.h"
#include "support/phone_summaries.h"
#include "support/temp_folder.h"

namespace tembrola::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Builds a whole iCalendar object holding one all-day event offset days from today, with CRLF line
// ends throughout. The dashes of isoDay's form are removed so DTSTART gets the eight-digit DATE
// form, e.g. 2026-12-20 becomes 20261220. Whatever is passed as more lands just before END:VEVENT,
// so it may carry extra properties or a whole VALARM, and it must end in CRLF itself.
std::string allDay(const std::string& uid, int offset, const std::string& summary, const std::string& more = "") {
  std::string date = isoDay(offset);
  date.erase(std::remove(date.begin(), date.end(), '-'), date.end());
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//Test//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
         "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:" + date + "\r\nSUMMARY:" + summary + "\r\n" + more +
         "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// Each test runs once per server kind given to INSTANTIATE_TEST_SUITE_P below. Every run gets a
// fresh TempFolder, a server started for it, and a second client on that server that plays the
// phone.
class SyncOwnFiles : public ::testing::TestWithParam<DavServerKind> {
 protected:
  // A program that was not built skips the test rather than failing it; a server that did not
  // start stops the test with the server's own reason.
  void SetUp() override {
    if (programPath().empty()) GTEST_SKIP() << "the program was not built";
    server = std::make_unique<DavServer>(GetParam());
    ASSERT_TRUE(server->running()) << server->problem();
    phone = std::make_unique<DavPhone>(*server);
  }

  // Calendar 1 is named Work and calendar 2 Home; Home starts empty unless the test gives it
  // entries.
  void prepare(const std::vector<PlannedEntry>& work, const std::vector<PlannedEntry>& home = {}) {
    prepareCalendarFolder(folder.path(), {{'1', "Work"}, {'2', "Home"}},
                          std::vector<std::vector<PlannedEntry>>{work, home});
  }

  // Every command gets -d with the temporary folder first. TZ=UTC makes the program's day match
  // the helpers' day offsets, HOME points into the folder, and the password reaches the program
  // only through TEMBROLA_PASSWORD.
  CommandResult run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-d", folder.path().string()});
    return runCommand(programPath(), arguments, "",
                      {"TZ=UTC", "HOME=" + folder.path().string(), "TEMBROLA_PASSWORD=" + server->password()});
  }

  // On failure the ASSERT ends only this helper, not the calling test, as with any gtest fatal
  // assertion inside a subroutine; the test then goes on with the calendar unlinked.
  void link(const std::string& calendar, const std::string& url) {
    const CommandResult linked = run({"link", calendar, url, "--user", server->user()});
    ASSERT_EQ(linked.status, 0) << linked.err;
  }

  CommandResult sync() { return run({"sync"}); }

  // Reads the calendar file back through the table engine and returns its event texts, sorted so
  // that slot order does not matter. clearMarks gives the number of slots walked, and slots whose
  // status byte is '*' are skipped. Texts are padded with blanks, so trailing blanks are cut; an
  // all-blank text becomes empty because find_last_not_of gives npos and npos + 1 wraps to 0. A
  // failed load is reported, but the walk still runs.
  std::vector<std::string> sortedTexts(const std::string& file = "TEMBROL1.DTE") {
    tables::TableEngine engine(folder.path());
    EXPECT_EQ(engine.load(shell::kCalendarTable, paddedFileName(file)), 0);
    const int count = engine.clearMarks(shell::kCalendarTable);
    std::vector<std::string> texts;
    for (int slot = 1; slot <= count; ++slot) {
      const std::string bytes = slotBytes(engine, shell::kCalendarTable, slot);
      if (bytes[shell::entry_layout::kStatus] == '*') continue;
      std::string text = bytes.substr(shell::entry_layout::kEventText);
      texts.push_back(text.erase(text.find_last_not_of(' ') + 1));
    }
    engine.release(shell::kCalendarTable);
    std::sort(texts.begin(), texts.end());
    return texts;
  }

  fs::path file(const std::string& name) const { return folder.path() / name; }
  std::string bytesOf(const std::string& name) const { return fileBytes(file(name)); }

  // Members are destroyed in reverse order: phone first, then server, then the folder.
  TempFolder folder;
  std::unique_ptr<DavServer> server;
  std::unique_ptr<DavPhone> phone;
};

// A state that leads to another calendar's, by a link or as a copy, is not used: calendar 1
// never syncs against calendar 2's collection, and calendar 2 syncs as ever.
TEST_P(SyncOwnFiles, AStateThatIsALinkOrAnotherCalendarsIsNotUsed) {
  prepare({entryOn(3, 'T', "Work only")}, {entryOn(4, 'T', "Home only")});
  const std::string family = server->makeCalendar("family", "Family");
  ASSERT_FALSE(family.empty()) << server->problem();
  // Only calendar 2 is linked. Calendar 1's state is then made a relative link, resolved in the
  // same folder, to calendar 2's state file.
  link("2", family);
  fs::create_symlink("TEMBROL2.SYN", file("TEMBROL1.SYN"));
  // Kept to prove that the sync leaves calendar 1's file byte for byte as it was.
  const std::string work = bytesOf("TEMBROL1.DTE");

  const CommandResult linked = sync();
  // The exit status is 1 because calendar 1 failed, yet Home still synced and its one entry was
  // sent.
  EXPECT_EQ(linked.status, 1);
  EXPECT_NE(linked.err.find("Work: TEMBROL1.SYN is a symbolic link, not a file of this program; it is not used"),
            std::string::npos)
      << linked.err;
  EXPECT_NE(linked.out.find("Home: 0 received, 1 sent"), std::string::npos) << linked.out;
  // A separate client on the family collection sees only Home's entry, so Work's entry never went
  // there.
  EXPECT_EQ(summariesOf(DavPhone(family, server->user(), server->password()).items()),
            std::vector<std::string>{"Home only"});
  EXPECT_EQ(bytesOf("TEMBROL1.DTE"), work);
  EXPECT_TRUE(fs::is_symlink(file("TEMBROL1.SYN")));

  fs::remove(file("TEMBROL1.SYN"));
  // A plain copy has the same content as calendar 2's state, so the refusal now has to come from
  // the calendar number recorded inside the file, not from the file's kind.
  fs::copy_file(file("TEMBROL2.SYN"), file("TEMBROL1.SYN"));
  const CommandResult copied = sync();
  EXPECT_EQ(copied.status, 1);
  EXPECT_NE(copied.err.find("Work: TEMBROL1.SYN belongs to calendar 2, not to calendar 1; it is not used"),
            std::string::npos)
      << copied.err;
  EXPECT_EQ(summariesOf(DavPhone(family, server->user(), server->password()).items()),
            std::vector<std::string>{"Home only"});
  EXPECT_EQ(bytesOf("TEMBROL1.DTE"), work);
}

enum class NotAFile { kLinkOutside, kDirectory, kOtherCalendars };

// A journal that is not this calendar's regular file stops its sync before anything changes,
// and stays where it is for its owner to see.
TEST_P(SyncOwnFiles, AJournalThatIsNotThisCalendarsOwnFileStopsItsSyncWithNothingChanged) {
  // Each of the two journal files is spoiled in each of the three ways, six rounds in all. Every
  // round works in a folder emptied and built again.
  for (const std::string journal : {"TEMBROL1.SYJ", "TEMBROL1.EDT"}) {
    for (const NotAFile kind : {NotAFile::kLinkOutside, NotAFile::kDirectory, NotAFile::kOtherCalendars}) {
      SCOPED_TRACE(journal + " " + std::to_string(static_cast<int>(kind)));
      fs::remove_all(folder.path());
      fs::create_directories(folder.path());
      prepare({entryOn(3, 'T', "Dentist")});
      // The first sync puts Dentist on the server. New here is then added only locally, so any
      // sync that went ahead would send it.
      link("1", server->calendarUrl());
      ASSERT_EQ(sync().status, 0);
      writeCalendarFile(folder.path(), "TEMBROL1.DTE", std::vector<PlannedEntry>{entryOn(3, 'T', "Dentist"),
                                                                                  entryOn(5, 'T', "New here")});
      // The link target sits beside the folder, not in it, so emptying the folder at the next
      // round leaves it in place; it is removed by hand at the end of each round.
      const fs::path outside = folder.path().parent_path() / (folder.path().filename().string() + ".outside");
      std::ofstream(outside) << "precious";
      std::string said;
      switch (kind) {
        case NotAFile::kLinkOutside:
          fs::create_symlink(outside, file(journal));
          said = journal + " is a symbolic link";
          break;
        case NotAFile::kDirectory:
          fs::create_directory(file(journal));
          said = journal + " is a directory";
          break;
        case NotAFile::kOtherCalendars:
          // A readable journal header that names calendar 2, written in each journal kind's own
          // form.
          std::ofstream(file(journal)) << (journal.ends_with("SYJ") ? "tembrola-sync 1\ncalendar 2\nend\n"
                                                                     : "tembrola-edits 1\ncalendar 2\n");
          said = journal + " belongs to calendar 2, not to calendar 1";
          break;
      }
      const std::string calendar = bytesOf("TEMBROL1.DTE"), state = bytesOf("TEMBROL1.SYN");
      const CommandResult synced = sync();
      EXPECT_EQ(synced.status, 1);
      EXPECT_NE(synced.err.find("Work: " + said), std::string::npos) << synced.err;
      EXPECT_NE(synced.err.find("not synced, nothing changed"), std::string::npos) << synced.err;
      EXPECT_EQ(synced.out, "Work: not synced\n");
      EXPECT_EQ(bytesOf("TEMBROL1.DTE"), calendar);
      EXPECT_EQ(bytesOf("TEMBROL1.SYN"), state);
      EXPECT_EQ(summariesOf(phone->items()), std::vector<std::string>{"Dentist"});
      EXPECT_EQ(fileBytes(outside), "precious");
      // symlink_status looks at the entry itself without following it, so a link counts as still
      // there.
      EXPECT_TRUE(fs::exists(fs::symlink_status(file(journal))));
      fs::remove(outside);
      // The server is emptied so the next round's first sync starts from nothing.
      for (const PhoneItem& item : phone->items()) phone->remove(item.href);
    }
  }
}

// An upload stored whose answer was lost, then the journal that knew it damaged: the event
// is known by its date and text, never sent twice, and the journal is kept aside, named.
TEST_P(SyncOwnFiles, ADamagedUploadJournalIsSetAsideAndNothingIsSentTwice) {
  // Four spoiled journals: an empty one, a line of garbage, and a record cut off mid-line. The
  // text large is not written as it stands; it selects a file of 104,857,600 bytes built below.
  const std::vector<std::string> damage{"", "garbage\n", "tembrola-sync 1\ncalendar 1\nitem a.ics ~ 0 0\nentry 20",
                                        "large"};
  for (const std::string& text : damage) {
    SCOPED_TRACE(text);
    fs::remove_all(folder.path());
    fs::create_directories(folder.path());
    // Each round starts from an empty server and folder, because the last round left both events
    // there.
    for (const PhoneItem& item : phone->items()) phone->remove(item.href);
    prepare({entryOn(3, 'T', "Dentist"), entryOn(6, 'T', "Gym")});
    link("1", server->calendarUrl());
    // The state as it is right after link and before any sync, knowing no events.
    const std::string unsynced = bytesOf("TEMBROL1.SYN");
    ASSERT_EQ(sync().status, 0);
    ASSERT_EQ(summariesOf(phone->items()), (std::vector<std::string>{"Dentist", "Gym"}));
    // As if the answers never came: the state knows nothing of the two events.
    std::ofstream(file("TEMBROL1.SYN"), std::ios::binary | std::ios::trunc) << unsynced;
    if (text == "large") {
      std::ofstream(file("TEMBROL1.SYJ")) << "tembrola-sync 1\n";
      // Only the header is real; truncate extends the file with zero bytes to 100 << 20 =
      // 104,857,600 bytes.
      ASSERT_EQ(::truncate(file("TEMBROL1.SYJ").c_str(), 100 << 20), 0);
    } else {
      std::ofstream(file("TEMBROL1.SYJ"), std::ios::binary) << text;
    }
    const CommandResult synced = sync();
    EXPECT_EQ(synced.status, 1);
    EXPECT_NE(synced.err.find("Work: TEMBROL1.SYJ "), std::string::npos) << synced.err;
    EXPECT_NE(synced.err.find("kept as TEMBROL1.SYJ.bad"), std::string::npos) << synced.err;
    EXPECT_TRUE(fs::exists(file("TEMBROL1.SYJ.bad")));
    // There is still exactly one Dentist and one Gym on the server, so nothing was sent again.
    EXPECT_EQ(summariesOf(phone->items()), (std::vector<std::string>{"Dentist", "Gym"}));
    EXPECT_EQ(sortedTexts(), (std::vector<std::string>{"Dentist", "Gym"}));
    // The following sync finds nothing to do, so the two events were matched to the entries by
    // date and text, not uploaded a second time.
    const CommandResult next = sync();
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(next.out, "Work: 0 received, 0 sent, 0 deleted here, 0 deleted there, 0 conflicts kept both, "
                        "0 left on the server\n");
  }
}

// An Update of date and text whose edit journal was damaged: the phone's event is neither
// deleted nor re-created without what it holds; both are kept on both sides and named. An
// Update whose change still shows (the same text) changes the event as ever.
TEST_P(SyncOwnFiles, ADamagedEditJournalKeepsBothWhereTheChangeCannotBeTold) {
  prepare({});
  // A description and an alarm have no place in a calendar entry, so finding them later on the
  // phone shows the event was not re-created from the entry.
  const std::string more = "DESCRIPTION:Bring the X-rays\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Dentist\r\n"
                           "TRIGGER:-PT30M\r\nEND:VALARM\r\n";
  phone->put("dentist.ics", allDay("dentist", 6, "Dentist", more));
  phone->put("gym.ics", allDay("gym", 8, "Gym"));
  link("1", server->calendarUrl());
  ASSERT_EQ(sync().status, 0);
  ASSERT_EQ(sortedTexts(), (std::vector<std::string>{"Dentist", "Gym"}));

  // Gym moves from day 8 to day 9 with its text unchanged. Dentist moves from day 6 to day 13 and
  // gets a new text.
  writeCalendarFile(folder.path(), "TEMBROL1.DTE",
                    std::vector<PlannedEntry>{entryOn(9, 'T', "Gym"), entryOn(13, 'T', "Dentist Dr Roe")});
  // The Dentist edit is first recorded in full. The journal is then overwritten with its header
  // and a cut record, so the sync finds it damaged.
  ASSERT_EQ(entries::recordEntryEdit(file("TEMBROL1.DTE"), makeEntry(entryOn(6, 'T', "Dentist")),
                                     makeEntry(entryOn(13, 'T', "Dentist Dr Roe"))),
            0);
  std::ofstream(file("TEMBROL1.EDT"), std::ios::binary | std::ios::trunc) << "tembrola-edits 1\nD4";

  const CommandResult synced = sync();
  EXPECT_EQ(synced.status, 1);
  EXPECT_NE(synced.err.find("Work: TEMBROL1.EDT is damaged"), std::string::npos) << synced.err;
  EXPECT_NE(synced.err.find("kept as TEMBROL1.EDT.bad"), std::string::npos) << synced.err;
  EXPECT_NE(synced.err.find("Work: \"Dentist\" on " + isoDay(6) + " may have been changed here: kept on both sides"),
            std::string::npos)
      << synced.err;
  // Gym's move keeps its text, so the move can still be recognised and Gym is not named.
  EXPECT_EQ(synced.err.find("Gym"), std::string::npos) << "its change shows: " << synced.err;
  const auto items = phone->items();
  // Both versions of the Dentist are now on the phone, and the old one still holds its description
  // and alarm.
  EXPECT_EQ(summariesOf(items), (std::vector<std::string>{"Dentist", "Dentist Dr Roe", "Gym"}));
  for (const PhoneItem& item : items)
    if (item.ics.find("UID:dentist") != std::string::npos) {
      EXPECT_NE(item.ics.find("X-rays"), std::string::npos) << item.ics;
      EXPECT_NE(item.ics.find("TRIGGER:-PT30M"), std::string::npos) << item.ics;
    }
  EXPECT_EQ(sortedTexts(), (std::vector<std::string>{"Dentist", "Dentist Dr Roe", "Gym"}));
  // No sync after this repeats the warning or sends anything.
  const CommandResult next = sync();
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(next.out, "Work: 0 received, 0 sent, 0 deleted here, 0 deleted there, 0 conflicts kept both, "
                      "0 left on the server\n");
}

// Each instance is labelled with the name davServerName gives its server kind.
INSTANTIATE_TEST_SUITE_P(Servers, SyncOwnFiles, ::testing::Values(DavServerKind::kRadicale, DavServerKind::kXandikos),
                         [](const ::testing::TestParamInfo<DavServerKind>& info) {
                           return std::string(davServerName(info.param));
                         });

// A server's calendar name with controls that turn the text's direction is shown with them
// written visibly.
TEST(LinkShowsNamesSafe, ACalendarNameThatTurnsTheTextIsShownSafe) {
  if (programPath().empty()) GTEST_SKIP() << "the program was not built";
  TempFolder folder;
  prepareCalendarFolder(folder.path(), {{'1', "Work"}}, std::vector<std::vector<PlannedEntry>>{{}});
  // The name mixes direction controls with plain text. The program is expected to print each
  // control as a backslash-u escape of four hex digits.
  const std::string name = "Cal \u202eevil\u200f\u2066x\u2069 \u061c";
  // The handler ignores the request and answers every request with the same 207 multistatus, which
  // lists /cal/ as a calendar collection with that display name.
  CannedHttpServer server([&](const std::string&) {
    return CannedHttpServer::answer(
        207, "Content-Type: application/xml\r\n",
        "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
        "<d:response><d:href>/cal/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/><c:calendar/>"
        "</d:resourcetype><d:displayname>" + name + "</d:displayname></d:prop><d:status>HTTP/1.1 200 OK</d:status>"
        "</d:propstat></d:response></d:multistatus>");
  });
  // The calendar is linked by its name Work rather than its number. Only link runs, so no sync
  // request needs an answer.
  const CommandResult linked = runCommand(programPath(), {"-d", folder.path().string(), "link", "Work", server.url("/cal/")},
                                          "", {"TZ=UTC", "HOME=" + folder.path().string(), "TEMBROLA_PASSWORD=pw"});
  ASSERT_EQ(linked.status, 0) << linked.err;
  EXPECT_NE(linked.out.find("Work is linked with the calendar \"Cal \\u202eevil\\u200f\\u2066x\\u2069 \\u061c\""),
            std::string::npos)
      << linked.out;
  // None of the raw control characters is left in the output.
  for (const char* control : {"\u202e", "\u200f", "\u2066", "\u2069", "\u061c"})
    EXPECT_EQ(linked.out.find(control), std::string::npos);
}

}  // namespace
}  // namespace tembrola::testing
