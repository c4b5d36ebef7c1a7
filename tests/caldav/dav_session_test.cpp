// The CalDAV session against real servers (Radicale and Xandikos, with the phone script as
// the other device) and against a canned local server for the answers no good server gives.
#include "caldav/dav_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "exchange/visible_text.h"
#include "support/canned_http_server.h"
#include "support/dav_phone.h"
#include "support/dav_server.h"

namespace tembrola::caldav {
namespace {

using testing::CannedHttpServer;
using testing::DavPhone;
using testing::DavServer;
using testing::DavServerKind;
using testing::PhoneItem;

std::string eventIcs(const std::string& uid, const std::string& summary, const std::string& date) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Tembrola tests//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
         "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART;VALUE=DATE:" + date + "\r\nSUMMARY:" + summary +
         "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

// The answer's value (a copy, so it outlives the answer); an empty one after a failure.
template <class T>
T answerOf(Answer<T> answer) {
  if (const Failure* failure = std::get_if<Failure>(&answer)) {
    ADD_FAILURE() << "failed: " << failure->message;
    return T{};
  }
  return std::move(std::get<T>(answer));
}

template <class T>
Failure failureOf(const Answer<T>& answer) {
  if (const Failure* failure = std::get_if<Failure>(&answer)) return *failure;
  ADD_FAILURE() << "an answer came where a failure was expected";
  return {FailureKind::kMalformed, -1, "no failure"};
}

std::unique_ptr<DavSession> openOrFail(const SessionSettings& settings) {
  auto opened = openDavSession(settings);
  if (auto* failure = std::get_if<Failure>(&opened)) {
    ADD_FAILURE() << "not opened: " << failure->message;
    return nullptr;
  }
  return std::move(std::get<std::unique_ptr<DavSession>>(opened));
}

bool oneCleanLine(const std::string& message) {
  return !message.empty() && std::all_of(message.begin(), message.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f;
  });
}

// One server of each kind for the whole suite; each test makes a calendar of its own on it.
class DavSessionTest : public ::testing::TestWithParam<DavServerKind> {
 protected:
  static void TearDownTestSuite() { servers().clear(); }

  void SetUp() override {
    auto& shared = servers()[GetParam()];
    if (!shared) shared = std::make_unique<DavServer>(GetParam());
    server_ = shared.get();
    ASSERT_TRUE(server_->running()) << server_->problem();
    std::string segment = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace_if(segment.begin(), segment.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '-');
    url_ = server_->makeCalendar(segment, "Calendar " + segment);
    ASSERT_FALSE(url_.empty()) << server_->problem();
    session_ = openOrFail({url_, server_->user(), server_->password(), {}});
    ASSERT_TRUE(session_);
  }

  DavPhone phone() const { return DavPhone(url_, server_->user(), server_->password()); }

  static std::map<DavServerKind, std::unique_ptr<DavServer>>& servers() {
    static std::map<DavServerKind, std::unique_ptr<DavServer>> shared;
    return shared;
  }

