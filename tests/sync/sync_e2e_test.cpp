// link, sync and unlink of the built program against real CalDAV servers (Radicale and
// Xandikos, started on 127.0.0.1 for each test), with another client playing the phone.
// Dates are counted from today, the day the program itself takes.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sys/stat.h>

#include "e2e/e2e_support.h"
#include "entries/edit_journal.h"
#include "support/calendar_builder.h"
#include "support/command_run.h"
#include "support/dav_phone.h"
#include "support/dav_server.h"
#include "support/days_from_today.h"
#include "support/ical_lines.h"
#include "support/phone_summaries.h"
#include "support/temp_folder.h"

namespace tembrola::testing {
namespace {

using namespace std::chrono;

// Wraps one or more components, each already ending in CRLF, in a VCALENDAR with the header lines
// every object here uses.
std::string object(const std::string& events) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//Test//EN\r\n" + events + "END:VCALENDAR\r\n";
}

// Builds one all-day event offset days from today. icalDay already gives the eight-digit date, and
// more goes in just before END:VEVENT.
std::string allDay(const std::string& uid, int offset, const std::string& summary, const std::string& more = "") {
  return object("BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:" + icalDay(offset) +
                "\r\nSUMMARY:" + summary + "\r\n" + more + "END:VEVENT\r\n");
}

// The phone's view: each SUMMARY, sorted.
// How many lines of that name the object's events hold.
int linesInEvents(const std::string& ics, std::string_view name) {
  // Counts properties of that name only in VEVENT components directly under the calendar, so lines
  // of a VTIMEZONE are not counted. For example, a series with two removed days gives 2 for
  // EXDATE.
  int count = 0;
  for (const IcalComponent& component : readComponents(ics).children)
    if (component.kind == "VEVENT") count += component.count(name);
  return count;
}

// Returns the first item whose raw text contains the given substring, or nullptr if none does. The
// pointer points into items and is valid only while that vector lives.
const PhoneItem* itemWith(const std::vector<PhoneItem>& items, const std::string& text) {
  for (const PhoneItem& item : items)
    if (item.ics.find(text) != std::string::npos) return &item;
  return nullptr;
}

// Same shape as the SyncOwnFiles fixture, but with the single calendar 1, named Work.
class SyncCommands : public ::testing::TestWithParam<DavServerKind> {
 protected:
  void SetUp() override {
    if (programPath().empty()) GTEST_SKIP() << "the program was not built";
    server = std::make_unique<DavServer>(GetParam());
    ASSERT_TRUE(server->running()) << server->problem();
    phone = std::make_unique<DavPhone>(*server);
  }

  void prepare(const std::vector<PlannedEntry>& entries) {
    prepareCalendarFolder(folder.path(), {{'1', "Work"}}, std::vector<std::vector<PlannedEntry>>{entries});
  }

  // An empty password means the server's real one, so a test cannot pass an empty password through
  // this helper.
  CommandResult run(std::vector<std::string> arguments, std::string password = "") {
    arguments.insert(arguments.begin(), {"-d", folder.path().string()});
    return runCommand(programPath(), arguments, "",
                      {"TZ=UTC", "HOME=" + folder.path().string(),
                       "TEMBROLA_PASSWORD=" + (password.empty() ? server->password() : password)});
  }

  void link() {
    const CommandResult linked = run({"link", "1", server->calendarUrl(), "--user", server->user()});
    ASSERT_EQ(linked.status, 0) << linked.err;
  }

  // Extra arguments follow sync; for example, {"--force"} runs sync --force.
  CommandResult sync(std::vector<std::string> more = {}) {
    more.insert(more.begin(), "sync");
    return run(more);
  }

  // The event texts of the calendar, year markers left out, in slot order.
  std::vector<std::string> calendarTexts() {
    // Reads the file through the table engine in slot order. Slots with status '*' (the year
    // markers) are skipped and the blank padding is cut; an all-blank text becomes empty because
    // npos + 1 wraps to 0.
    tables::TableEngine engine(folder.path());
    const std::string name = paddedFileName("TEMBROL1.DTE");
    EXPECT_EQ(engine.load(shell::kCalendarTable, name), 0);
    const int count = engine.clearMarks(shell::kCalendarTable);
    std::vector<std::string> texts;
    for (int slot = 1; slot <= count; ++slot) {
      const std::string bytes = slotBytes(engine, shell::kCalendarTable, slot);
      if (bytes[shell::entry_layout::kStatus] == '*') continue;
      std::string text = bytes.substr(shell::entry_layout::kEventText);
      texts.push_back(text.erase(text.find_last_not_of(' ') + 1));
    }
    engine.release(shell::kCalendarTable);
    return texts;
  }

  std::vector<std::string> sortedCalendarTexts() {
    auto texts = calendarTexts();
    std::sort(texts.begin(), texts.end());
    return texts;
  }

  std::string calendarBytes() { return fileBytes(folder.path() / "TEMBROL1.DTE"); }
  std::string stateBytes() { return fileBytes(folder.path() / "TEMBROL1.SYN"); }

