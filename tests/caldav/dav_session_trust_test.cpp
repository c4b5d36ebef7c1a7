// What the CalDAV session does with what it must not trust: hrefs outside the linked
// collection, report items without an ETag, one item named many times, display names in
// other scripts, and a proxy named by the environment (which must never see a password).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "caldav/dav_session.h"
#include "caldav/dav_xml.h"
#include "caldav/http_client.h"
#include "support/canned_http_server.h"
#include "support/dav_server.h"

namespace tembrola::caldav {
namespace {

using testing::CannedHttpServer;
using testing::DavServer;
using testing::DavServerKind;

std::unique_ptr<DavSession> openOrFail(const SessionSettings& settings) {
  auto opened = openDavSession(settings);
  if (auto* failure = std::get_if<Failure>(&opened)) {
    ADD_FAILURE() << "not opened: " << failure->message;
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<DavSession>>(opened));
}

template <class T>
T answerOf(Answer<T> answer) {
  if (const Failure* failure = std::get_if<Failure>(&answer)) {
    ADD_FAILURE() << "failed: " << failure->message;
    return T{};
  }
  return std::move(std::get<T>(answer));
}

std::string response(const std::string& href, const std::string& prop) {
  return "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop>" + prop +
         "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
}

std::string gone(const std::string& href) {
  return "<d:response><d:href>" + href + "</d:href><d:status>HTTP/1.1 404 Not Found</d:status></d:response>";
}

std::string etagOf(const std::string& etag) { return "<d:getetag>\"" + etag + "\"</d:getetag>"; }

std::string multistatus(const std::string& responses, const std::string& token = "") {
  return "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">" +
         responses + (token.empty() ? "" : "<d:sync-token>" + token + "</d:sync-token>") + "</d:multistatus>";
}

std::vector<std::string> hrefsOf(const std::vector<ItemVersion>& items) {
  std::vector<std::string> hrefs;
  for (const ItemVersion& item : items) hrefs.push_back(item.href);
  return hrefs;
}

// --- normalising paths ---

struct PathCase {
  std::string path;
  std::string normalized;
};

TEST(DavPathTest, SpellingsOfOnePathNormalizeAlike) {
  const PathCase cases[] = {
      {"/cal/a.ics", "/cal/a.ics"},
      {"/cal/", "/cal"},
      {"/", "/"},
      {"", "/"},
      {"/c%61l/%61.ics", "/cal/a.ics"},
      {"/cal/a b.ics", "/cal/a%20b.ics"},
      {"/cal/a%20b.ics", "/cal/a%20b.ics"},
      {"/cal/a%2fb.ics", "/cal/a%2Fb.ics"},  // an escaped '/' stays inside its segment
      {"/cal/./a.ics", "/cal/a.ics"},
      {"/cal/sub/../a.ics", "/cal/a.ics"},
      {"/cal/../other/evil.ics", "/other/evil.ics"},
      {"/cal/%2e%2E/other/evil.ics", "/other/evil.ics"},
      {"/../../etc/x", "/etc/x"},
      {"/cal//a.ics", "/cal//a.ics"},
      {"/cal/100%", "/cal/100%25"},
  };
  for (const PathCase& c : cases) EXPECT_EQ(normalizedPath(c.path), c.normalized) << c.path;
}

// --- hrefs outside the collection ---

struct HrefCase {
  std::string href;
  bool member;
};

// The hrefs a hostile or confused server may name, for the collection /cal/.
std::vector<HrefCase> hrefCases(int port) {
  return {
      {"/cal/a.ics", true},
      {"/cal/./b.ics", true},
      {"/c%61l/c.ics", true},
      {"/cal/sub/../d.ics", true},
      {"e.ics", true},
      {"http://127.0.0.1:" + std::to_string(port) + "/cal/f.ics", true},
      {"/other/x.ics", false},
      {"/cal/../other/evil.ics", false},
      {"/cal/%2e%2e/other/evil2.ics", false},
      {"/cal/%2E%2E/evil3.ics", false},
      {"../other/evil4.ics", false},
      {"/cal/sub/evil5.ics", false},
      {"/cal%2Fevil6.ics", false},
      {"/cal//evil7.ics", false},
      {"/calendar/evil8.ics", false},
      {"http://127.0.0.1:" + std::to_string(port) + "/other/evil9.ics", false},
  };
}

TEST(DavSessionTrustTest, HrefsOutsideTheCollectionAreIgnoredAndNamed) {
  int port = 0;
  std::vector<HrefCase> cases;
  std::vector<std::string> seen;
  CannedHttpServer server([&](const std::string& request) -> std::optional<std::string> {
    seen.push_back(request);
    std::string listed;
    for (const HrefCase& c : cases) listed += response(c.href, etagOf("v") + "<c:calendar-data>X</c:calendar-data>");
    return CannedHttpServer::answer(207, "", multistatus(listed, "t1"));
  });
  port = server.port();
  cases = hrefCases(port);
  std::vector<std::string> members, outside;
  for (const HrefCase& c : cases) (c.member ? members : outside).push_back(c.href);

  for (const char* call : {"report", "list", "fetch"}) {
    SCOPED_TRACE(call);
    auto session = openOrFail({server.url("/cal/"), "ana", "pw", {}});
    ASSERT_TRUE(session);
    std::vector<std::string> hrefs;
    if (call == std::string("report")) {
      hrefs = hrefsOf(answerOf(session->changesSince("")).changed);
    } else if (call == std::string("list")) {
      hrefs = hrefsOf(answerOf(session->list()));
    } else {
      for (const ItemData& item : answerOf(session->fetch({"/cal/a.ics"}))) hrefs.push_back(item.href);
    }
    ASSERT_EQ(hrefs.size(), members.size());
    // The i-th member is expected at /cal/ plus the i-th letter, e.g. i = 2 gives /cal/c.ics,
    // which the server spelled /c%61l/c.ics; samePath is used because the session may keep the
    // server's own spelling.
    for (std::size_t i = 0; i < hrefs.size(); ++i) EXPECT_TRUE(samePath(hrefs[i], "/cal/" + std::string(1, 'a' + i) + ".ics")) << hrefs[i];
    const std::vector<std::string> named = session->outsideHrefs();
    ASSERT_EQ(named.size(), outside.size());
    // Outside hrefs are matched in the order the server sent them, by the text from the last '/'
    // onwards: for "../other/evil4.ics" that is "/evil4.ics", and for "/cal%2Fevil6.ics", whose
    // only '/' comes first, it is the whole href.
    for (std::size_t i = 0; i < named.size(); ++i)
      EXPECT_NE(named[i].find(outside[i].substr(outside[i].rfind('/'))), std::string::npos) << named[i];
  }
}

// Removals are filtered like changes: only /cal/a.ics counts as removed, and the two outside hrefs
// are named exactly as the server wrote them, unnormalised.
TEST(DavSessionTrustTest, RemovalsOutsideTheCollectionAreIgnored) {
  CannedHttpServer server([&](const std::string&) -> std::optional<std::string> {
    return CannedHttpServer::answer(
        207, "", multistatus(gone("/cal/a.ics") + gone("/cal/../other/b.ics") + gone("/other/c.ics"), "t2"));
  });
  auto session = openOrFail({server.url("/cal/"), "ana", "pw", {}});
  ASSERT_TRUE(session);
  const Changes changes = answerOf(session->changesSince("t1"));
  EXPECT_EQ(changes.removed, (std::vector<std::string>{"/cal/a.ics"}));
  EXPECT_EQ(session->outsideHrefs(), (std::vector<std::string>{"/cal/../other/b.ics", "/other/c.ics"}));
}

// Requests on outside hrefs must be refused before anything is sent, so the server records every
// request and the test checks that nothing reached it.
TEST(DavSessionTrustTest, NothingOutsideTheCollectionIsReadChangedOrDeleted) {
  std::vector<std::string> seen;
  CannedHttpServer server([&](const std::string& request) -> std::optional<std::string> {
    seen.push_back(request);
    return CannedHttpServer::answer(207, "", multistatus(""));
  });
  auto session = openOrFail({server.url("/cal/"), "ana", "pw", {}});
  ASSERT_TRUE(session);
  // These cover a '..' segment, a sibling collection, an escaped '..' and a relative climb; each
  // must be refused by both replace and remove.
  for (const std::string href : {"/cal/../other/evil.ics", "/other/x.ics", "/cal/%2E%2E/y.ics", "../z.ics"}) {
    SCOPED_TRACE(href);
    const Answer<std::string> replaced = session->replace(href, "\"e\"", "X");
    ASSERT_TRUE(std::holds_alternative<Failure>(replaced));
    EXPECT_EQ(std::get<Failure>(replaced).kind, FailureKind::kRefused);
    const std::optional<Failure> removed = session->remove(href, "\"e\"");
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->kind, FailureKind::kRefused);
    EXPECT_NE(removed->message.find("not in the linked calendar"), std::string::npos) << removed->message;
  }
  // A create named ".." must fail, and like the refusals above it must not send a request.
  EXPECT_TRUE(std::holds_alternative<Failure>(session->create("..", "X")));
  // gtest streams the message only when the check fails, and then seen is not empty, so front() is
  // never called on an empty vector.
  EXPECT_TRUE(seen.empty()) << seen.front();

