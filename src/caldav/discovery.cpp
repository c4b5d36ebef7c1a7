/*
 * Finds the event calendars a user can reach from a URL the user gave. discoverCalendars asks that
 * URL with a depth-0 PROPFIND, and homeFrom reads a calendar-home-set from the answer or asks the
 * named principal for one. When no home turns up, the origin's /.well-known/caldav is asked the
 * same way. The home is then listed at depth 1, and its calendar collections that hold events are
 * kept, each once by normalized path. Finder holds the one HttpClient that every request goes
 * through and turns each status other than 207 into a Failure.
 */
#include "caldav/discovery.h"

#include <algorithm>

#include "caldav/credentials.h"
#include "caldav/dav_xml.h"
#include "caldav/http_client.h"

namespace tembrola::caldav {

namespace {
constexpr int kMultiStatus = 207;
constexpr const char* kXmlType = "application/xml; charset=utf-8";
constexpr const char* kWellKnown = "/.well-known/caldav";

// One PROPFIND's answer and the URL that gave it, after redirects.
struct Described {
  Multistatus status;
  std::string url;
};

class Finder {
 public:
  explicit Finder(const SessionSettings& settings)
      : http_(settings.user, settings.password, settings.limits), hasPassword_(!settings.password.empty()) {}

  // Returns the parsed answer with the URL that answered (response.url when the client gave one),
  // so hrefs resolve against the right place; a parse failure keeps the HTTP status and names that
  // URL.
  Answer<Described> propfind(const std::string& url, const char* depth) {
    auto answer = http_.send({"PROPFIND", url, {{"Depth", depth}, {"Content-Type", kXmlType}}, discoveryBody()});
    if (auto* failure = std::get_if<Failure>(&answer)) return *failure;
    const HttpResponse& response = std::get<HttpResponse>(answer);
    const std::string at = response.url.empty() ? url : response.url;
    if (response.status != kMultiStatus) return failureAt(response.status, at);
    auto parsed = parseMultistatus(response.body);
    if (auto* failure = std::get_if<Failure>(&parsed)) {
      failure->httpStatus = response.status;
      failure->message = oneLine(failure->message + " (at " + at + ")");
      return *failure;
    }
    return Described{std::move(std::get<Multistatus>(parsed)), at};
  }

 private:
  // The 401 wording depends on whether a password was sent; 404 and 410 both give kNotFound, and
  // every other status, 200 included, gives kServerError.
  Failure failureAt(int status, const std::string& url) const {
    const std::string code = " (" + std::to_string(status) + ")";
    switch (status) {
      case 401:
        return {FailureKind::kUnauthorized, status,
                hasPassword_ ? "the server refused the user name or password" + code
                             : "the server asks for a user name and password" + code};
      case 403: return {FailureKind::kForbidden, status, oneLine("the server does not allow a look at " + url + code)};
      case 404:
      case 410: return {FailureKind::kNotFound, status, oneLine("nothing at " + url + code)};
      default: return {FailureKind::kServerError, status, oneLine("the server could not describe " + url + code)};
    }
  }