  TempFolder folder;
  std::unique_ptr<DavServer> server;
  std::unique_ptr<DavPhone> phone;
};

TEST_P(SyncCommands, LinkChecksTheCalendarNamesItAndStoresNoPassword) {
  prepare({entryOn(3, 'T', "Dentist")});
  // The server's address leads to its calendars; none has this name.
  const CommandResult notCalendar =
      run({"link", "1", server->baseUrl(), "--user", server->user(), "--calendar", "No such calendar"});
  // Link fails with status 1 and nothing linked: the base address leads to calendars, but
  // --calendar names none of them.
  EXPECT_EQ(notCalendar.status, 1);
  EXPECT_NE(notCalendar.err.find("nothing linked"), std::string::npos) << notCalendar.err;
  // The server's refusal is passed on, and its 401 appears in the message.
  const CommandResult wrongPassword = run({"link", "1", server->calendarUrl(), "--user", server->user()}, "wrong");
  EXPECT_EQ(wrongPassword.status, 1);
  EXPECT_NE(wrongPassword.err.find("401"), std::string::npos) << wrongPassword.err;
  // A plain http address is refused, and the message names http.
  const CommandResult plainHttp = run({"link", "1", "http://ana@192.0.2.1/calendars/ana/work/"});
  EXPECT_EQ(plainHttp.status, 1);
  EXPECT_NE(plainHttp.err.find("http"), std::string::npos) << plainHttp.err;
  // None of the three failures left a state file behind.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "TEMBROL1.SYN"));

  // The user may stand in the URL.
  std::string url = server->calendarUrl();
  url.insert(url.find("//") + 2, server->user() + "@");
  const CommandResult linked = run({"link", "Work", url});
  ASSERT_EQ(linked.status, 0) << linked.err;
  EXPECT_NE(linked.out.find("Work is linked with the calendar"), std::string::npos) << linked.out;
  EXPECT_EQ(linked.err, "");
  const std::string state = stateBytes();
  // The state records the user but contains neither the server's password nor the literal s3cret.
  EXPECT_NE(state.find("user " + server->user()), std::string::npos) << state;
  EXPECT_EQ(state.find(server->password()), std::string::npos);
  EXPECT_EQ(state.find("s3cret"), std::string::npos);
  EXPECT_EQ(phone->items().size(), 0u);  // linking does not sync

  // Unlink removes the state. A second unlink and a sync then both fail with status 1.
  EXPECT_EQ(run({"unlink", "1"}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "TEMBROL1.SYN"));
  EXPECT_EQ(run({"unlink", "1"}).status, 1);
  EXPECT_EQ(sync().status, 1);  // nothing linked
}

TEST_P(SyncCommands, TheFirstSyncJoinsBothSidesWithoutDoublesAndTheNextChangesNothing) {
  // Here: Dentist on day 7, an 18:00 Gym on day 8, and a P entry Anna on day 20.
  prepare({entryOn(7, 'T', "Dentist"), entryOn(8, 'T', "18:00 Gym"), entryOn(20, 'P', "Anna")});
  // The phone's Dentist has the same day and text as the local one, so the first sync must join
  // the two, not double them.
  ASSERT_FALSE(phone->put("dentist.ics", allDay("dentist", 7, "Dentist")).href.empty()) << phone->problem();
  // 15:30 in Tokyo time, at offset +0900, is 06:30 UTC, which is why the calendar later shows
  // 06:30 Party under TZ=UTC.
  phone->put("party.ics", object("BEGIN:VEVENT\r\nUID:party\r\nDTSTAMP:20260101T000000Z\r\n"
                                 "DTSTART;TZID=Asia/Tokyo:" + icalDay(9) + "T153000\r\n"
                                 "DURATION:PT2H\r\nSUMMARY:Party\r\nEND:VEVENT\r\n"
                                 "BEGIN:VTIMEZONE\r\nTZID:Asia/Tokyo\r\nBEGIN:STANDARD\r\n"
                                 "DTSTART:19700101T000000\r\nTZOFFSETFROM:+0900\r\nTZOFFSETTO:+0900\r\n"
                                 "END:STANDARD\r\nEND:VTIMEZONE\r\n"));
  // A yearly series begun in 1990 on the month and day 20 days from now, so this year's occurrence
  // falls on the local Anna's day. The buffer holds the eight digits and the terminating null.
  const year_month_day anna = dayFromToday(20);
  char annaStart[16];
  std::snprintf(annaStart, sizeof annaStart, "1990%02u%02u", static_cast<unsigned>(anna.month()),
                static_cast<unsigned>(anna.day()));
  phone->put("anna.ics", object(std::string("BEGIN:VEVENT\r\nUID:anna\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:") +
                                annaStart + "\r\nRRULE:FREQ=YEARLY\r\nSUMMARY:Anna\r\nEND:VEVENT\r\n"));
  // Weekly four times from three days ago: all four occurrences, the past one too, come in as Bins
  // entries.
  phone->put("bins.ics", allDay("bins", -3, "Bins", "RRULE:FREQ=WEEKLY;COUNT=4\r\n"));
  // The cancelled event and the one 400 days back stay on the phone and never appear in the
  // calendar.
  phone->put("cancelled.ics", allDay("cancelled", 5, "Cancelled party", "STATUS:CANCELLED\r\n"));
  phone->put("old.ics", allDay("old", -400, "Long ago"));
  link();

  const CommandResult first = sync();
  ASSERT_EQ(first.status, 0) << first.err;
  // The token taken after its own upload: nothing for the next sync to list afresh.
  EXPECT_EQ(stateBytes().find("relist"), std::string::npos) << stateBytes();
  // Five received fits Party plus the four Bins occurrences. Dentist and Anna were joined, and Gym
  // is the one entry sent.
  EXPECT_EQ(first.out, "Work: 5 received, 1 sent, 0 deleted here, 0 deleted there, 0 conflicts kept both, "
                       "1 left on the server\n");
  EXPECT_EQ(sortedCalendarTexts(), (std::vector<std::string>{"06:30 Party", "18:00 Gym", "Anna", "Bins", "Bins", "Bins",
                                                             "Bins", "Dentist"}));
  auto items = phone->items();
  // Six items put by the phone, plus the Gym sent from here.
  EXPECT_EQ(items.size(), 7u);
  EXPECT_EQ(summariesOf(items), (std::vector<std::string>{"Anna", "Bins", "Cancelled party", "Dentist", "Gym", "Long ago",
                                                          "Party"}));
  const PhoneItem* gym = itemWith(items, "SUMMARY:Gym");
  ASSERT_NE(gym, nullptr);
  // The time at the start of the text becomes a UTC DTSTART and is taken out of the SUMMARY, which
  // is plain Gym.
  EXPECT_NE(gym->ics.find("DTSTART:" + icalDay(8) + "T180000Z"), std::string::npos) << gym->ics;

  // Nothing changed: nothing sent, the calendar file not written.
  struct stat before {};
  ::stat((folder.path() / "TEMBROL1.DTE").c_str(), &before);
  // The second and third syncs must give the same report, write neither the calendar file nor the
  // state, and PUT nothing.
  const std::string calendar = calendarBytes();
  const CommandResult second = sync();
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, "Work: 0 received, 0 sent, 0 deleted here, 0 deleted there, 0 conflicts kept both, "
                        "1 left on the server\n");
  const std::string state = stateBytes();
  const CommandResult third = sync();
  EXPECT_EQ(third.out, second.out);
  EXPECT_EQ(calendarBytes(), calendar);
  EXPECT_EQ(stateBytes(), state);
  struct stat after {};
  ::stat((folder.path() / "TEMBROL1.DTE").c_str(), &after);
  // The same inode shows the file was not replaced by a new one, and the same modification time
  // shows it was not written in place.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  // Pairs of href and ETag, sorted, from before and after the two quiet syncs; any PUT would
  // change an ETag.
  std::vector<std::string> etags, etagsAfter;
  for (const PhoneItem& item : items) etags.push_back(item.href + item.etag);
  for (const PhoneItem& item : phone->items()) etagsAfter.push_back(item.href + item.etag);
  std::sort(etags.begin(), etags.end());
  std::sort(etagsAfter.begin(), etagsAfter.end());
  EXPECT_EQ(etagsAfter, etags);
}