  DavServer* server_ = nullptr;
  std::string url_;
  std::unique_ptr<DavSession> session_;
};

std::string urlPathOf(const std::string& url) { return url.substr(url.find('/', url.find("://") + 3)); }

TEST_P(DavSessionTest, DescribesTheCalendar) {
  const CollectionInfo info = answerOf(session_->describe());
  EXPECT_TRUE(info.isCalendar);
  EXPECT_TRUE(info.holdsEvents);
  EXPECT_EQ(info.displayName.rfind("Calendar DescribesTheCalendar", 0), 0u) << info.displayName;
  EXPECT_FALSE(info.syncToken.empty());
}

TEST_P(DavSessionTest, ParentCollectionIsNoCalendar) {
  const std::string parent = url_.substr(0, url_.rfind('/', url_.size() - 2) + 1);
  auto session = openOrFail({parent, server_->user(), server_->password(), {}});
  ASSERT_TRUE(session);
  EXPECT_FALSE(answerOf(session->describe()).isCalendar);
}

TEST_P(DavSessionTest, UserWrittenInTheUrlIsUsed) {
  const std::string withUser = "http://" + server_->user() + "@" + url_.substr(std::string("http://").size());
  auto session = openOrFail({withUser, "", server_->password(), {}});
  ASSERT_TRUE(session);
  EXPECT_TRUE(answerOf(session->describe()).isCalendar);
}

TEST_P(DavSessionTest, CreateListFetchReplaceRemove) {
  const ItemVersion made = answerOf(session_->create("first.ics", eventIcs("first", "First", "20261224")));
  EXPECT_EQ(made.href, urlPathOf(url_) + "first.ics");

  const std::vector<ItemVersion> listed = answerOf(session_->list());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].href, made.href);
  EXPECT_EQ(listed[0].etag, made.etag) << "both servers give the ETag on PUT";
  const std::string etag = listed[0].etag;

  const std::vector<ItemData> fetched = answerOf(session_->fetch({made.href}));
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_EQ(fetched[0].href, made.href);
  EXPECT_EQ(fetched[0].etag, etag);
  EXPECT_NE(fetched[0].ics.find("SUMMARY:First"), std::string::npos);

  // A second create of the same name is refused (If-None-Match: *).
  EXPECT_EQ(failureOf(session_->create("first.ics", eventIcs("first", "Again", "20261224"))).kind,
            FailureKind::kPrecondition);

  const std::string newEtag = answerOf(session_->replace(made.href, etag, eventIcs("first", "Changed", "20261225")));
  const std::vector<ItemVersion> relisted = answerOf(session_->list());
  ASSERT_EQ(relisted.size(), 1u);
  EXPECT_NE(relisted[0].etag, etag);
  EXPECT_EQ(newEtag, relisted[0].etag);
  const std::vector<PhoneItem> seen = phone().items();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].ics.find("SUMMARY:Changed"), std::string::npos);

  // The old ETag no longer matches: neither replace nor remove happens.
  const Failure stale = failureOf(session_->replace(made.href, etag, eventIcs("first", "Stale", "20261226")));
  EXPECT_EQ(stale.kind, FailureKind::kPrecondition);
  EXPECT_EQ(stale.httpStatus, 412);
  const std::optional<Failure> staleRemove = session_->remove(made.href, etag);
  ASSERT_TRUE(staleRemove);
  EXPECT_EQ(staleRemove->kind, FailureKind::kPrecondition);
  EXPECT_EQ(phone().items().size(), 1u);

  EXPECT_EQ(session_->remove(made.href, relisted[0].etag), std::nullopt);
  EXPECT_TRUE(answerOf(session_->list()).empty());
  EXPECT_TRUE(phone().items().empty());
  // Removing what is gone already is done, not a failure.
  EXPECT_EQ(session_->remove(made.href, relisted[0].etag), std::nullopt);
}

TEST_P(DavSessionTest, FetchLeavesOutWhatTheServerDoesNotHave) {
  DavPhone other = phone();
  const PhoneItem kept = other.put("kept.ics", eventIcs("kept", "Kept", "20261001"));
  ASSERT_FALSE(kept.href.empty()) << other.problem();
  const std::vector<ItemData> fetched = answerOf(session_->fetch({kept.href, urlPathOf(url_) + "missing.ics"}));
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_EQ(fetched[0].href, kept.href);
  EXPECT_TRUE(answerOf(session_->fetch({})).empty());
}

TEST_P(DavSessionTest, FetchAsksInBatches) {
  constexpr int kItems = 101;  // one more than a report holds
  std::vector<std::string> hrefs;
  for (int i = 0; i < kItems; ++i) {
    const std::string uid = "batch-" + std::to_string(i);
    hrefs.push_back(answerOf(session_->create(uid + ".ics", eventIcs(uid, "Item " + uid, "20261101"))).href);
  }
  const int before = session_->requestsSent();
  const std::vector<ItemData> fetched = answerOf(session_->fetch(hrefs));
  EXPECT_EQ(session_->requestsSent() - before, 2);
  ASSERT_EQ(fetched.size(), static_cast<std::size_t>(kItems));
  for (const ItemData& item : fetched) {
    const std::string uid = item.href.substr(item.href.rfind('/') + 1, item.href.size() - item.href.rfind('/') - 5);
    EXPECT_NE(item.ics.find("SUMMARY:Item " + uid), std::string::npos) << item.href;
  }
}

