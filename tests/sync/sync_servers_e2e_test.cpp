// Every edit reaches the server, as other servers behave: deliberate edits of past days, a
// server that forbids writes or is full, weak ETags, and a link to the address typed. The
// built program against Radicale and Xandikos on 127.0.0.1, with a proxy in between
// (dav_fault_proxy.py) where a server has to behave as another one does.
#include <gtest/gtest.h>

#include <chrono>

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

constexpr const char* kQuiet =
    "Work: 0 received, 0 sent, 0 deleted here, 0 deleted there, 0 conflicts kept both, 0 left on the server\n";

std::string allDay(const std::string& uid, int offset, const std::string& summary, int days = 1) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//Test//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
         "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:" + icalDay(offset) + "\r\nDTEND;VALUE=DATE:" +
         icalDay(offset + days) + "\r\nSUMMARY:" + summary + "\r\nDESCRIPTION:" + summary +
         " notes\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

class ServerWays : public ::testing::TestWithParam<DavServerKind> {
 protected:
  void SetUp() override {
    if (programPath().empty()) GTEST_SKIP() << "the program was not built";
    server = std::make_unique<DavServer>(GetParam());
    ASSERT_TRUE(server->running()) << server->problem();
    phone = std::make_unique<DavPhone>(*server);
    proxyPort = freeLoopbackPort();
    ASSERT_NE(proxyPort, 0);
  }

  void prepare(const std::vector<PlannedEntry>& entries, std::vector<std::pair<char, std::string>> calendars = {}) {
    if (calendars.empty()) calendars = {{'1', "Work"}};
    prepareCalendarFolder(folder.path(), calendars, std::vector<std::vector<PlannedEntry>>(calendars.size(), entries));
  }

  std::vector<std::string> environment() const {
    return {"TZ=UTC", "HOME=" + folder.path().string(), "TEMBROLA_PASSWORD=" + server->password()};
  }

  CommandResult run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-d", folder.path().string()});
    return runCommand(programPath(), arguments, "", environment());
  }

  // The program run with the server behind the fault proxy, changed as `modes` says.
  CommandResult throughProxy(const std::string& modes, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {TEMBROLA_TEST_SUPPORT "/dav_fault_proxy.py", std::to_string(proxyPort),
                                         std::to_string(server->port()), modes, programPath(), "-d",
                                         folder.path().string()});
    return runCommand(kSystemPython, arguments, "", environment());
  }

  // The calendar's URL on the proxy's port.
  std::string proxiedUrl() const {
    std::string url = server->calendarUrl();
    const std::string port = ":" + std::to_string(server->port()) + "/";
    return url.replace(url.find(port), port.size(), ":" + std::to_string(proxyPort) + "/");
  }

  std::vector<std::string> sortedCalendarTexts() {
    tables::TableEngine engine(folder.path());
    EXPECT_EQ(engine.load(shell::kCalendarTable, paddedFileName("TEMBROL1.DTE")), 0);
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

  std::filesystem::path calendarFile() const { return folder.path() / "TEMBROL1.DTE"; }

  TempFolder folder;
  std::unique_ptr<DavServer> server;
  std::unique_ptr<DavPhone> phone;
  int proxyPort = 0;
};