  // Fetching a mix sends one request that names only the member; the outside hrefs must not appear
  // anywhere in the request body.
  answerOf(session->fetch({"/other/x.ics", "/cal/a.ics", "/cal/../b.ics"}));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("<d:href>/cal/a.ics</d:href>"), std::string::npos) << seen[0];
  EXPECT_EQ(seen[0].find("other"), std::string::npos) << seen[0];
  EXPECT_EQ(seen[0].find("b.ics"), std::string::npos) << seen[0];
}

// --- what a sync report lists ---

TEST(DavSessionTrustTest, ReportItemsWithoutAnEtagAreListedToBeRead) {
  // The report names a with a quoted ETag, b with an empty getetag under a 404 propstat, c with an
  // empty prop, and d as gone; b and c must still be listed as changed, with an empty etag, so
  // they get read.
  CannedHttpServer server([&](const std::string&) -> std::optional<std::string> {
    const std::string noEtag =
        "<d:response><d:href>/cal/b.ics</d:href><d:propstat><d:prop><d:getetag/></d:prop>"
        "<d:status>HTTP/1.1 404 Not Found</d:status></d:propstat></d:response>";
    return CannedHttpServer::answer(207, "",
                                    multistatus(response("/cal/a.ics", etagOf("a")) + noEtag +
                                                    response("/cal/c.ics", "") + gone("/cal/d.ics"),
                                                "t2"));
  });
  auto session = openOrFail({server.url("/cal/"), "ana", "pw", {}});
  ASSERT_TRUE(session);
  const Changes changes = answerOf(session->changesSince("t1"));
  // Three changed: a keeps its quotes from etagOf, b and c have "", and only d is removed.
  ASSERT_EQ(changes.changed.size(), 3u);
  EXPECT_EQ(changes.changed[0].href, "/cal/a.ics");
  EXPECT_EQ(changes.changed[0].etag, "\"a\"");
  EXPECT_EQ(changes.changed[1].href, "/cal/b.ics");
  EXPECT_EQ(changes.changed[1].etag, "");
  EXPECT_EQ(changes.changed[2].href, "/cal/c.ics");
  EXPECT_EQ(changes.changed[2].etag, "");
  EXPECT_EQ(changes.removed, (std::vector<std::string>{"/cal/d.ics"}));
  EXPECT_EQ(changes.syncToken, "t2");
}