TEST_P(DavSessionTest, ChangesSinceFollowsThePhone) {
  DavPhone other = phone();
  const PhoneItem a = other.put("a.ics", eventIcs("a", "A", "20261201"));
  const PhoneItem b = other.put("b.ics", eventIcs("b", "B", "20261202"));
  ASSERT_FALSE(a.href.empty() || b.href.empty()) << other.problem();

  const Changes initial = answerOf(session_->changesSince(""));
  ASSERT_EQ(initial.changed.size(), 2u);
  EXPECT_TRUE(initial.removed.empty());
  EXPECT_FALSE(initial.syncToken.empty());
  std::vector<std::string> hrefs{initial.changed[0].href, initial.changed[1].href};
  std::sort(hrefs.begin(), hrefs.end());
  EXPECT_EQ(hrefs, (std::vector<std::string>{a.href, b.href}));

  const Changes none = answerOf(session_->changesSince(initial.syncToken));
  EXPECT_TRUE(none.changed.empty());
  EXPECT_TRUE(none.removed.empty());

  const PhoneItem edited = other.put("a.ics", eventIcs("a", "A edited", "20261203"));
  const Changes afterEdit = answerOf(session_->changesSince(none.syncToken));
  ASSERT_EQ(afterEdit.changed.size(), 1u);
  EXPECT_EQ(afterEdit.changed[0].href, a.href);
  EXPECT_NE(afterEdit.changed[0].etag, initial.changed[0].href == a.href ? initial.changed[0].etag
                                                                          : initial.changed[1].etag);
  EXPECT_EQ(afterEdit.changed[0].etag, edited.etag);
  EXPECT_TRUE(afterEdit.removed.empty());
  EXPECT_NE(afterEdit.syncToken, none.syncToken);

  ASSERT_TRUE(other.remove(b.href)) << other.problem();
  const Changes afterDelete = answerOf(session_->changesSince(afterEdit.syncToken));
  EXPECT_TRUE(afterDelete.changed.empty());
  EXPECT_EQ(afterDelete.removed, std::vector<std::string>{b.href});
}

TEST_P(DavSessionTest, UnknownSyncTokenMeansListAgain) {
  const CollectionInfo info = answerOf(session_->describe());
  std::string unknown = info.syncToken;
  unknown.back() = unknown.back() == '0' ? '1' : '0';  // the server's own form, a token it never gave
  for (const std::string& token : {unknown, std::string("no-such-token")})
    EXPECT_EQ(failureOf(session_->changesSince(token)).kind, FailureKind::kTokenInvalid) << token;
}

TEST_P(DavSessionTest, WrongPasswordIsUnauthorized) {
  for (const std::string& password : {std::string("wrong"), std::string()}) {
    auto session = openOrFail({url_, server_->user(), password, {}});
    ASSERT_TRUE(session);
    const Failure failure = failureOf(session->describe());
    EXPECT_EQ(failure.kind, FailureKind::kUnauthorized) << password;
    EXPECT_EQ(failure.httpStatus, 401);
    EXPECT_NE(failure.message.find("(401)"), std::string::npos) << failure.message;
    EXPECT_EQ(failure.message.find("wrong"), std::string::npos) << "the password is never shown";
  }
}

TEST_P(DavSessionTest, RequestsAreCounted) {
  const int before = session_->requestsSent();
  (void)session_->describe();
  (void)session_->list();
  (void)session_->changesSince("");
  EXPECT_EQ(session_->requestsSent() - before, 3) << "Basic authentication goes with the first request";
}

INSTANTIATE_TEST_SUITE_P(Servers, DavSessionTest, ::testing::Values(DavServerKind::kRadicale, DavServerKind::kXandikos),
                         [](const ::testing::TestParamInfo<DavServerKind>& info) {
                           return std::string(testing::davServerName(info.param));
                         });

// A server that goes away and comes back on the same port and folder.
class DavServerDownTest : public ::testing::TestWithParam<DavServerKind> {};

TEST_P(DavServerDownTest, StoppedServerIsUnreachableAndComesBackWithItsData) {
  DavServer server(GetParam());
  ASSERT_TRUE(server.running()) << server.problem();
  auto session = openOrFail({server.calendarUrl(), server.user(), server.password(), {}});
  ASSERT_TRUE(session);
  const ItemVersion made = answerOf(session->create("kept.ics", eventIcs("kept", "Kept", "20261205")));
  server.stop();
  const Failure failure = failureOf(session->list());
  EXPECT_EQ(failure.kind, FailureKind::kUnreachable);
  EXPECT_NE(failure.message.find("cannot reach"), std::string::npos) << failure.message;
  ASSERT_TRUE(server.restart()) << server.problem();
  const std::vector<ItemVersion> listed = answerOf(session->list());
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].href, made.href);
}

INSTANTIATE_TEST_SUITE_P(Servers, DavServerDownTest,
                         ::testing::Values(DavServerKind::kRadicale, DavServerKind::kXandikos),
                         [](const ::testing::TestParamInfo<DavServerKind>& info) {
                           return std::string(testing::davServerName(info.param));
                         });

// ---- What is refused or capped, shown with local stand-ins for a server ----