TEST_P(SyncCommands, ChangesAndDeletionsGoBothWaysAndKeepWhatTheOtherSideWrote) {
  prepare({entryOn(6, 'T', "Lunch")});
  // Properties a calendar entry has no room for. Each must still be in the event after its text
  // changes here.
  const std::string more =
      "DESCRIPTION:Table by the window\r\nLOCATION:Cafe Roma\r\nATTENDEE;CN=Bo:mailto:bo@example.org\r\n"
      "X-PHONE-COLOUR:teal\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Lunch\r\nTRIGGER:-PT30M\r\nEND:VALARM\r\n";
  // Kept so its href can be compared after the sync.
  const PhoneItem lunch = phone->put("lunch.ics", allDay("lunch", 6, "Lunch", more));
  phone->put("party.ics", allDay("party", 9, "Party"));
  phone->put("dentist.ics", allDay("dentist", 10, "Dentist"));
  // Weekly three times from day 1: days 1, 8 and 15.
  phone->put("bins.ics", allDay("bins", 1, "Bins", "RRULE:FREQ=WEEKLY;COUNT=3\r\n"));
  link();
  ASSERT_EQ(sync().status, 0);
  ASSERT_EQ(sortedCalendarTexts(), (std::vector<std::string>{"Bins", "Bins", "Bins", "Dentist", "Lunch", "Party"}));

  // Here: Lunch gets a new text, the second Bins goes, the third moves a day, and a new entry.
  std::vector<PlannedEntry> here{entryOn(1, 'T', "Bins"), entryOn(6, 'T', "Lunch with Bo"), entryOn(9, 'T', "Party"),
                                 entryOn(10, 'T', "Dentist"), entryOn(12, 'T', "Call mum"), entryOn(16, 'T', "Bins")};
  // Sorted by year, month and day, so the file gets the entries in date order: days 1, 6, 9, 10,
  // 12 and 16.
  std::sort(here.begin(), here.end(), [](const PlannedEntry& a, const PlannedEntry& b) {
    return std::tie(a.year, a.month, a.day) < std::tie(b.year, b.month, b.day);
  });
  writeCalendarFile(folder.path(), "TEMBROL1.DTE", here);
  // There: Party renamed, Dentist deleted.
  phone->put("party.ics", allDay("party", 9, "Party at Jo's"));
  for (const PhoneItem& item : phone->items()) {
    if (item.ics.find("UID:dentist") != std::string::npos) {
      ASSERT_TRUE(phone->remove(item.href));
    }
  }

  const CommandResult synced = sync();
  ASSERT_EQ(synced.status, 0) << synced.err;
  // The renamed Party is a change received; the Dentist is the one deletion here.
  EXPECT_EQ(synced.out, "Work: 1 received, 3 sent, 1 deleted here, 2 deleted there, 0 conflicts kept both, "
                        "0 left on the server\n");
  EXPECT_EQ(sortedCalendarTexts(),
            (std::vector<std::string>{"Bins", "Bins", "Call mum", "Lunch with Bo", "Party at Jo's"}));
  const auto items = phone->items();
  EXPECT_EQ(summariesOf(items), (std::vector<std::string>{"Bins", "Bins", "Call mum", "Lunch with Bo", "Party at Jo's"}));
  // The same event at the same place, with everything the phone put in it.
  const PhoneItem* changed = itemWith(items, "UID:lunch");
  ASSERT_NE(changed, nullptr);
  // The same href shows the event was changed in place, not deleted and made anew.
  EXPECT_EQ(changed->href, lunch.href);
  for (const char* kept : {"DESCRIPTION:Table by the window", "LOCATION:Cafe Roma", "mailto:bo@example.org",
                           "X-PHONE-COLOUR:teal", "TRIGGER:-PT30M", "SUMMARY:Lunch with Bo"})
    EXPECT_NE(changed->ics.find(kept), std::string::npos) << kept << "\n" << changed->ics;
  // The series lost two occurrences and is still there.
  const PhoneItem* bins = itemWith(items, "UID:bins");
  ASSERT_NE(bins, nullptr);
  EXPECT_NE(bins->ics.find("RRULE:FREQ=WEEKLY;COUNT=3"), std::string::npos);
  // The series has one EXDATE each for the occurrence deleted here (day 8) and the one moved away
  // (day 15). The moved occurrence is the other Bins item.
  EXPECT_EQ(linesInEvents(bins->ics, "EXDATE"), 2) << bins->ics;

  // A sync right after finds nothing left to do on either side.
  const CommandResult quiet = sync();
  EXPECT_EQ(quiet.out, "Work: 0 received, 0 sent, 0 deleted here, 0 deleted there, 0 conflicts kept both, "
                       "0 left on the server\n");
}