TEST(DavSessionTrustTest, AnItemNamedManyTimesIsListedOnceInItsLatestState) {
  // Round one (truncated, 507) and round two name items in several spellings; every
  // answer about an item replaces the earlier one.
  CannedHttpServer server([&](const std::string& request) -> std::optional<std::string> {
    // Only the first request carries token t1. Round one lists 3000 items, two spellings of "a b",
    // c gone, d changed, and a 507 on the collection. That 507 must lead the session to ask again,
    // and the later request gets round two.
    if (request.find("<d:sync-token>t1</d:sync-token>") != std::string::npos) {
      std::string many;
      for (int n = 0; n < 3000; ++n) many += response("/cal/item" + std::to_string(n) + ".ics", etagOf("1"));
      return CannedHttpServer::answer(
          207, "",
          multistatus(many + response("/cal/a%20b.ics", etagOf("1")) + response("/cal/a b.ics", etagOf("2")) +
                          gone("/cal/c.ics") + response("/cal/d.ics", etagOf("1")) +
                          "<d:response><d:href>/cal/</d:href><d:status>HTTP/1.1 507 X</d:status></d:response>",
                      "t2"));
    }
    std::string again;
    // Round two re-names the 1500 even-numbered items through a "/./" spelling, brings c back, and
    // removes d under two spellings.
    for (int n = 0; n < 3000; n += 2) again += response("/cal/./item" + std::to_string(n) + ".ics", etagOf("2"));
    return CannedHttpServer::answer(
        207, "",
        multistatus(again + response("/cal/c.ics", etagOf("3")) + gone("/c%61l/d.ics") + gone("/cal/d.ics"), "t3"));
  });
  auto session = openOrFail({server.url("/cal/"), "ana", "pw", {}});
  ASSERT_TRUE(session);
  const Changes changes = answerOf(session->changesSince("t1"));
  // The result carries the last round's token, t3, not t2, from the truncated round.
  EXPECT_EQ(changes.syncToken, "t3");
  EXPECT_EQ(changes.removed, (std::vector<std::string>{"/c%61l/d.ics"}));
  // 3000 items, plus "a b" (one item in two spellings), plus c give 3002; d, changed in round one
  // and removed in round two, is listed once in removed as /c%61l/d.ics.
  ASSERT_EQ(changes.changed.size(), 3002u);
  std::vector<std::string> seenOnce;
  // Normalising before sorting makes different spellings of one item compare equal, so
  // adjacent_find catches duplicates that plain hrefs would hide.
  for (const ItemVersion& item : changes.changed) seenOnce.push_back(normalizedPath(item.href));
  std::sort(seenOnce.begin(), seenOnce.end());
  EXPECT_EQ(std::adjacent_find(seenOnce.begin(), seenOnce.end()), seenOnce.end()) << "an item listed twice";
  // Untouched items keep their order; those named again follow in the order of round two.
  EXPECT_EQ(changes.changed[0].href, "/cal/item1.ics");
  EXPECT_EQ(changes.changed[0].etag, "\"1\"");
  EXPECT_EQ(changes.changed[1500].href, "/cal/a b.ics");
  EXPECT_EQ(changes.changed[1500].etag, "\"2\"");
  EXPECT_EQ(changes.changed[1501].href, "/cal/./item0.ics");
  EXPECT_EQ(changes.changed[1501].etag, "\"2\"");
  EXPECT_EQ(changes.changed.back().href, "/cal/c.ics");
  EXPECT_EQ(changes.changed.back().etag, "\"3\"");
}

