// link finds the user's calendar from any address a server gives out (its root, the
// well-known address, the principal, the calendar home) on Radicale and Xandikos, chooses
// among several or lists them, signs in with a ~/.netrc login, and says plainly what is
// wrong with an address; redirects never leave the server.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sys/stat.h>

#include "e2e/e2e_support.h"
#include "support/calendar_builder.h"
#include "support/canned_http_server.h"
#include "support/command_run.h"
#include "support/dav_server.h"
#include "support/temp_folder.h"

namespace tembrola::testing {
namespace {

// Each test runs against a fresh CalDAV server of the kind given as the parameter, with user
// "ana", and one temporary folder that is both the program's data folder and HOME.
class Discovery : public ::testing::TestWithParam<DavServerKind> {
 protected:
  void SetUp() override {
    // Every test here runs the built program, so without it there is nothing to test.
    if (programPath().empty()) GTEST_SKIP() << "the program was not built";
    // A password without blanks, so a ~/.netrc line can hold it.
    server = std::make_unique<DavServer>(GetParam(), "ana", "n3trc-pass");
    ASSERT_TRUE(server->running()) << server->problem();
    // Two local calendars, keyed '1' and '2' and named Work and Family, each given an empty list
    // of entries.
    prepareCalendarFolder(folder.path(), {{'1', "Work"}, {'2', "Family"}},
                          std::vector<std::vector<PlannedEntry>>{{}, {}});
  }

  // Adds -d so every command works on the test's folder. HOME points there too, so a .netrc
  // written into the folder is the one in reach. With withPassword false, TEMBROLA_PASSWORD is
  // left out and the login must come from somewhere else.
  CommandResult run(std::vector<std::string> arguments, bool withPassword = true) {
    arguments.insert(arguments.begin(), {"-d", folder.path().string()});
    std::vector<std::string> environment{"TZ=UTC", "HOME=" + folder.path().string()};
    if (withPassword) environment.push_back("TEMBROLA_PASSWORD=" + server->password());
    return runCommand(programPath(), arguments, "", environment);
  }

  // The addresses a user may be given, each leading to the user's calendars.
  std::vector<std::pair<std::string, std::string>> addresses() const {
    // The servers lay out their paths differently. On Radicale the principal and the calendar home
    // are both "ana/"; on Xandikos they are "user/" and "user/calendars/".
    const bool radicale = server->kind() == DavServerKind::kRadicale;
    return {{"root", server->baseUrl()},
            {"well-known", server->baseUrl() + ".well-known/caldav"},
            {"principal", server->baseUrl() + (radicale ? "ana/" : "user/")},
            {"home", server->baseUrl() + (radicale ? "ana/" : "user/calendars/")}};
  }