TEST_P(SyncCommands, BothSidesChangedKeepsBothAndThePastNeverDeletesThere) {
  // The past entry goes to the server on the first sync, along with Gym.
  prepare({entryOn(-2, 'T', "Yesterday's call"), entryOn(5, 'T', "Gym")});
  link();
  ASSERT_EQ(sync().status, 0);
  ASSERT_EQ(phone->items().size(), 2u);

  // Clean took the past entry; the Gym changed here and on the phone.
  writeCalendarFile(folder.path(), "TEMBROL1.DTE", std::vector<PlannedEntry>{entryOn(5, 'T', "Gym at 7")});
  // Replaces the 11 characters of SUMMARY:Gym and puts the object back under the last segment of
  // its href, overwriting the same resource.
  for (const PhoneItem& item : phone->items()) {
    if (item.ics.find("SUMMARY:Gym") == std::string::npos) continue;
    std::string ics = item.ics;
    ics.replace(ics.find("SUMMARY:Gym"), 11, "SUMMARY:Gym at 8");
    phone->put(item.href.substr(item.href.rfind('/') + 1), ics);
  }
  // Both Gym versions end up on both sides, counted as one conflict kept both. Yesterday's call,
  // gone here, stays on the phone because it lies in the past, and nothing is counted as deleted
  // there.
  const CommandResult synced = sync();
  ASSERT_EQ(synced.status, 0) << synced.err;
  EXPECT_EQ(synced.out, "Work: 1 received, 1 sent, 0 deleted here, 0 deleted there, 1 conflict kept both, "
                        "0 left on the server\n");
  EXPECT_EQ(sortedCalendarTexts(), (std::vector<std::string>{"Gym at 7", "Gym at 8"}));
  EXPECT_EQ(summariesOf(phone->items()), (std::vector<std::string>{"Gym at 7", "Gym at 8", "Yesterday's call"}));
}

TEST_P(SyncCommands, AnEventInUtcMovedHereToAnotherDayMovesThereAndLaterSyncsGoOn) {
  prepare({});
  // 10:30 to 11:00 UTC on day 3, with a description the calendar entry cannot hold.
  phone->put("call.ics", object("BEGIN:VEVENT\r\nUID:call\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" + icalDay(3) +
                                "T103000Z\r\nDTEND:" + icalDay(3) + "T110000Z\r\nSUMMARY:Call Bob\r\n"
                                "DESCRIPTION:About the roof\r\nEND:VEVENT\r\n"));
  link();
  ASSERT_EQ(sync().status, 0);
  ASSERT_EQ(calendarTexts(), (std::vector<std::string>{"10:30 Call Bob"}));

  // Same text, moved from day 3 to day 10.
  writeCalendarFile(folder.path(), "TEMBROL1.DTE", std::vector<PlannedEntry>{entryOn(10, 'T', "10:30 Call Bob")});
  const CommandResult moved = sync();
  ASSERT_EQ(moved.status, 0) << moved.err;
  EXPECT_EQ(moved.out, "Work: 0 received, 1 sent, 0 deleted here, 0 deleted there, 0 conflicts kept both, "
                       "0 left on the server\n");
  const auto items = phone->items();
  ASSERT_EQ(items.size(), 1u);
  // Start and end both shift by seven days and keep 10:30 to 11:00, and the description survives,
  // so the event was changed, not re-created.
  EXPECT_NE(items[0].ics.find("DTSTART:" + icalDay(10) + "T103000Z"), std::string::npos) << items[0].ics;
  EXPECT_NE(items[0].ics.find("DTEND:" + icalDay(10) + "T110000Z"), std::string::npos) << items[0].ics;
  EXPECT_NE(items[0].ics.find("About the roof"), std::string::npos);
  // Another sync after the move has nothing to do.
  const CommandResult after = sync();
  EXPECT_EQ(after.status, 0) << after.err;
  EXPECT_EQ(after.out, "Work: 0 received, 0 sent, 0 deleted here, 0 deleted there, 0 conflicts kept both, "
                       "0 left on the server\n");
}