// --- display names ---

TEST(DavSessionTrustTest, DisplayNameKeepsItsLettersOnOneLine) {
  // The name mixes multi-byte UTF-8 letters, an escaped ampersand, CR and LF character references
  // and a tab; the expected result has the entity decoded and each of CR, LF and tab turned into
  // one space.
  const std::string name = "M\xc3\xbcller &amp; S\xc3\xb8n&#13;&#10;Kalender&#9;\xe2\x82\xac";
  // The second name starts with a two-byte letter followed by 300 'z'; the cut counts characters,
  // so it keeps that letter and 199 'z' and appends "...".
  const std::string longName(300, 'z');
  for (const std::string& written : {name, "\xc3\xa9" + longName}) {
    // A fresh server and session per name, so each describe sees only its own displayname.
    CannedHttpServer server([&](const std::string&) -> std::optional<std::string> {
      return CannedHttpServer::answer(
          207, "",
          multistatus(response("/cal/", "<d:resourcetype><d:collection/><c:calendar/></d:resourcetype><d:displayname>" +
                                            written + "</d:displayname>")));
    });
    auto session = openOrFail({server.url("/cal/"), "ana", "pw", {}});
    ASSERT_TRUE(session);
    const std::string shown = answerOf(session->describe()).displayName;
    if (written == name) {
      EXPECT_EQ(shown, "M\xc3\xbcller & S\xc3\xb8n  Kalender \xe2\x82\xac");
    } else {
      // Cut after 200 characters, not inside the first one.
      EXPECT_EQ(shown, "\xc3\xa9" + std::string(199, 'z') + "...");
    }
  }
}