TEST(DavSessionSafetyTest, NothingListensOnThePort) {
  const int port = testing::freeLoopbackPort();
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/cal/";
  auto session = openOrFail({url, "ana", "pw", {}});
  ASSERT_TRUE(session);
  const Failure failure = failureOf(session->describe());
  EXPECT_EQ(failure.kind, FailureKind::kUnreachable);
  EXPECT_EQ(failure.httpStatus, 0);
  EXPECT_EQ(failure.message.find("cannot reach " + url), 0u) << failure.message;
  EXPECT_NE(failure.message.find("refused"), std::string::npos) << failure.message;
  EXPECT_EQ(session->requestsSent(), 0);
}

struct OpenCase {
  const char* url;
  const char* password;
  bool opens;
};

TEST(DavSessionSafetyTest, PasswordGoesOverPlainHttpOnlyToThisMachine) {
  const OpenCase cases[] = {
      {"http://dav.example.org/cal/", "pw", false},
      {"http://ana@dav.example.org/cal/", "pw", false},
      {"http://10.0.0.7:5232/cal/", "pw", false},
      {"http://localhost.example.org/cal/", "pw", false},
      {"HTTP://DAV.EXAMPLE.ORG/cal/", "pw", false},
      {"http://dav.example.org/cal/", "", true},
      {"https://dav.example.org/cal/", "pw", true},
      {"http://127.0.0.1:5232/ana/cal/", "pw", true},
      {"http://127.3.4.5:5232/ana/cal/", "pw", true},
      {"http://localhost:5232/ana/cal/", "pw", true},
      {"http://[::1]:5232/ana/cal/", "pw", true},
      {"ftp://dav.example.org/cal/", "", false},
      {"file:///etc/passwd", "", false},
      {"dav.example.org/cal/", "", false},
  };
  for (const OpenCase& c : cases) {
    auto opened = openDavSession({c.url, "ana", c.password, {}});
    EXPECT_EQ(std::holds_alternative<std::unique_ptr<DavSession>>(opened), c.opens) << c.url;
    if (const Failure* failure = std::get_if<Failure>(&opened)) {
      EXPECT_EQ(failure->kind, FailureKind::kRefused) << c.url;
      EXPECT_TRUE(oneCleanLine(failure->message)) << failure->message;
      if (*c.password != '\0') {
        EXPECT_NE(failure->message.find("plain http"), std::string::npos) << failure->message;
      }
    }
  }
}

std::string multistatusWithName(const std::string& name) {
  return "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">"
         "<d:response><d:href>/cal/</d:href><d:propstat><d:status>HTTP/1.1 200 OK</d:status><d:prop>"
         "<d:resourcetype><d:collection/><c:calendar/></d:resourcetype><d:displayname>" +
         name + "</d:displayname></d:prop></d:propstat></d:response></d:multistatus>";
}

TEST(DavSessionSafetyTest, RedirectsStayOnTheSameSchemeHostAndPort) {
  int port = 0;
  CannedHttpServer server([&port](const std::string& request) -> std::optional<std::string> {
    if (request.find(" /elsewhere/ ") != std::string::npos)
      return CannedHttpServer::answer(301, "Location: http://127.0.0.2:" + std::to_string(port) + "/cal/\r\n", "");
    if (request.find(" /https/ ") != std::string::npos)
      return CannedHttpServer::answer(302, "Location: https://127.0.0.1:" + std::to_string(port) + "/cal/\r\n", "");
    if (request.find(" /moved/ ") != std::string::npos)
      return CannedHttpServer::answer(301, "Location: /cal/\r\n", "");
    if (request.find(" /loop/ ") != std::string::npos) return CannedHttpServer::answer(307, "Location: /loop/\r\n", "");
    return CannedHttpServer::answer(207, "Content-Type: application/xml\r\n", multistatusWithName("Moved here"));
  });
  port = server.port();

  auto moved = openOrFail({server.url("/moved/"), "ana", "pw", {}});
  ASSERT_TRUE(moved);
  EXPECT_EQ(answerOf(moved->describe()).displayName, "Moved here");
  EXPECT_EQ(moved->requestsSent(), 2);

  for (const char* path : {"/elsewhere/", "/https/"}) {
    const int before = server.requests();
    auto session = openOrFail({server.url(path), "ana", "pw", {}});
    ASSERT_TRUE(session);
    const Failure failure = failureOf(session->describe());
    EXPECT_EQ(failure.kind, FailureKind::kRefused) << path;
    EXPECT_NE(failure.message.find("redirects to another place"), std::string::npos) << failure.message;
    EXPECT_EQ(server.requests() - before, 1) << "the other place is never asked";
  }

  auto looping = openOrFail({server.url("/loop/"), "ana", "pw", {}});
  ASSERT_TRUE(looping);
  EXPECT_EQ(failureOf(looping->describe()).kind, FailureKind::kMalformed);
  EXPECT_EQ(looping->requestsSent(), 6);  // the first and five redirects
}