// U and D of past days reach the phone's events, written down as the entries screen (and the
// shell's change and delete) write them; what Clean took keeps its event.
TEST_P(ServerWays, PastEditsReachTheServerAndCleanLeavesPastEventsAlone) {
  prepare({});
  phone->put("talk.ics", allDay("talk", -5, "Talk"));
  phone->put("lunch.ics", allDay("lunch", -4, "Lunch"));
  phone->put("fair.ics", allDay("fair", -3, "Fair"));
  phone->put("trip.ics", allDay("trip", -2, "Trip", 4));  // two days ago to the day after tomorrow
  ASSERT_EQ(run({"link", "1", server->calendarUrl(), "--user", server->user()}).status, 0);
  ASSERT_EQ(run({"sync"}).status, 0);
  ASSERT_EQ(sortedCalendarTexts(), (std::vector<std::string>{"Fair", "Lunch", "Talk", "Trip", "Trip", "Trip", "Trip"}));

  // Talk renamed (U), Lunch deleted (D), Fair cleaned, the trip's first day renamed (U).
  const PlannedEntry talk = entryOn(-5, 'T', "Talk"), talkRenamed = entryOn(-5, 'T', "Talk on sync");
  const PlannedEntry lunch = entryOn(-4, 'T', "Lunch");
  const PlannedEntry trip = entryOn(-2, 'T', "Trip"), tripRenamed = entryOn(-2, 'T', "Trip to Rome");
  writeCalendarFile(folder.path(), "TEMBROL1.DTE",
                    std::vector<PlannedEntry>{talkRenamed, tripRenamed, entryOn(-1, 'T', "Trip"),
                                              entryOn(0, 'T', "Trip"), entryOn(1, 'T', "Trip")});
  ASSERT_EQ(entries::recordEntryEdit(calendarFile(), makeEntry(talk), makeEntry(talkRenamed)), 0);
  ASSERT_EQ(entries::recordEntryDeletion(calendarFile(), makeEntry(lunch)), 0);
  ASSERT_EQ(entries::recordEntryEdit(calendarFile(), makeEntry(trip), makeEntry(tripRenamed)), 0);
  const CommandResult synced = run({"sync"});
  ASSERT_EQ(synced.status, 0) << synced.err;
  const auto items = phone->items();
  EXPECT_EQ(summariesOf(items), (std::vector<std::string>{"Fair", "Talk on sync", "Trip to Rome"}));
  const PhoneItem* renamed = nullptr;
  for (const PhoneItem& item : items)
    if (item.ics.find("UID:talk") != std::string::npos) renamed = &item;
  ASSERT_NE(renamed, nullptr);
  EXPECT_NE(renamed->ics.find("Talk notes"), std::string::npos) << "the event itself was changed: " << renamed->ics;
  EXPECT_NE(renamed->ics.find("SEQUENCE:1\r\n"), std::string::npos) << "one change, one step: " << renamed->ics;
  EXPECT_EQ(sortedCalendarTexts(),
            (std::vector<std::string>{"Talk on sync", "Trip to Rome", "Trip to Rome", "Trip to Rome", "Trip to Rome"}));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "TEMBROL1.EDT"));
  EXPECT_EQ(run({"sync"}).out, kQuiet);
}

// ETags made weak by a proxy (W/"..."): sent in If-Match without the W/, so changes arrive.
TEST_P(ServerWays, WeakETagsGoInIfMatchAsTheirOpaqueValue) {
  prepare({});
  phone->put("gym.ics", allDay("gym", 3, "Gym"));
  phone->put("pool.ics", allDay("pool", 4, "Pool"));
  ASSERT_EQ(throughProxy("weak", {"link", "1", proxiedUrl(), "--user", server->user()}).status, 0);
  ASSERT_EQ(throughProxy("weak", {"sync"}).status, 0);
  writeCalendarFile(folder.path(), "TEMBROL1.DTE", std::vector<PlannedEntry>{entryOn(3, 'T', "Gym at 7")});
  const CommandResult changed = throughProxy("weak", {"sync"});
  EXPECT_EQ(changed.status, 0) << changed.err;
  EXPECT_EQ(summariesOf(phone->items()), std::vector<std::string>{"Gym at 7"});
  const CommandResult quiet = throughProxy("weak", {"sync"});
  EXPECT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, kQuiet);
}

// A calendar that forbids writes (403): each change is named once and the server's copy
// wins; a new entry stays here and is not offered again; the next sync returns 0.
TEST_P(ServerWays, AForbiddenWriteIsSettledOnce) {
  prepare({});
  phone->put("gym.ics", allDay("gym", 3, "Gym"));
  phone->put("pool.ics", allDay("pool", 4, "Pool"));
  ASSERT_EQ(throughProxy("none", {"link", "1", proxiedUrl(), "--user", server->user()}).status, 0);
  ASSERT_EQ(throughProxy("none", {"sync"}).status, 0);
  writeCalendarFile(folder.path(), "TEMBROL1.DTE",
                    std::vector<PlannedEntry>{entryOn(3, 'T', "Gym at 7"), entryOn(5, 'T', "Party")});
  const CommandResult refused = throughProxy("forbid", {"sync"});
  EXPECT_EQ(refused.status, 1);
  for (const char* named : {"Gym at 7", "Pool", "Party"}) EXPECT_NE(refused.err.find(named), std::string::npos) << named;
  EXPECT_EQ(sortedCalendarTexts(), (std::vector<std::string>{"Gym", "Party", "Pool"}));
  EXPECT_EQ(summariesOf(phone->items()), (std::vector<std::string>{"Gym", "Pool"}));
  const CommandResult next = throughProxy("forbid", {"sync"});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(next.err, "");
  EXPECT_EQ(next.out, kQuiet);
}