// --- proxies named by the environment ---

// An environment variable set for one test, put back as it was at the end.
class ScopedVariable {
 public:
  // The earlier value is saved only if the variable was set, and the new value always overwrites.
  ScopedVariable(std::string name, const std::string& value) : name_(std::move(name)) {
    if (const char* old = ::getenv(name_.c_str())) old_ = old;
    ::setenv(name_.c_str(), value.c_str(), 1);
  }
  // An unset variable is removed again rather than left set to an empty string.
  ~ScopedVariable() {
    if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
    else ::unsetenv(name_.c_str());
  }
  // Copying is deleted because two copies would each restore the variable, and the second could
  // undo a later setting.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  std::string name_;
  // Empty means the variable was not set before.
  std::optional<std::string> old_;
};

// A proxy that writes down what reaches it and answers every request itself.
struct RecordingProxy {
  std::vector<std::string> seen;
  // seen is declared first, so it exists before the server starts and calls this lambda. A CONNECT
  // gets 403, so any tunnel fails. Any other request gets a "Via proxy" name, so a request that
  // went through the proxy shows in the result.
  CannedHttpServer server{[this](const std::string& request) -> std::optional<std::string> {
    seen.push_back(request);
    if (request.rfind("CONNECT ", 0) == 0) return CannedHttpServer::answer(403, "", "");
    return CannedHttpServer::answer(207, "", multistatus(response("/cal/", "<d:displayname>Via proxy</d:displayname>")));
  }};
};

// Both the lowercase and uppercase spelling of each proxy variable is tried.
const char* const kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"};

// Every proxy variable is combined with three loopback names, and no_proxy is set empty so it
// cannot be what excludes them. The proxy must see nothing each time.
TEST(DavSessionProxyTest, ThisMachineIsNeverReachedThroughAProxy) {
  CannedHttpServer server([&](const std::string&) -> std::optional<std::string> {
    return CannedHttpServer::answer(207, "", multistatus(response("/cal/", "<d:displayname>Direct</d:displayname>")));
  });
  const std::string port = std::to_string(server.port());
  for (const char* variable : kProxyVariables) {
    for (const std::string host : {"127.0.0.1", "localhost", "127.0.0.2"}) {
      SCOPED_TRACE(std::string(variable) + " " + host);
      RecordingProxy proxy;
      ScopedVariable noProxy("no_proxy", "");
      ScopedVariable setting(variable, proxy.server.url());
      auto session = openOrFail({"http://" + host + ":" + port + "/cal/", "ana", "pw", {}});
      ASSERT_TRUE(session);
      const Answer<CollectionInfo> info = session->describe();
      if (host != "127.0.0.2") {
        EXPECT_EQ(answerOf(info).displayName, "Direct");
      }
      EXPECT_TRUE(proxy.seen.empty()) << proxy.seen.front();
    }
  }
}