// An Update here of both date and text (as the entries screen writes it down) changes the
// phone's event: the same href and UID, with its alarm, description and attendee.
TEST_P(SyncCommands, AnUpdateOfDateAndTextChangesThePhonesEventAndKeepsWhatItHolds) {
  prepare({});
  // A description, an attendee and an alarm, none of which the calendar entry holds.
  const std::string more =
      "DESCRIPTION:Bring the X-rays\r\nATTENDEE;CN=Dr Roe:mailto:roe@example.org\r\n"
      "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:Dentist\r\nTRIGGER:-PT30M\r\nEND:VALARM\r\n";
  const PhoneItem dentist = phone->put("dentist.ics", allDay("dentist", 6, "Dentist", more));
  link();
  ASSERT_EQ(sync().status, 0);
  ASSERT_EQ(calendarTexts(), std::vector<std::string>{"Dentist"});

  const std::vector<PlannedEntry> before{entryOn(6, 'T', "Dentist")}, after{entryOn(13, 'T', "Dentist Dr Roe")};
  // The file gets only the new entry. recordEntryEdit then writes down which old entry it
  // replaced, so the sync can tie the changed date and text to the phone's event.
  writeCalendarFile(folder.path(), "TEMBROL1.DTE", after);
  ASSERT_EQ(entries::recordEntryEdit(folder.path() / "TEMBROL1.DTE", makeEntry(before[0]), makeEntry(after[0])), 0);
  const CommandResult synced = sync();
  ASSERT_EQ(synced.status, 0) << synced.err;
  EXPECT_EQ(synced.out, "Work: 0 received, 1 sent, 0 deleted here, 0 deleted there, 0 conflicts kept both, "
                        "0 left on the server\n");
  const auto items = phone->items();
  ASSERT_EQ(items.size(), 1u);
  // The same href as the event the phone put.
  EXPECT_EQ(items[0].href, dentist.href);
  for (const std::string& kept : {std::string("UID:dentist"), std::string("TRIGGER:-PT30M"), std::string("X-rays"),
                                  std::string("mailto:roe@example.org"), std::string("SUMMARY:Dentist Dr Roe"),
                                  "DTSTART;VALUE=DATE:" + icalDay(13)})
    EXPECT_NE(items[0].ics.find(kept), std::string::npos) << kept << "\n" << items[0].ics;
  // The edit journal is gone after the successful sync.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "TEMBROL1.EDT"));
  EXPECT_EQ(sync().out, "Work: 0 received, 0 sent, 0 deleted here, 0 deleted there, 0 conflicts kept both, "
                        "0 left on the server\n");
}

// A multi-day event stays one event: a new text on a day renames it and all its days, and
// its first day deleted here makes it begin later.
TEST_P(SyncCommands, AMultiDayEventStaysOneEvent) {
  prepare({});
  // DTEND of an all-day event is exclusive, so days 5 to 8 cover days 5, 6 and 7, each an entry
  // named Trip.
  phone->put("trip.ics", object("BEGIN:VEVENT\r\nUID:trip\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:" +
                                icalDay(5) + "\r\nDTEND;VALUE=DATE:" + icalDay(8) +
                                "\r\nSUMMARY:Trip\r\nDESCRIPTION:Rome\r\nEND:VEVENT\r\n"));
  link();
  ASSERT_EQ(sync().status, 0);
  ASSERT_EQ(calendarTexts(), (std::vector<std::string>{"Trip", "Trip", "Trip"}));

  // Only the middle day's text changes here.
  writeCalendarFile(folder.path(), "TEMBROL1.DTE",
                    std::vector<PlannedEntry>{entryOn(5, 'T', "Trip"), entryOn(6, 'T', "Trip to Rome"),
                                              entryOn(7, 'T', "Trip")});
  const CommandResult renamed = sync();
  ASSERT_EQ(renamed.status, 0) << renamed.err;
  // The new text spreads to all three days and to the one event's SUMMARY, and its start stays on
  // day 5.
  EXPECT_EQ(calendarTexts(), (std::vector<std::string>{"Trip to Rome", "Trip to Rome", "Trip to Rome"}));
  auto items = phone->items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_NE(items[0].ics.find("SUMMARY:Trip to Rome"), std::string::npos) << items[0].ics;
  EXPECT_NE(items[0].ics.find("DTSTART;VALUE=DATE:" + icalDay(5)), std::string::npos) << items[0].ics;

  // The first day is removed here.
  writeCalendarFile(folder.path(), "TEMBROL1.DTE",
                    std::vector<PlannedEntry>{entryOn(6, 'T', "Trip to Rome"), entryOn(7, 'T', "Trip to Rome")});
  const CommandResult shorter = sync();
  ASSERT_EQ(shorter.status, 0) << shorter.err;
  EXPECT_EQ(shorter.out, "Work: 0 received, 1 sent, 0 deleted here, 0 deleted there, 0 conflicts kept both, "
                         "0 left on the server\n");
  items = phone->items();
  ASSERT_EQ(items.size(), 1u);
  // The event now starts on day 6, still ends at the exclusive day 8, and keeps its description.
  EXPECT_NE(items[0].ics.find("DTSTART;VALUE=DATE:" + icalDay(6)), std::string::npos) << items[0].ics;
  EXPECT_NE(items[0].ics.find("DTEND;VALUE=DATE:" + icalDay(8)), std::string::npos) << items[0].ics;
  EXPECT_NE(items[0].ics.find("DESCRIPTION:Rome"), std::string::npos);
  EXPECT_EQ(sync().out, "Work: 0 received, 0 sent, 0 deleted here, 0 deleted there, 0 conflicts kept both, "
                        "0 left on the server\n");
  EXPECT_EQ(calendarTexts(), (std::vector<std::string>{"Trip to Rome", "Trip to Rome"}));
}