// A full server (507 "Over quota"): the server's text is quoted, the change waits, the
// status says so; once there is room the change goes.
TEST_P(ServerWays, AFullServerQuotesItsTextAndTheChangeWaits) {
  prepare({});
  ASSERT_EQ(throughProxy("none", {"link", "1", proxiedUrl(), "--user", server->user()}).status, 0);
  ASSERT_EQ(throughProxy("none", {"sync"}).status, 0);
  writeCalendarFile(folder.path(), "TEMBROL1.DTE", std::vector<PlannedEntry>{entryOn(5, 'T', "Party")});
  const CommandResult full = throughProxy("full", {"sync"});
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.err.find("\"Over quota\""), std::string::npos) << full.err;
  EXPECT_TRUE(phone->items().empty());
  const CommandResult later = throughProxy("none", {"sync"});
  EXPECT_EQ(later.status, 0) << later.err;
  EXPECT_EQ(summariesOf(phone->items()), std::vector<std::string>{"Party"});
}

// A link is to the address typed: an address without a calendar links nothing (and lists
// the account's calendars), a collection linked to another calendar here is refused, and
// --calendar must name the collection typed.
TEST_P(ServerWays, ALinkIsToTheAddressTyped) {
  prepare({}, {{'1', "Work"}, {'2', "Family"}});
  std::string nowhere = server->calendarUrl();
  nowhere.replace(nowhere.rfind("tembrola/"), std::string("tembrola/").size(), "nope/");
  const CommandResult missing = run({"link", "1", nowhere, "--user", server->user()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("no calendar at " + nowhere + " (404)"), std::string::npos) << missing.err;
  EXPECT_NE(missing.out.find(server->calendarUrl()), std::string::npos) << missing.out;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "TEMBROL1.SYN"));

  const CommandResult otherName = run({"link", "1", server->calendarUrl(), "--calendar", "Holidays", "--user", server->user()});
  EXPECT_EQ(otherName.status, 1);
  EXPECT_NE(otherName.err.find("not \"Holidays\""), std::string::npos) << otherName.err;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "TEMBROL1.SYN"));

  ASSERT_EQ(run({"link", "Family", server->calendarUrl(), "--user", server->user()}).status, 0);
  const CommandResult twice = run({"link", "Work", server->calendarUrl(), "--user", server->user()});
  EXPECT_EQ(twice.status, 1);
  EXPECT_NE(twice.err.find("\"Family\""), std::string::npos) << twice.err;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "TEMBROL1.SYN"));
}

// A calendar the server says this user may only read: link says so, and sync never writes.
TEST_P(ServerWays, ACalendarReadOnlyThereIsSaidAtLinkAndNeverWritten) {
  prepare({});
  phone->put("gym.ics", allDay("gym", 3, "Gym"));
  const CommandResult linked = throughProxy("readonly", {"link", "1", proxiedUrl(), "--user", server->user()});
  ASSERT_EQ(linked.status, 0) << linked.err;
  if (linked.out.find("only read") == std::string::npos)
    GTEST_SKIP() << server->name() << " does not report DAV:current-user-privilege-set";
  ASSERT_EQ(throughProxy("none", {"sync"}).status, 0);
  writeCalendarFile(folder.path(), "TEMBROL1.DTE", std::vector<PlannedEntry>{entryOn(5, 'T', "Party")});
  // Writes would pass now: a sync that knows the calendar is read-only sends none.
  const CommandResult synced = throughProxy("none", {"sync"});
  EXPECT_EQ(synced.status, 1);
  EXPECT_EQ(summariesOf(phone->items()), std::vector<std::string>{"Gym"});
  EXPECT_EQ(sortedCalendarTexts(), (std::vector<std::string>{"Gym", "Party"}));
  const CommandResult next = throughProxy("none", {"sync"});
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(next.out, kQuiet);
}

INSTANTIATE_TEST_SUITE_P(Servers, ServerWays, ::testing::Values(DavServerKind::kRadicale, DavServerKind::kXandikos),
                         [](const ::testing::TestParamInfo<DavServerKind>& info) {
                           return std::string(davServerName(info.param));
                         });

}  // namespace
}  // namespace tembrola::testing
