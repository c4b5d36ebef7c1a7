// HTTP requests to one server through libcurl, with the caps every CalDAV session keeps:
// answers limited in size and time, certificates verified (libcurl's defaults, never
// switched off), only http and https, redirects followed here and only to the same scheme,
// host and port, Basic or Digest authentication. The password is never logged, and never
// goes to a proxy in clear: loopback addresses and plain http with a password bypass any
// proxy the environment names (https goes through one only as a tunnel).
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "caldav/dav_session.h"

namespace tembrola::caldav {

// At most this many redirects are followed for one request.
inline constexpr int kMaxRedirects = 5;

struct HttpRequest {
  std::string method;
  std::string url;  // absolute http(s) URL
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

struct HttpResponse {
  int status = 0;
  std::string etag;      // the ETag header as sent, "" when none
  std::string location;  // the Location header, "" when none
  std::string body;
  std::string url;  // where the answer came from, after redirects
};

// A message safe for one line on a terminal: printable ASCII only (anything else becomes
// '?'), line breaks and tabs as spaces, at most about 200 characters.
std::string oneLine(const std::string& text);

// scheme://host[:port] of an absolute URL, lower-case scheme and host, "" when it is not one.
std::string urlOrigin(const std::string& url);
// The path (with any query) of an absolute URL; "/" when it has none.
std::string urlPath(const std::string& url);

class HttpClient {
 public:
  HttpClient(std::string user, std::string password, SessionLimits limits);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Sends the request, following redirects within the same origin. Any status is an answer;
  // a failure means no usable answer came (no connection, time or size cap, a redirect
  // elsewhere).
  Answer<HttpResponse> send(const HttpRequest& request);

  int requestsSent() const { return requestsSent_; }

 private:
  Answer<HttpResponse> sendOnce(const HttpRequest& request);

  struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  };
  std::unique_ptr<CURL, CurlDeleter> handle_;
  std::string user_;
  std::string password_;
  SessionLimits limits_;
  bool useDigest_ = false;  // the server asked for Digest: Basic is no longer offered
  int requestsSent_ = 0;
};

}  // namespace tembrola::caldav
