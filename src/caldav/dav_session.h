// A conversation with one CalDAV calendar collection (RFC 4791 over WebDAV, RFC 4918; sync
// reports, RFC 6578): what a sync asks of the server and nothing more. The server is never
// trusted: answers are capped in size and time, certificates are verified, XML is read
// without DTDs or entities, redirects are followed only to the same scheme and host, and a
// password goes over plain http only to a loopback address.
//
// The session itself lives in the sync module (libcurl, libxml2); this header is what the
// rest of the program sees of it.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tembrola::caldav {

// Why a request did not do what was asked.
enum class FailureKind {
  kUnreachable,    // no connection (refused, no such host, TLS or certificate failure)
  kTimeout,        // connect or whole-request time cap reached
  kUnauthorized,   // 401: no password, or the server refused it
  kForbidden,      // 403
  kNotFound,       // 404 or 410
  kPrecondition,   // 412: the item changed (If-Match) or exists (If-None-Match)
  kTokenInvalid,   // the sync token is no longer valid: list again from scratch
  kServerError,    // 5xx or another status that was not asked for
  kMalformed,      // the answer is not what the protocol says (bad XML, missing parts)
  kTooLarge,       // the answer exceeds the size cap
  kRefused,        // refused here before sending: plain http with a password, bad URL
};

struct Failure {
  FailureKind kind;
  int httpStatus = 0;   // 0 when no answer came
  std::string message;  // one line, for the user, no control characters
};

// How long and how much a server may take. The defaults are the caps every session uses;
// tests lower them to show a cap quickly.
inline constexpr std::chrono::milliseconds kConnectTimeout = std::chrono::seconds(10);
inline constexpr std::chrono::milliseconds kRequestTimeout = std::chrono::seconds(60);
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{32} * 1024 * 1024;

struct SessionLimits {
  std::chrono::milliseconds connectTimeout = kConnectTimeout;
  std::chrono::milliseconds requestTimeout = kRequestTimeout;  // the whole request, answer included
  std::size_t maxAnswerBytes = kMaxAnswerBytes;
};

// Where the calendar is and who asks. `url` is the collection's absolute http(s) URL; a user
// written in it ("https://ana@host/...") is taken when `user` is empty.
struct SessionSettings {
  std::string url;
  std::string user;
  std::string password;  // empty: no authentication
  SessionLimits limits;
};

// What PROPFIND (depth 0) says of the collection.
struct CollectionInfo {
  bool isCalendar = false;      // resourcetype holds C:calendar
  bool holdsEvents = false;     // supported-calendar-component-set holds VEVENT, or is absent
  std::string displayName;      // the server's text (UTF-8) on one line, cut; may be empty
  std::string syncToken;        // empty when the server has no sync-collection report
  // DAV:current-user-privilege-set grants this user no write of any kind; false when the
  // server does not say.
  bool readOnly = false;
};

// One calendar object resource as the collection lists it. `href` is the absolute path as
// the server wrote it, percent-decoding left as it was (it is only compared and sent back).
struct ItemVersion {
  std::string href;
  std::string etag;
};

struct ItemData {
  std::string href;
  std::string etag;
  std::string ics;  // the calendar object, as the server sent it
};

// What changed since a sync token: items new or changed, hrefs removed, and the token now.
// Each item appears once, in its latest state. An item the server reported without an ETag
// has an empty one: read it with fetch().
struct Changes {
  std::vector<ItemVersion> changed;
  std::vector<std::string> removed;
  std::string syncToken;
};

template <class T>
using Answer = std::variant<T, Failure>;

class DavSession {
 public:
  virtual ~DavSession() = default;

  // PROPFIND depth 0 on the collection.
  virtual Answer<CollectionInfo> describe() = 0;
  // Every calendar object of the collection with its ETag (PROPFIND depth 1); the
  // collection itself and sub-collections are left out.
  virtual Answer<std::vector<ItemVersion>> list() = 0;
  // The sync-collection report from `token` (empty: from the start). kTokenInvalid when
  // the server no longer knows the token.
  virtual Answer<Changes> changesSince(const std::string& token) = 0;
  // calendar-multiget of the hrefs (in batches as needed); hrefs the server does not
  // have are left out of the answer.
  virtual Answer<std::vector<ItemData>> fetch(const std::vector<std::string>& hrefs) = 0;
  // PUT of a new item at collection + `name` with If-None-Match: *. The item's href and
  // ETag; the ETag is empty when the server did not give one.
  virtual Answer<ItemVersion> create(const std::string& name, const std::string& ics) = 0;
  // PUT over an existing item with If-Match: `etag`. The new ETag (empty when not given).
  virtual Answer<std::string> replace(const std::string& href, const std::string& etag, const std::string& ics) = 0;
  // DELETE with If-Match: `etag`. A 404 counts as done: the item is gone either way.
  virtual std::optional<Failure> remove(const std::string& href, const std::string& etag) = 0;

  // Requests sent so far (every HTTP request, redirects included).
  virtual int requestsSent() const = 0;

  // Only members of the collection (after normalising dots and percent-escapes) are read,
  // changed or deleted. The hrefs the server named outside it so far, each once in the order
  // seen; they were ignored (and a replace or remove of one refused, kRefused).
  virtual std::vector<std::string> outsideHrefs() const { return {}; }
};

// A session, or why none can be had (a bad URL, a password refused over plain http).
// Nothing is sent until the first request.
Answer<std::unique_ptr<DavSession>> openDavSession(const SessionSettings& settings);

}  // namespace tembrola::caldav