TEST(DavSessionSafetyTest, AnswerLargerThanTheCapIsRefused) {
  constexpr std::size_t kCap = 64 * 1024;
  const std::string big = multistatusWithName(std::string(4 * kCap, 'x'));
  struct Case {
    const char* what;
    bool sayLength;
  };
  for (const Case c : {Case{"length said", true}, Case{"length not said", false}}) {
    CannedHttpServer server([&](const std::string&) -> std::optional<std::string> {
      if (c.sayLength) return CannedHttpServer::answer(207, "", big);
      return "HTTP/1.1 207 Canned\r\nConnection: close\r\n\r\n" + big;
    });
    SessionSettings settings{server.url("/cal/"), "ana", "pw", {}};
    settings.limits.maxAnswerBytes = kCap;
    auto session = openOrFail(settings);
    ASSERT_TRUE(session);
    const Failure failure = failureOf(session->describe());
    EXPECT_EQ(failure.kind, FailureKind::kTooLarge) << c.what;
    EXPECT_NE(failure.message.find("larger than"), std::string::npos) << failure.message;
  }
  // The real cap, in the words the user sees.
  EXPECT_EQ(SessionLimits{}.maxAnswerBytes, 32u * 1024 * 1024);
}

TEST(DavSessionSafetyTest, ServerThatNeverAnswersTimesOut) {
  CannedHttpServer server([](const std::string&) -> std::optional<std::string> { return std::nullopt; });
  SessionSettings settings{server.url("/cal/"), "ana", "pw", {}};
  settings.limits.requestTimeout = std::chrono::milliseconds(300);
  auto session = openOrFail(settings);
  ASSERT_TRUE(session);
  const Failure failure = failureOf(session->describe());
  EXPECT_EQ(failure.kind, FailureKind::kTimeout);
  EXPECT_NE(failure.message.find("took longer than 0.3 seconds"), std::string::npos) << failure.message;
  EXPECT_EQ(SessionLimits{}.connectTimeout, std::chrono::seconds(10));
  EXPECT_EQ(SessionLimits{}.requestTimeout, std::chrono::seconds(60));
}

struct XmlCase {
  const char* what;
  std::string body;
};

TEST(DavSessionSafetyTest, HostileOrBrokenXmlIsMalformed) {
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE d:multistatus [<!ENTITY a \"aaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>" +
      multistatusWithName("&c;").substr(std::string("<?xml version=\"1.0\"?>").size());
  const std::string external =
      "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>" +
      multistatusWithName("&secret;").substr(std::string("<?xml version=\"1.0\"?>").size());
  std::string utf16;
  for (const char c : "<?xml version=\"1.0\" encoding=\"UTF-16LE\"?><!DOCTYPE x [<!ENTITY a \"b\">]><x/>") {
    utf16 += c;
    utf16 += '\0';
  }
  const XmlCase cases[] = {
      {"entities that multiply", laughs},
      {"an outside entity", external},
      {"a lower-case doctype", "<?xml version=\"1.0\"?><!doctype x><x/>"},
      {"UTF-16 hiding a doctype", utf16},
      {"not XML", "hello, this is not XML"},
      {"not well-formed", "<d:multistatus xmlns:d=\"DAV:\"><d:response>"},
      {"another root", "<d:error xmlns:d=\"DAV:\"/>"},
      {"multistatus without namespace", "<multistatus><response><href>/cal/</href></response></multistatus>"},
      {"response without href", "<d:multistatus xmlns:d=\"DAV:\"><d:response/></d:multistatus>"},
      {"empty", ""},
  };
  for (const XmlCase& c : cases) {
    CannedHttpServer server([&](const std::string&) -> std::optional<std::string> {
      return CannedHttpServer::answer(207, "Content-Type: application/xml\r\n", c.body);
    });
    auto session = openOrFail({server.url("/cal/"), "ana", "pw", {}});
    ASSERT_TRUE(session);
    const Failure failure = failureOf(session->describe());
    EXPECT_EQ(failure.kind, FailureKind::kMalformed) << c.what;
    EXPECT_TRUE(oneCleanLine(failure.message)) << failure.message;
    EXPECT_EQ(failure.message.find("root:"), std::string::npos) << "no file content in " << failure.message;
  }
}

TEST(DavSessionSafetyTest, ServerTextsReachTheUserAsOneCleanLine) {
  // XML allows no C0 controls but these; C1 controls (U+009B, CSI) and line breaks it does.
  const std::string hostile = "Evil&#x9b;31m name&#13;&#10;second line&#9;and a tab \xc3\xa9";
  CannedHttpServer server([&](const std::string&) -> std::optional<std::string> {
    return CannedHttpServer::answer(207, "", multistatusWithName(hostile + std::string(500, 'z')));
  });
  auto session = openOrFail({server.url("/cal/"), "ana", "pw", {}});
  ASSERT_TRUE(session);
  // The name stays the server's UTF-8 text on one line: the caller shows it through its
  // text rules (which write the C1 control visibly), never byte by byte as '?'.
  const std::string name = answerOf(session->describe()).displayName;
  EXPECT_EQ(name.find_first_of("\r\n\t"), std::string::npos) << name;
  EXPECT_EQ(name.rfind("Evil\xc2\x9b" "31m name  second line and a tab \xc3\xa9", 0), 0u) << name;
  const std::string shown = exchange::visibleText(name, 300);
  EXPECT_TRUE(std::none_of(shown.begin(), shown.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  })) << shown;
  EXPECT_EQ(shown.find("\xc2\x9b"), std::string::npos) << shown;
  EXPECT_LE(name.size(), 210u);
}

