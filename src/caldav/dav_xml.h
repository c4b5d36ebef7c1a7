// The WebDAV XML of a CalDAV conversation: request bodies built as text (hrefs escaped) and
// multistatus answers read with libxml2, namespaces honoured. Answers are read without DTDs,
// entities or network access; a document that declares a DOCTYPE or entities is refused.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "caldav/dav_session.h"

namespace tembrola::caldav {

// Request bodies.
std::string describeBody();            // PROPFIND depth 0: what the collection is
std::string listBody();                // PROPFIND depth 1: each member's ETag and type
// PROPFIND depth 0 or 1 while finding a user's calendars: type, name, components, the
// principal and the calendar home.
std::string discoveryBody();
std::string syncCollectionBody(const std::string& token);
std::string multigetBody(const std::vector<std::string>& hrefs);

// Text escaped for XML content or an attribute value.
std::string xmlEscaped(const std::string& text);

// One DAV:response of a multistatus; the properties are those in a propstat with status 200
// (a property the server reports as 404 is absent here).
struct DavResponse {
  std::string href;          // as written
  int status = 0;            // the response's own DAV:status, 0 when it has propstats instead
  std::optional<std::string> etag;
  bool isCollection = false;
  bool isCalendar = false;
  std::optional<std::vector<std::string>> components;  // supported-calendar-component-set
  std::string displayName;
  std::string syncToken;     // DAV:sync-token as a property
  std::string ctag;          // CS:getctag
  std::optional<std::string> calendarData;
  std::string principalHref;     // DAV:current-user-principal's href
  std::string calendarHomeHref;  // CALDAV:calendar-home-set's first href
  // DAV:current-user-privilege-set: the DAV: privileges granted ("read", "write", ...).
  std::optional<std::vector<std::string>> privileges;
};

struct Multistatus {
  std::vector<DavResponse> responses;
  std::string syncToken;  // the top-level DAV:sync-token of a sync-collection answer
};

// A multistatus answer, or kMalformed with what was wrong.
Answer<Multistatus> parseMultistatus(const std::string& body);

// Whether a DAV:error body names the precondition `name` (in the DAV: namespace). False for
// anything that cannot be read.
bool namesPrecondition(const std::string& body, const std::string& name);

// The status code of a "HTTP/1.1 404 Not Found" line; 0 when there is none.
int statusCode(const std::string& statusLine);

// An href as an absolute path: an absolute URL loses its origin, a relative one is taken from
// `basePath` (a collection's path, ending in '/').
std::string hrefPath(const std::string& href, const std::string& basePath);

// A path in one spelling, so that two spellings of one resource compare equal: each segment's
// percent-escapes decoded and written again the same way (an escaped '/' stays inside its
// segment), "." and ".." segments resolved, a trailing '/' dropped. Linear in the length.
std::string normalizedPath(const std::string& path);

// A name or decoded segment as one path segment: unreserved characters as they are, every
// other byte percent-escaped.
std::string escapedSegment(const std::string& segment);

// Whether two paths name the same resource (their normalized forms are equal).
bool samePath(const std::string& a, const std::string& b);

// Whether the normalized path `path` names a direct member of the collection whose
// normalized path is `collection`: one more non-empty segment below it.
bool isMemberPath(const std::string& path, const std::string& collection);

}  // namespace tembrola::caldav