  HttpClient http_;
  bool hasPassword_;
};

// The response that describes `url` itself, or the only one.
const DavResponse* selfOf(const Described& described) {
  // Each href is made absolute against the asked path and compared in normalized form, so "/dav"
  // matches "/dav/". With no match, a lone response is taken as the self; otherwise the result is
  // null.
  const std::string path = urlPath(described.url);
  for (const DavResponse& response : described.status.responses)
    if (samePath(hrefPath(response.href, path), path)) return &response;
  return described.status.responses.size() == 1 ? &described.status.responses.front() : nullptr;
}

// "/a/b" gives "/a/" and "/a/" stays as it is, so a relative href resolves beside a non-collection
// URL.
std::string directoryOf(const std::string& path) {
  if (!path.empty() && path.back() == '/') return path;
  return path.substr(0, path.rfind('/') + 1);
}

// An href the server wrote, as an absolute URL on the server that answered.
std::string absoluteUrl(const std::string& href, const Described& at) {
  return urlOrigin(at.url) + hrefPath(href, directoryOf(urlPath(at.url)));
}

// An absent component set counts as holding events; a present but empty set does not.
bool holdsEvents(const DavResponse& response) {
  return !response.components ||
         std::find(response.components->begin(), response.components->end(), "VEVENT") != response.components->end();
}

// The calendar home named from the described resource: its own calendar-home-set, else its
// principal's. "" when neither names one; a failure only when asking the principal failed.
Answer<std::string> homeFrom(Finder& finder, const Described& described) {
  const DavResponse* self = selfOf(described);
  if (self == nullptr) return std::string();
  if (!self->calendarHomeHref.empty()) return absoluteUrl(self->calendarHomeHref, described);
  if (self->principalHref.empty()) return std::string();
  const std::string principal = absoluteUrl(self->principalHref, described);
  // The described resource already is the principal and named no home, so asking it again could
  // add nothing.
  if (samePath(urlPath(principal), urlPath(described.url))) return std::string();
  auto asked = finder.propfind(principal, "0");
  if (auto* failure = std::get_if<Failure>(&asked)) return *failure;
  const DavResponse* found = selfOf(std::get<Described>(asked));
  if (found == nullptr || found->calendarHomeHref.empty()) return std::string();
  return absoluteUrl(found->calendarHomeHref, std::get<Described>(asked));
}
}  // namespace

Answer<std::vector<FoundCalendar>> discoverCalendars(const SessionSettings& given) {
  // The same checks a session makes before it sends anything (URL, password over http).
  auto checked = openDavSession(given);
  if (auto* failure = std::get_if<Failure>(&checked)) return *failure;
  SessionSettings settings = given;
  // A user written in the URL is used only when none was given; split.url, without the user, is
  // what gets asked.
  const UrlUser split = splitUserFromUrl(given.url);
  if (settings.user.empty()) settings.user = split.user;
  Finder finder(settings);

  std::string home;
  std::optional<Failure> first;
  auto asked = finder.propfind(split.url, "0");
  if (auto* failure = std::get_if<Failure>(&asked)) {
    // Without a sign-in, or unreachable, the well-known address cannot do better.
    if (failure->kind != FailureKind::kNotFound && failure->kind != FailureKind::kServerError &&
        failure->kind != FailureKind::kForbidden && failure->kind != FailureKind::kMalformed)
      return *failure;
    // Kept so that, if the well-known address also fails or names no home, the failure of the
    // user's own URL is what gets reported.
    first = *failure;
  } else {
    auto found = homeFrom(finder, std::get<Described>(asked));
    if (auto* failure = std::get_if<Failure>(&found)) return *failure;
    home = std::get<std::string>(found);
  }
  if (home.empty()) {
    auto known = finder.propfind(urlOrigin(split.url) + kWellKnown, "0");
    if (auto* failure = std::get_if<Failure>(&known)) return first ? *first : *failure;
    auto found = homeFrom(finder, std::get<Described>(known));
    if (auto* failure = std::get_if<Failure>(&found)) return *failure;
    home = std::get<std::string>(found);
  }
  if (home.empty()) {
    if (first) return *first;
    return Failure{FailureKind::kNotFound, 0,
                   oneLine("the server names no calendar home for this user at " + urlOrigin(split.url))};
  }

  // Depth 1 answers for the home and its direct members; the home itself is skipped unless it is
  // an event calendar.
  auto listed = finder.propfind(home, "1");
  if (auto* failure = std::get_if<Failure>(&listed)) return *failure;
  const Described& members = std::get<Described>(listed);
  std::vector<FoundCalendar> calendars;
  for (const DavResponse& response : members.status.responses) {
    if (!response.isCalendar || !holdsEvents(response)) continue;
    FoundCalendar calendar{absoluteUrl(response.href, members), oneLine(response.displayName)};
    if (calendar.url.back() != '/') calendar.url += '/';
    // Two hrefs naming one calendar in different spellings are kept only once, in the order the
    // server listed them.
    if (std::none_of(calendars.begin(), calendars.end(),
                     [&](const FoundCalendar& known) { return samePath(urlPath(known.url), urlPath(calendar.url)); }))
      calendars.push_back(std::move(calendar));
  }
  return calendars;
}

}  // namespace tembrola::caldav