struct StatusCase {
  int status;
  std::string body;
  FailureKind kind;
};

TEST(DavSessionSafetyTest, StatusesBecomeFailures) {
  const StatusCase cases[] = {
      {401, "", FailureKind::kUnauthorized},
      {403, "", FailureKind::kForbidden},
      {404, "", FailureKind::kNotFound},
      {410, "", FailureKind::kNotFound},
      {500, "", FailureKind::kServerError},
      {503, "", FailureKind::kServerError},
      {409, "<?xml version=\"1.0\"?><d:error xmlns:d=\"DAV:\"><d:valid-sync-token/></d:error>",
       FailureKind::kTokenInvalid},
      {403, "<error xmlns=\"DAV:\"><valid-sync-token/></error>", FailureKind::kTokenInvalid},
      {200, "<x/>", FailureKind::kMalformed},
  };
  for (const StatusCase& c : cases) {
    CannedHttpServer server([&](const std::string&) -> std::optional<std::string> {
      return CannedHttpServer::answer(c.status, "", c.body);
    });
    auto session = openOrFail({server.url("/cal/"), "ana", "pw", {}});
    ASSERT_TRUE(session);
    const Failure failure = failureOf(session->changesSince("http://example/token/1"));
    EXPECT_EQ(failure.kind, c.kind) << c.status << ' ' << c.body;
    EXPECT_EQ(failure.httpStatus, c.status);
    EXPECT_TRUE(oneCleanLine(failure.message)) << failure.message;
  }
}

struct PutCase {
  const char* what;
  std::string headers;
  std::string etag;
};

TEST(DavSessionAnswersTest, EtagOfAPutIsKeptOnlyWhenStrong) {
  const PutCase cases[] = {
      {"strong", "ETag: \"abc\"\r\n", "\"abc\""},
      {"none", "", ""},
      {"weak", "ETag: W/\"abc\"\r\n", ""},
  };
  for (const PutCase& c : cases) {
    std::string seen;
    CannedHttpServer server([&](const std::string& request) -> std::optional<std::string> {
      seen = request;
      return CannedHttpServer::answer(201, c.headers, "");
    });
    auto session = openOrFail({server.url("/cal"), "ana", "pw", {}});
    ASSERT_TRUE(session);
    const ItemVersion made = answerOf(session->create("new event.ics", "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n"));
    EXPECT_EQ(made.href, "/cal/new%20event.ics") << c.what;
    EXPECT_EQ(made.etag, c.etag) << c.what;
    EXPECT_EQ(seen.rfind("PUT /cal/new%20event.ics HTTP/1.1\r\n", 0), 0u) << seen;
    EXPECT_NE(seen.find("If-None-Match: *\r\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("Content-Type: text/calendar; charset=utf-8\r\n"), std::string::npos) << seen;
    EXPECT_NE(seen.find("Authorization: Basic "), std::string::npos) << seen;
  }
}

TEST(DavSessionAnswersTest, ReplaceAndRemoveSendIfMatch) {
  std::vector<std::string> seen;
  CannedHttpServer server([&](const std::string& request) -> std::optional<std::string> {
    seen.push_back(request);
    return CannedHttpServer::answer(request.rfind("DELETE", 0) == 0 ? 404 : 204, "ETag: \"v2\"\r\n", "");
  });
  auto session = openOrFail({server.url("/cal/"), "ana", "pw", {}});
  ASSERT_TRUE(session);
  EXPECT_EQ(answerOf(session->replace("/cal/a.ics", "\"v1\"", "X")), "\"v2\"");
  EXPECT_EQ(session->remove("http://elsewhere.example/cal/a.ics", "\"v2\""), std::nullopt);  // 404: gone already
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].rfind("PUT /cal/a.ics ", 0), 0u);
  EXPECT_NE(seen[0].find("If-Match: \"v1\"\r\n"), std::string::npos) << seen[0];
  EXPECT_EQ(seen[1].rfind("DELETE /cal/a.ics ", 0), 0u) << "an href's host is never contacted: " << seen[1];
  EXPECT_NE(seen[1].find("If-Match: \"v2\"\r\n"), std::string::npos) << seen[1];
}