// The window moves with today: an endless series grows as time passes, and an event before
// the window comes in when the clock moves back. The program's clock is shifted by days.
TEST_P(SyncCommands, TheWindowMovesWithTodayAtEverySync) {
  // The test is skipped when libfaketime is not found at kFakeClockLibrary.
  if (!std::filesystem::exists(kFakeClockLibrary)) GTEST_SKIP() << "libfaketime is not installed";
  prepare({});
  phone->put("rent.ics", allDay("rent", 10, "Rent", "RRULE:FREQ=MONTHLY\r\n"));
  phone->put("fair.ics", allDay("fair", -60, "Fair"));
  link();
  // Runs sync with the clock moved by shift through preloaded libfaketime. DONT_FAKE_MONOTONIC
  // leaves the monotonic clock real. The ASan options turn off leak checks and ASan's check that
  // its runtime comes first in the library order, which a preloaded library comes before.
  const auto syncShifted = [&](const std::string& shift) {
    removeStaleFakeClockFiles();
    return runCommand(programPath(), {"-d", folder.path().string(), "sync"}, "",
                      {"TZ=UTC", "HOME=" + folder.path().string(), "TEMBROLA_PASSWORD=" + server->password(),
                       "LD_PRELOAD=" + std::string(kFakeClockLibrary), "FAKETIME=" + shift, "DONT_FAKE_MONOTONIC=1",
                       "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"});
  };
  const auto count = [&](const std::string& text) {
    const auto texts = calendarTexts();
    return std::count(texts.begin(), texts.end(), text);
  };
  ASSERT_EQ(sync().status, 0);
  const auto rentNow = count("Rent");
  // At least twelve monthly occurrences come in, while the fair 60 days back lies outside the
  // window.
  EXPECT_GE(rentNow, 12);
  EXPECT_EQ(count("Fair"), 0);

  // +400d moves the program's clock 400 days ahead. The series gains at least twelve more
  // occurrences, and Fair stays outside the window.
  const CommandResult nextYear = syncShifted("+400d");
  ASSERT_EQ(nextYear.status, 0) << nextYear.err;
  EXPECT_GE(count("Rent"), rentNow + 12);
  EXPECT_EQ(count("Fair"), 0);

  // -45d puts today 45 days before the real one, so the fair, 60 days before the real today, is
  // only 15 days back and inside the window. The phone still has only Fair and Rent, so nothing
  // was sent from here.
  const CommandResult back = syncShifted("-45d");
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(count("Fair"), 1);
  EXPECT_EQ(summariesOf(phone->items()), (std::vector<std::string>{"Fair", "Rent"}));
}

TEST_P(SyncCommands, ADamagedStateIsNamedAndNotTakenForNoLink) {
  prepare({entryOn(3, 'T', "Dentist")});
  link();
  {
    std::ofstream damaged(folder.path() / "TEMBROL1.SYN", std::ios::binary | std::ios::trunc);
    // A header, a url line, and a line that is not a valid record.
    damaged << "tembrola-sync 1\nurl ~\nbroken line\n";
  }
  const CommandResult synced = sync();
  EXPECT_EQ(synced.status, 1);
  EXPECT_NE(synced.err.find("damaged"), std::string::npos) << synced.err;
  // The damage is named, not reported as an unlinked calendar.
  EXPECT_EQ(synced.err.find("no calendar is linked"), std::string::npos) << synced.err;
}