TEST(DavSessionProxyTest, AProxyNeverSeesThePassword) {
  // https: only a tunnel is asked of the proxy, which the password goes through encrypted.
  {
    // For https the proxy gets exactly one request, a CONNECT to port 443 with no Authorization
    // header. The proxy answers it with 403, so describe fails.
    RecordingProxy proxy;
    ScopedVariable setting("https_proxy", proxy.server.url());
    ScopedVariable noProxy("no_proxy", "");
    auto session = openOrFail({"https://calendar.example/cal/", "ana", "pw", {}});
    ASSERT_TRUE(session);
    EXPECT_TRUE(std::holds_alternative<Failure>(session->describe()));
    ASSERT_EQ(proxy.seen.size(), 1u);
    EXPECT_EQ(proxy.seen[0].rfind("CONNECT calendar.example:443 ", 0), 0u) << proxy.seen[0];
    EXPECT_EQ(proxy.seen[0].find("Authorization"), std::string::npos) << proxy.seen[0];
  }
  // Plain http without a password may go through the proxy: there is nothing to read.
  {
    RecordingProxy proxy;
    ScopedVariable setting("http_proxy", proxy.server.url());
    ScopedVariable noProxy("no_proxy", "");
    // With empty user and password the request goes through the proxy in absolute form, and the
    // proxy's canned name comes back.
    auto session = openOrFail({"http://calendar.example/cal/", "", "", {}});
    ASSERT_TRUE(session);
    EXPECT_EQ(answerOf(session->describe()).displayName, "Via proxy");
    ASSERT_EQ(proxy.seen.size(), 1u);
    EXPECT_EQ(proxy.seen[0].rfind("PROPFIND http://calendar.example/cal/ ", 0), 0u) << proxy.seen[0];
    EXPECT_EQ(proxy.seen[0].find("Authorization"), std::string::npos) << proxy.seen[0];
  }
  // Plain http with a password goes straight to the server, proxy or not (0.0.0.0 is this
  // machine's listening sockets, and not a name the proxy rules know as this machine).
  {
    // HttpClient is used directly with http_proxy and ALL_PROXY both set. The server must receive
    // the Basic credentials and the proxy nothing; its empty 207 body still counts as an
    // HttpResponse.
    RecordingProxy proxy;
    std::string direct;
    CannedHttpServer server([&](const std::string& request) -> std::optional<std::string> {
      direct = request;
      return CannedHttpServer::answer(207, "", "");
    });
    ScopedVariable setting("http_proxy", proxy.server.url());
    ScopedVariable all("ALL_PROXY", proxy.server.url());
    ScopedVariable noProxy("no_proxy", "");
    HttpClient client("ana", "pw", {});
    const Answer<HttpResponse> answer =
        client.send({"PROPFIND", "http://0.0.0.0:" + std::to_string(server.port()) + "/cal/", {}, ""});
    EXPECT_TRUE(proxy.seen.empty()) << proxy.seen.front();
    EXPECT_TRUE(std::holds_alternative<HttpResponse>(answer));
    EXPECT_NE(direct.find("Authorization: Basic "), std::string::npos) << direct;
  }
}

// The same against real servers: a proxy in the environment does not touch a sync with a
// server on this machine.
class DavSessionProxyServerTest : public ::testing::TestWithParam<DavServerKind> {};

// Against a real server: a calendar with a multi-byte name is made, a session is opened while
// proxy variables are set, and a created item must be the only change that a full sync reports.
TEST_P(DavSessionProxyServerTest, AServerOnThisMachineIsReachedDirectlyAndNamesKeepTheirLetters) {
  DavServer server(GetParam());
  ASSERT_TRUE(server.running()) << server.problem();
  // makeCalendar returns the calendar's URL, or an empty string when it fails, with the reason in
  // problem().
  const std::string url = server.makeCalendar("mueller", "M\xc3\xbcller \xe2\x82\xac");
  ASSERT_FALSE(url.empty()) << server.problem();
  RecordingProxy proxy;
  ScopedVariable http("http_proxy", proxy.server.url());
  ScopedVariable all("ALL_PROXY", proxy.server.url());
  ScopedVariable noProxy("no_proxy", "");
  auto session = openOrFail({url, server.user(), server.password(), {}});
  ASSERT_TRUE(session);
  EXPECT_EQ(answerOf(session->describe()).displayName, "M\xc3\xbcller \xe2\x82\xac");
  const ItemVersion made = answerOf(session->create("a.ics",
                                                    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//EN\r\nBEGIN:VEVENT\r\n"
                                                    "UID:proxy-a\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:"
                                                    "20260301\r\nSUMMARY:A\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"));
  // An empty token asks for every item, so a new calendar lists exactly the created item, under
  // the href that create returned.
  EXPECT_EQ(hrefsOf(answerOf(session->changesSince("")).changed), std::vector<std::string>{made.href});
  EXPECT_TRUE(proxy.seen.empty()) << proxy.seen.front();
  // A real server's own hrefs must all lie inside the collection, so none are named.
  EXPECT_TRUE(session->outsideHrefs().empty());
}

// Each server kind runs as its own case, named by davServerName, so a failure names the server it
// came from.
INSTANTIATE_TEST_SUITE_P(Servers, DavSessionProxyServerTest,
                         ::testing::Values(DavServerKind::kRadicale, DavServerKind::kXandikos),
                         [](const auto& info) { return std::string(testing::davServerName(info.param)); });

}  // namespace
}  // namespace tembrola::caldav