TEST(DavSessionAnswersTest, AWeakEtagGoesInIfMatchWithoutItsWeakMark) {
  std::vector<std::string> seen;
  CannedHttpServer server([&](const std::string& request) -> std::optional<std::string> {
    seen.push_back(request);
    return CannedHttpServer::answer(204, "", "");
  });
  auto session = openOrFail({server.url("/cal/"), "ana", "pw", {}});
  ASSERT_TRUE(session);
  answerOf(session->replace("/cal/a.ics", "W/\"v1\"", "X"));
  EXPECT_EQ(session->remove("/cal/b.ics", "W/\"v2\""), std::nullopt);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0].find("If-Match: \"v1\"\r\n"), std::string::npos) << seen[0];
  EXPECT_NE(seen[1].find("If-Match: \"v2\"\r\n"), std::string::npos) << seen[1];
}

std::string response(const std::string& href, const std::string& prop, int status = 200) {
  return "<d:response><d:href>" + href + "</d:href><d:propstat><d:prop>" + prop +
         "</d:prop><d:status>HTTP/1.1 " + std::to_string(status) + " X</d:status></d:propstat></d:response>";
}

std::string multistatus(const std::string& responses, const std::string& extra = "") {
  return "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">" +
         responses + extra + "</d:multistatus>";
}

TEST(DavSessionAnswersTest, ListedHrefsBecomePathsAndCollectionsAreLeftOut) {
  int port = 0;
  CannedHttpServer server([&](const std::string&) -> std::optional<std::string> {
    const std::string etag = "<d:getetag>\"e\"</d:getetag>";
    return CannedHttpServer::answer(
        207, "",
        multistatus(response("/cal/", "<d:resourcetype><d:collection/></d:resourcetype>" + etag) +
                    response("http://127.0.0.1:" + std::to_string(port) + "/cal/a.ics", etag) +
                    response("b.ics", etag) + response("/cal/sub/", "<d:resourcetype><d:collection/></d:resourcetype>") +
                    response("/%63al/", "") + response("/cal/c%20d.ics", etag) +
                    "<d:response><d:href>/cal/gone.ics</d:href><d:status>HTTP/1.1 404 Not Found</d:status></d:response>"));
  });
  port = server.port();
  auto session = openOrFail({server.url("/cal/"), "ana", "pw", {}});
  ASSERT_TRUE(session);
  std::vector<std::string> hrefs;
  for (const ItemVersion& item : answerOf(session->list())) hrefs.push_back(item.href);
  EXPECT_EQ(hrefs, (std::vector<std::string>{"/cal/a.ics", "/cal/b.ics", "/cal/c%20d.ics"}));
}

TEST(DavSessionAnswersTest, MultigetLeavesOutItemsWithoutCalendarData) {
  std::string seen;
  CannedHttpServer server([&](const std::string& request) -> std::optional<std::string> {
    seen = request;
    return CannedHttpServer::answer(
        207, "",
        multistatus(response("/cal/a.ics", "<d:getetag>\"a\"</d:getetag><c:calendar-data>BEGIN:A&#13;\nEND:A"
                                           "</c:calendar-data>") +
                    response("/cal/b.ics", "<d:getetag>\"b\"</d:getetag>") +
                    response("/cal/c.ics", "<c:calendar-data>lost</c:calendar-data>", 404) +
                    response("/cal/d.ics", "<d:getetag>\"d\"</d:getetag><c:calendar-data><![CDATA[D & <d>]]>"
                                           "</c:calendar-data>")));
  });
  auto session = openOrFail({server.url("/cal/"), "ana", "pw", {}});
  ASSERT_TRUE(session);
  const std::vector<ItemData> items =
      answerOf(session->fetch({"/cal/a.ics", "/cal/b.ics", "/cal/c.ics", "/cal/d.ics", "/cal/<&>.ics"}));
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].href, "/cal/a.ics");
  EXPECT_EQ(items[0].etag, "\"a\"");
  EXPECT_EQ(items[0].ics, "BEGIN:A\r\nEND:A");
  EXPECT_EQ(items[1].ics, "D & <d>");
  EXPECT_NE(seen.find("<d:href>/cal/&lt;&amp;&gt;.ics</d:href>"), std::string::npos) << "hrefs are escaped: " << seen;
}