TEST_P(SyncCommands, AMassDeletionWaitsForForce) {
  std::vector<PlannedEntry> twelve;
  // Twelve entries, one on each of days 1 to 12.
  for (int i = 1; i <= 12; ++i) twelve.push_back(entryOn(i, 'T', "Shift " + std::to_string(i)));
  prepare(twelve);
  link();
  ASSERT_EQ(sync().status, 0);
  // Keeping only the first entry would delete 11 of the 12 events on the server.
  writeCalendarFile(folder.path(), "TEMBROL1.DTE", std::vector<PlannedEntry>{twelve[0]});
  const std::string calendar = calendarBytes(), state = stateBytes();

  // The sync is refused with status 1 and points at --force; the server, the calendar and the
  // state are all untouched.
  const CommandResult refused = sync();
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("would delete 11 of the 12 linked events on the server"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("--force"), std::string::npos);
  EXPECT_EQ(phone->items().size(), 12u);
  EXPECT_EQ(calendarBytes(), calendar);
  EXPECT_EQ(stateBytes(), state);

  // With --force the eleven deletions go through.
  const CommandResult forced = sync({"--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(phone->items().size(), 1u);
}

TEST_P(SyncCommands, AFailedSyncChangesNothingAndTheNextOneDoesItAll) {
  prepare({entryOn(4, 'T', "Dentist")});
  link();
  ASSERT_EQ(sync().status, 0);
  // Changes on both sides that a failed sync must not lose.
  phone->put("party.ics", allDay("party", 9, "Party"));
  writeCalendarFile(folder.path(), "TEMBROL1.DTE",
                    std::vector<PlannedEntry>{entryOn(4, 'T', "Dentist"), entryOn(5, 'T', "New here")});
  const std::string calendar = calendarBytes(), state = stateBytes();

  // A wrong password fails on the server's 401.
  const CommandResult wrongPassword = run({"sync"}, "not the password");
  EXPECT_EQ(wrongPassword.status, 1);
  EXPECT_NE(wrongPassword.err.find("401"), std::string::npos) << wrongPassword.err;
  // With the server stopped, the program reports it cannot reach it and prints not synced for
  // Work, leaving both files as they were.
  server->stop();
  const CommandResult down = sync();
  EXPECT_EQ(down.status, 1);
  EXPECT_NE(down.err.find("cannot reach"), std::string::npos) << down.err;
  EXPECT_EQ(down.out, "Work: not synced\n");
  EXPECT_EQ(calendarBytes(), calendar);
  EXPECT_EQ(stateBytes(), state);

  ASSERT_TRUE(server->restart()) << server->problem();
  // After the restart, one sync brings the phone's Party here and sends New here.
  const CommandResult up = sync();
  EXPECT_EQ(up.status, 0) << up.err;
  EXPECT_EQ(sortedCalendarTexts(), (std::vector<std::string>{"Dentist", "New here", "Party"}));
  EXPECT_EQ(summariesOf(phone->items()), (std::vector<std::string>{"Dentist", "New here", "Party"}));
}

TEST_P(SyncCommands, KilledAtAnyPointTheNextSyncLeavesNoDoubles) {
  std::vector<PlannedEntry> many;
  // Three entries a day: i / 3 maps i = 0 to 2 to day 1 and i = 147 to 149 to day 50, 150 entries
  // in all.
  for (int i = 0; i < 150; ++i) many.push_back(entryOn(1 + i / 3, 'T', "Entry " + std::to_string(i)));
  prepare(many);
  // Forty phone events on days 2 to 41; with the 150 here, 190 in total.
  for (int i = 0; i < 40; ++i) phone->put("p" + std::to_string(i) + ".ics", allDay("p" + std::to_string(i), 2 + i, "Phone " + std::to_string(i)));
  link();
  for (const char* delay : {"0.05", "0.2", "0.5", "1"}) {
    // Starts sync in the background, kills it with SIGKILL after the delay and exits 0, so the
    // shell's status never reflects the kill. Each delay cuts the run at a different point.
    const std::string command = "'" + programPath() + "' -d '" + folder.path().string() +
                                "' sync >/dev/null 2>&1 & pid=$!; sleep " + delay + "; kill -9 $pid; wait $pid; exit 0";
    runCommand("/bin/sh", {"-c", command}, "",
               {"TZ=UTC", "HOME=" + folder.path().string(), "TEMBROLA_PASSWORD=" + server->password()});
    // Whatever was cut, the files are whole: the next command reads them.
    EXPECT_EQ(run({"list"}).status, 0) << delay;
  }
  const CommandResult last = sync();
  ASSERT_EQ(last.status, 0) << last.err;
  auto texts = sortedCalendarTexts();
  // Each text is distinct by construction, so after sorting, adjacent_find finds a pair only if
  // something was doubled.
  EXPECT_EQ(texts.size(), 190u);
  EXPECT_EQ(std::adjacent_find(texts.begin(), texts.end()), texts.end());
  const auto summaries = summariesOf(phone->items());
  EXPECT_EQ(summaries.size(), 190u);
  EXPECT_EQ(std::adjacent_find(summaries.begin(), summaries.end()), summaries.end());
  EXPECT_EQ(sync().out, "Work: 0 received, 0 sent, 0 deleted here, 0 deleted there, 0 conflicts kept both, "
                        "0 left on the server\n");
}

// Each sync runs through a proxy that kills the program once its N-th PUT is stored, before
// it sees the answer; the entries here then change, move and go before the next sync.
TEST_P(SyncCommands, KilledAfterAnUploadWasStoredTheNextSyncKnowsItWhatHappenedHereSince) {
  prepare({entryOn(1, 'T', "Alpha"), entryOn(2, 'T', "Bravo"), entryOn(3, 'T', "Charlie"), entryOn(4, 'T', "Delta"),
           entryOn(5, 'T', "Echo")});
  phone->put("p1.ics", allDay("p1", 6, "Phone one"));
  // A free loopback port for the proxy.
  const int proxyPort = freeLoopbackPort();
  ASSERT_NE(proxyPort, 0);
  std::string proxied = server->calendarUrl();
  const std::string port = ":" + std::to_string(server->port()) + "/";
  // Swaps the server's port for the proxy's in the calendar URL, so every request the program
  // makes passes through the proxy.
  proxied.replace(proxied.find(port), port.size(), ":" + std::to_string(proxyPort) + "/");
  // Runs the proxy script under Python with the two ports, the PUT count to kill after, and the
  // program's command line. Its output is killed, or finished followed by the program's status.
  const auto throughProxy = [&](int killAfter, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {TEMBROLA_TEST_SUPPORT "/dav_kill_proxy.py", std::to_string(proxyPort),
                                         std::to_string(server->port()), std::to_string(killAfter), programPath(),
                                         "-d", folder.path().string()});
    return runCommand(kSystemPython, arguments, "",
                      {"TZ=UTC", "HOME=" + folder.path().string(), "TEMBROLA_PASSWORD=" + server->password()});
  };
  // 1000 is far more PUTs than this test's few events need, so such a run always finishes.
  const CommandResult linked = throughProxy(1000, {"link", "1", proxied, "--user", server->user()});
  ASSERT_EQ(linked.out, "finished 0\n") << linked.err;

  // Killed once the first PUT is stored, before the answer is read.
  EXPECT_EQ(throughProxy(1, {"sync"}).out, "killed\n");
  // Then, here: Alpha renamed, Bravo moved from day 2 to day 9, and Charlie gone.
  writeCalendarFile(folder.path(), "TEMBROL1.DTE",
                    std::vector<PlannedEntry>{entryOn(1, 'T', "Alpha renamed"), entryOn(4, 'T', "Delta"),
                                              entryOn(5, 'T', "Echo"), entryOn(9, 'T', "Bravo")});
  EXPECT_EQ(throughProxy(2, {"sync"}).out, "killed\n");
  // Then Echo is gone and Delta renamed.
  writeCalendarFile(folder.path(), "TEMBROL1.DTE",
                    std::vector<PlannedEntry>{entryOn(1, 'T', "Alpha renamed"), entryOn(4, 'T', "Delta renamed"),
                                              entryOn(9, 'T', "Bravo")});
  const CommandResult third = throughProxy(3, {"sync"});
  // This run may finish if fewer than three PUTs remained.
  EXPECT_TRUE(third.out == "killed\n" || third.out == "finished 0\n") << third.out;
  // Then killed after every further PUT, one a run, until a run sends none.
  int rounds = 0;
  while (throughProxy(1, {"sync"}).out == "killed\n") ASSERT_LT(++rounds, 20);
  // A final run that is never cut.
  const CommandResult last = throughProxy(1000, {"sync"});
  EXPECT_EQ(last.out, "finished 0\n");

  // Exactly one event each for the renamed, moved and kept entries and for the phone's own event;
  // Charlie and Echo are gone from both sides.
  const std::vector<std::string> expected{"Alpha renamed", "Bravo", "Delta renamed", "Phone one"};
  EXPECT_EQ(sortedCalendarTexts(), expected);
  EXPECT_EQ(summariesOf(phone->items()), expected);
  // No sync journal remains after a finished run.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "TEMBROL1.SYJ"));
  const CommandResult quiet = throughProxy(1000, {"sync"});
  EXPECT_EQ(quiet.out, "finished 0\n");
  EXPECT_EQ(sortedCalendarTexts(), expected);
  EXPECT_EQ(summariesOf(phone->items()), expected);
}

// The phone deletes an event this program sent, then the entry changes here: the change wins
// and no sync after it repeats a failure (a server that names only the difference between
// two tokens never names an event made and deleted in between).
TEST_P(SyncCommands, AnEventSentHereThenDeletedOnThePhoneAndChangedHereIsSentAgainOnce) {
  // Dentist is sent on the first sync, then removed on the phone, then its text is changed here.
  prepare({entryOn(4, 'T', "Dentist")});
  link();
  ASSERT_EQ(sync().status, 0);
  const auto sent = phone->items();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(phone->remove(sent[0].href));
  writeCalendarFile(folder.path(), "TEMBROL1.DTE", std::vector<PlannedEntry>{entryOn(4, 'T', "Dentist at 9")});
  // The change is sent again with no error and no warning.
  const CommandResult changed = sync();
  EXPECT_EQ(changed.status, 0) << changed.err;
  EXPECT_EQ(changed.err, "");
  // The next sync neither fails nor warns, so nothing is repeated.
  const CommandResult next = sync();
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(next.err, "");
  EXPECT_EQ(sortedCalendarTexts(), std::vector<std::string>{"Dentist at 9"});
  EXPECT_EQ(summariesOf(phone->items()), std::vector<std::string>{"Dentist at 9"});
  const std::string state = stateBytes();
  const CommandResult quiet = sync();
  EXPECT_EQ(quiet.out, "Work: 0 received, 0 sent, 0 deleted here, 0 deleted there, 0 conflicts kept both, "
                       "0 left on the server\n");
  EXPECT_EQ(stateBytes(), state);  // nothing changed: not even the token is written again
}

INSTANTIATE_TEST_SUITE_P(Servers, SyncCommands, ::testing::Values(DavServerKind::kRadicale, DavServerKind::kXandikos),
                         [](const ::testing::TestParamInfo<DavServerKind>& info) {
                           return std::string(davServerName(info.param));
                         });

}  // namespace
}  // namespace tembrola::testing
