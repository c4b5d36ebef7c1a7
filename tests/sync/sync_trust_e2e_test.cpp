// link and sync of the built program where the machine itself is not to be trusted with the
// password: a proxy named in the environment (as a desktop session or a container sets it)
// never sees a request to a server on this machine, and a calendar's name in another script
// is shown with its letters. Against Radicale and Xandikos on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "support/canned_http_server.h"
#include "support/command_run.h"
#include "support/dav_phone.h"
#include "support/dav_server.h"
#include "support/temp_folder.h"

namespace tembrola::testing {
namespace {

// "YYYYMMDD" of the day `offset` days from today (UTC, the zone the program runs in here).
std::string icalDayFromToday(int offset) {
  using namespace std::chrono;
  const year_month_day day{floor<days>(system_clock::now()) + days{offset}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                static_cast<unsigned>(day.day()));
  return text;
}

class SyncTrust : public ::testing::TestWithParam<DavServerKind> {
 protected:
  void SetUp() override {
    if (programPath().empty()) GTEST_SKIP() << "the program was not built";
    server = std::make_unique<DavServer>(GetParam());
    ASSERT_TRUE(server->running()) << server->problem();
    prepareCalendarFolder(folder.path(), {{'1', "Work"}}, std::vector<std::vector<PlannedEntry>>{{}});
  }

  // The program with every proxy variable pointing at the recording proxy.
  CommandResult run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-d", folder.path().string()});
    const std::string at = proxy.url();
    return runCommand(programPath(), arguments, "",
                      {"TZ=UTC", "HOME=" + folder.path().string(), "TEMBROLA_PASSWORD=" + server->password(),
                       "http_proxy=" + at, "HTTP_PROXY=" + at, "https_proxy=" + at, "ALL_PROXY=" + at,
                       "all_proxy=" + at, "no_proxy=", "NO_PROXY="});
  }

  TempFolder folder;
  std::unique_ptr<DavServer> server;
  std::vector<std::string> proxied;
  CannedHttpServer proxy{[this](const std::string& request) -> std::optional<std::string> {
    proxied.push_back(request);
    return CannedHttpServer::answer(502, "", "");
  }};
};

TEST_P(SyncTrust, AProxyInTheEnvironmentNeverSeesASyncWithThisMachine) {
  const std::string url = server->makeCalendar("mueller", "M\xc3\xbcller Familie");
  ASSERT_FALSE(url.empty()) << server->problem();
  DavPhone phone(url, server->user(), server->password());
  ASSERT_FALSE(phone.put("a.ics", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//Test//EN\r\nBEGIN:VEVENT\r\n"
                                  "UID:trust-a\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:" +
                                      icalDayFromToday(5) + "\r\nSUMMARY:Dentist\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                   .href.empty());

  const CommandResult linked = run({"link", "1", url, "--user", server->user()});
  ASSERT_EQ(linked.status, 0) << linked.err;
  // The name through the program's text rules, not byte by byte ("M??ller").
  EXPECT_NE(linked.out.find("\"M\xc3\xbcller Familie\""), std::string::npos) << linked.out;
  const CommandResult synced = run({"sync"});
  EXPECT_EQ(synced.status, 0) << synced.err;
  EXPECT_NE(synced.out.find("1 received"), std::string::npos) << synced.out;
  EXPECT_TRUE(proxied.empty()) << proxied.front();
}

INSTANTIATE_TEST_SUITE_P(Servers, SyncTrust, ::testing::Values(DavServerKind::kRadicale, DavServerKind::kXandikos),
                         [](const auto& info) { return std::string(davServerName(info.param)); });

}  // namespace
}  // namespace tembrola::testing