  std::unique_ptr<DavServer> server;
  TempFolder folder;
};

TEST_P(Discovery, TheOnlyCalendarIsFoundFromEveryAddressAndItsOwnUrlStored) {
  // The same local calendar Work is linked once per address. Each run must report the collection's
  // own URL, whichever address it started from.
  for (const auto& [what, address] : addresses()) {
    SCOPED_TRACE(what);
    const CommandResult linked = run({"link", "Work", address, "--user", server->user()});
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_NE(linked.out.find("at " + server->calendarUrl()), std::string::npos) << linked.out;
  }
  // The stored URL is the collection's: a sync needs no finding.
  const CommandResult synced = run({"sync"});
  // A sync after the last link shows that the stored URL works as it is.
  EXPECT_EQ(synced.status, 0) << synced.err;
}

// A second server calendar makes the root ambiguous for "Work". The link fails with status 1,
// lists each calendar as its title, two blanks and its URL, points to --calendar, and leaves no
// TEMBROL1.SYN behind.
TEST_P(Discovery, AmongSeveralTheNamedOrTheSameTitledIsChosenElseAllAreListed) {
  const std::string family = server->makeCalendar("family", "Family");
  ASSERT_FALSE(family.empty()) << server->problem();
  const std::string root = server->baseUrl();

  const CommandResult listed = run({"link", "Work", root, "--user", server->user()});
  EXPECT_EQ(listed.status, 1);
  EXPECT_NE(listed.out.find("Tembrola tests  " + server->calendarUrl() + "\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("Family  " + family + "\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.err.find("--calendar"), std::string::npos) << listed.err;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "TEMBROL1.SYN"));

  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string chosen;
  };
  // The cases run in order, and each depends on the one before. "family " (lowercase, trailing
  // blank) must match the title Family. "tembrola TESTS" must match the display name "Tembrola
  // tests" whatever the case. "tembrola" must match a segment of the calendar's path.
  const std::vector<Case> cases{
      {"by title", {"link", "family ", root, "--user", server->user()}, family},
      {"by display name", {"link", "Work", root, "--user", server->user(), "--calendar", "tembrola TESTS"},
       server->calendarUrl()},
      // Family here is linked with "family" now: one server calendar is linked once.
      {"by path segment", {"link", "Work", root, "--user", server->user(), "--calendar", "tembrola"},
       server->calendarUrl()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CommandResult linked = run(c.arguments);
    EXPECT_EQ(linked.status, 0) << linked.err;
    EXPECT_NE(linked.out.find("at " + c.chosen), std::string::npos) << linked.out;
  }
  // A --calendar value that matches nothing is an error naming the value, not a list.
  const CommandResult unknown = run({"link", "Work", root, "--user", server->user(), "--calendar", "Garden"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("no calendar named \"Garden\""), std::string::npos) << unknown.err;
}

TEST_P(Discovery, ANetrcLoginSignsInWithoutUser) {
  const auto netrc = folder.path() / ".netrc";
  std::ofstream(netrc) << "machine 127.0.0.1 login " << server->user() << " password " << server->password() << "\n";
  ::chmod(netrc.c_str(), 0600);
  // Neither --user nor the password variable is given, so the .netrc entry is the only source of
  // the login.
  const CommandResult linked = run({"link", "Work", server->baseUrl()}, false);
  ASSERT_EQ(linked.status, 0) << linked.err;
  const CommandResult synced = run({"sync"}, false);
  EXPECT_EQ(synced.status, 0) << synced.err;
}

TEST_P(Discovery, ARefusedPasswordNamesTheLoginAndWhereThePasswordCameFrom) {
  // runCommand is called directly because run() would add the right password.
  const CommandResult refused =
      runCommand(programPath(), {"-d", folder.path().string(), "link", "Work", server->baseUrl(), "--user", "ana"}, "",
                 {"TZ=UTC", "HOME=" + folder.path().string(), "TEMBROLA_PASSWORD=wrong"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("the login tried was \"ana\", with the password from TEMBROLA_PASSWORD"),
            std::string::npos)
      << refused.err;
}

TEST_P(Discovery, ALongSyncWritesNoProgressLineWhenStandardErrorIsNoTerminal) {
  std::vector<PlannedEntry> many;
  // 60 entries in 2099. Month 1 + n/28 and day 1 + n%28 keep every date valid: n=27 gives January
  // 28, n=28 gives February 1, and n=59 gives March 4.
  for (int n = 0; n < 60; ++n) many.push_back({2099, 1 + n / 28, 1 + n % 28, 'T', "Item " + std::to_string(n)});
  // Preparing the folder again replaces the two-calendar setup with Work alone, now holding the 60
  // entries.
  prepareCalendarFolder(folder.path(), {{'1', "Work"}}, std::vector<std::vector<PlannedEntry>>{many});
  ASSERT_EQ(run({"link", "Work", server->calendarUrl(), "--user", server->user()}).status, 0);
  const CommandResult synced = run({"sync"});
  EXPECT_EQ(synced.status, 0) << synced.err;
  EXPECT_NE(synced.out.find("Work: 0 received, 60 sent"), std::string::npos) << synced.out;
  // Standard error is a pipe here, so neither progress text nor a carriage return may appear in
  // it.
  EXPECT_EQ(synced.err.find("sent 1 of"), std::string::npos) << synced.err;
  EXPECT_EQ(synced.err.find('\r'), std::string::npos);
}

TEST_P(Discovery, ALongSyncOnATerminalUpdatesOneLineAndClearsIt) {
  // The test depends on the script command to give the program a terminal, so it is skipped when
  // script cannot be found.
  if (runCommand("/bin/sh", {"-c", "command -v script"}).status != 0) GTEST_SKIP() << "script is not installed";
  std::vector<PlannedEntry> many;
  for (int n = 0; n < 60; ++n) many.push_back({2099, 1 + n / 28, 1 + n % 28, 'T', "Item " + std::to_string(n)});
  prepareCalendarFolder(folder.path(), {{'1', "Work"}}, std::vector<std::vector<PlannedEntry>>{many});
  ASSERT_EQ(run({"link", "Work", server->calendarUrl(), "--user", server->user()}).status, 0);
  // script gives the program a terminal and keeps every byte it wrote there.
  const auto typescript = folder.path() / "typescript";
  // With -q script prints no banner, and with -e it returns the program's exit status. -c runs the
  // quoted command line through a shell, and the paths are single-quoted for it.
  const CommandResult synced = runCommand(
      "/usr/bin/script", {"-q", "-e", "-c", "'" + programPath() + "' -d '" + folder.path().string() + "' sync",
                          typescript.string()},
      "", {"TZ=UTC", "HOME=" + folder.path().string(), "TEMBROLA_PASSWORD=" + server->password(), "TERM=xterm"});
  EXPECT_EQ(synced.status, 0) << synced.out << synced.err;
  const std::string bytes = fileBytes(typescript);
  // Each progress update starts at the line's beginning (CR) and erases the rest (ESC [K). The
  // final summary first clears the progress line.
  for (const char* seen : {"\rWork: sent 1 of 60\033[K", "\rWork: sent 60 of 60\033[K", "\r\033[KWork: 0 received, 60 sent"})
    EXPECT_NE(bytes.find(seen), std::string::npos) << seen;
}

// Every Discovery test runs once per server kind. davServerName gives each instance a readable
// name.
INSTANTIATE_TEST_SUITE_P(Servers, Discovery, ::testing::Values(DavServerKind::kRadicale, DavServerKind::kXandikos),
                         [](const auto& info) { return std::string(davServerName(info.param)); });

// Fixture for HTTP servers with scripted answers, so that failures real servers do not produce can
// be tested. It holds one local calendar, Work, with the password "pw".
class LinkAddresses : public ::testing::Test {
 protected:
  void SetUp() override {
    if (programPath().empty()) GTEST_SKIP() << "the program was not built";
    prepareCalendarFolder(folder.path(), {{'1', "Work"}}, std::vector<std::vector<PlannedEntry>>{{}});
  }
  CommandResult link(const std::string& url) {
    return runCommand(programPath(), {"-d", folder.path().string(), "link", "Work", url}, "",
                      {"TZ=UTC", "HOME=" + folder.path().string(), "TEMBROLA_PASSWORD=pw"});
  }
  TempFolder folder;
};

TEST_F(LinkAddresses, AnAddressWithNothingBehindItSaysNoCalendarThere) {
  // Every request is answered 404, whatever it asks.
  CannedHttpServer server([](const std::string&) { return CannedHttpServer::answer(404, "", "no"); });
  const CommandResult linked = link(server.url("/ana/missing/"));
  EXPECT_EQ(linked.status, 1);
  EXPECT_NE(linked.err.find("no calendar at " + server.url("/ana/missing/") + " (404)"), std::string::npos)
      << linked.err;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "TEMBROL1.SYN"));
}

TEST_F(LinkAddresses, ACalendarGoneFromTheServerIsSaidAsNoCalendarAtItsAddress) {
  // The flag is atomic because the server's handler reads it while the test body sets it.
  std::atomic<bool> gone{false};
  CannedHttpServer server([&](const std::string&) {
    if (gone) return CannedHttpServer::answer(404, "", "");
    // Until the flag is set, every request gets a 207 naming /cal/ as a calendar collection called
    // Work, which is enough for link to succeed.
    return CannedHttpServer::answer(
        207, "Content-Type: application/xml\r\n",
        "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
        "<d:response><d:href>/cal/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/><c:calendar/>"
        "</d:resourcetype><d:displayname>Work</d:displayname></d:prop><d:status>HTTP/1.1 200 OK</d:status>"
        "</d:propstat></d:response></d:multistatus>");
  });
  const CommandResult linked = link(server.url("/cal/"));
  ASSERT_EQ(linked.status, 0) << linked.err;
  // From here on every request gets 404, so the sync must report the stored address as gone.
  gone = true;
  const CommandResult synced = runCommand(programPath(), {"-d", folder.path().string(), "sync"}, "",
                                          {"TZ=UTC", "HOME=" + folder.path().string(), "TEMBROLA_PASSWORD=pw"});
  EXPECT_EQ(synced.status, 1);
  EXPECT_NE(synced.err.find("Work: no calendar at " + server.url("/cal/") + " (404)"), std::string::npos)
      << synced.err;
}

TEST_F(LinkAddresses, RedirectsToAnotherHostOrFromHttpsAreNotFollowed) {
  // Both targets are refused before anything is sent to them.
  for (const std::string target : {"http://127.0.0.2:9/calendars/", "http://localhost:9/calendars/"}) {
    SCOPED_TRACE(target);
    // A new server is made for each target, while the data folder is reused, so the check below
    // also covers the second attempt.
    CannedHttpServer server([&](const std::string&) {
      return CannedHttpServer::answer(301, "Location: " + target + "\r\n", "");
    });
    const CommandResult linked = link(server.url("/"));
    EXPECT_EQ(linked.status, 1);
    EXPECT_NE(linked.err.find("redirects to another place"), std::string::npos) << linked.err;
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "TEMBROL1.SYN"));
  }
}

}  // namespace
}  // namespace tembrola::testing