TEST(DavSessionAnswersTest, SyncReportReadsRemovalsAndAsksAgainWhenTruncated) {
  std::vector<std::string> seen;
  CannedHttpServer server([&](const std::string& request) -> std::optional<std::string> {
    seen.push_back(request);
    if (request.find("<d:sync-token>t1</d:sync-token>") != std::string::npos)
      return CannedHttpServer::answer(
          207, "",
          multistatus(response("/cal/a.ics", "<d:getetag>\"a\"</d:getetag>") +
                          "<d:response><d:href>/cal/b.ics</d:href><d:status>HTTP/1.1 404 X</d:status></d:response>"
                          "<d:response><d:href>/cal/</d:href><d:status>HTTP/1.1 507 X</d:status></d:response>",
                      "<d:sync-token>t2</d:sync-token>"));
    return CannedHttpServer::answer(
        207, "",
        multistatus("<d:response><d:href>/cal/a.ics</d:href><d:status>HTTP/1.1 404 X</d:status></d:response>" +
                        response("/cal/c.ics", "<d:getetag>\"c\"</d:getetag>"),
                    "<d:sync-token>t3</d:sync-token>"));
  });
  auto session = openOrFail({server.url("/cal/"), "ana", "pw", {}});
  ASSERT_TRUE(session);
  const Changes changes = answerOf(session->changesSince("t1"));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0].find("Depth: 0\r\n"), std::string::npos);
  EXPECT_NE(seen[1].find("<d:sync-token>t2</d:sync-token>"), std::string::npos);
  ASSERT_EQ(changes.changed.size(), 1u);
  EXPECT_EQ(changes.changed[0].href, "/cal/c.ics");
  EXPECT_EQ(changes.removed, (std::vector<std::string>{"/cal/b.ics", "/cal/a.ics"}));
  EXPECT_EQ(changes.syncToken, "t3");
}

TEST(DavSessionAnswersTest, SyncReportWithoutTokenIsMalformed) {
  CannedHttpServer server([&](const std::string&) -> std::optional<std::string> {
    return CannedHttpServer::answer(207, "", multistatus(response("/cal/a.ics", "<d:getetag>\"a\"</d:getetag>")));
  });
  auto session = openOrFail({server.url("/cal/"), "ana", "pw", {}});
  ASSERT_TRUE(session);
  EXPECT_EQ(failureOf(session->changesSince("")).kind, FailureKind::kMalformed);
}

TEST(DavSessionAnswersTest, ServerAskingForDigestGetsDigest) {
  std::vector<std::string> seen;
  CannedHttpServer server([&](const std::string& request) -> std::optional<std::string> {
    seen.push_back(request);
    if (request.find("Authorization: Digest ") == std::string::npos)
      return CannedHttpServer::answer(401, "WWW-Authenticate: Digest realm=\"t\", nonce=\"n1\", qop=\"auth\"\r\n", "");
    return CannedHttpServer::answer(207, "", multistatusWithName("Digest calendar"));
  });
  auto session = openOrFail({server.url("/cal/"), "ana", "pw", {}});
  ASSERT_TRUE(session);
  EXPECT_EQ(answerOf(session->describe()).displayName, "Digest calendar");
  ASSERT_GE(seen.size(), 2u);
  EXPECT_NE(seen.back().find("username=\"ana\""), std::string::npos) << seen.back();
  EXPECT_EQ(seen.back().find("pw"), std::string::npos) << "Digest never sends the password itself";
  EXPECT_EQ(session->requestsSent(), static_cast<int>(seen.size()));
}

TEST(DavSessionAnswersTest, NoPasswordNoAuthorization) {
  std::string seen;
  CannedHttpServer server([&](const std::string& request) -> std::optional<std::string> {
    seen = request;
    return CannedHttpServer::answer(207, "", multistatusWithName("Open"));
  });
  auto session = openOrFail({server.url("/cal/"), "ana", "", {}});
  ASSERT_TRUE(session);
  EXPECT_EQ(answerOf(session->describe()).displayName, "Open");
  EXPECT_EQ(seen.find("Authorization"), std::string::npos) << seen;
}

}  // namespace
}  // namespace tembrola::caldav
