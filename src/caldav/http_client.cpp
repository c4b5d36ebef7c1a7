/*
 * Sends HTTP requests for a CalDAV session through one libcurl easy handle per HttpClient, and
 * provides the URL and message helpers that go with it. send() loops over sendOnce(), follows
 * redirect answers itself and stops at the first one that leaves the starting origin. sendOnce()
 * resets and configures the handle, collects headers and body into a Transfer through two
 * callbacks, and counts requests in requestsSent_. It then turns libcurl errors into Failure
 * kinds, or retries once with Digest when a 401 challenge asks for it. useDigest_ survives across
 * calls, so after one Digest challenge every later request on the client offers only Digest.
 */
#include "caldav/http_client.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "caldav/credentials.h"
#include "caldav/response_headers.h"

namespace tembrola::caldav {

namespace {

// oneLine() keeps this many characters and adds "..." only when at least one more character
// follows.
constexpr std::size_t kMaxMessageLength = 200;
// Only these statuses count as redirects; 300 and 304 are handed back as ordinary answers.
constexpr std::array kRedirectStatuses{301, 302, 303, 307, 308};
// A comma-separated list, the form the *_PROTOCOLS_STR options take.
constexpr const char* kAllowedProtocols = "http,https";

// The cast to unsigned char keeps bytes of 0x80 and above out of tolower's undefined negative
// range.
std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Text made only of blanks gives "", since find_first_not_of returns npos.
std::string trim(const std::string& text) {
  const std::size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  const std::size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end - begin + 1);
}

// Lets a unique_ptr own a libcurl header list and free the whole chain.
struct SlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// What one transfer collects; the body is forgotten at each status line, so interim and
// authentication answers leave nothing behind.
struct Transfer : ResponseHeaders {
  // Set from the session limits before each transfer; collectBody stops once the body would pass
  // it.
  std::size_t maxBytes = 0;
  bool tooLarge = false;
  std::string body;
};

// Returning fewer bytes than were passed in makes libcurl abort with a write error. tooLarge
// records the reason, so sendOnce reports kTooLarge rather than an unreachable server. Example:
// with maxBytes 100, a body of 90 and a chunk of 20 give 110, so nothing is kept and the transfer
// stops.
std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (transfer.body.size() + bytes > transfer.maxBytes) {
    transfer.tooLarge = true;
    return 0;  // ends the transfer
  }
  transfer.body.append(data, bytes);
  return bytes;
}

// A body that arrives between two status lines belongs to the earlier answer, so clearing it at
// the next status line drops, for example, the page of a 401 before the authenticated answer.
std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (readHeaderLine(std::string_view(data, bytes), transfer)) transfer.body.clear();
  return bytes;
}

// 30000 ms gives "30 seconds"; 2500 ms gives "2.5 seconds".
std::string secondsText(std::chrono::milliseconds duration) {
  const long long ms = duration.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " seconds";
  char text[32];
  std::snprintf(text, sizeof text, "%.1f seconds", static_cast<double>(ms) / 1000.0);
  return text;
}

// Whether a request must go straight to its host, whatever proxy the environment names
// (http_proxy, ALL_PROXY ...): a loopback address is never reached through a proxy, and over
// plain http a proxy would read the password.
bool bypassesProxy(const std::string& url, bool withPassword) {
  const std::string origin = urlOrigin(url);
  const bool plain = origin.rfind("http://", 0) == 0;
  return isLoopbackHost(urlHost(url)) || (plain && withPassword);
}

// Where a Location header points, as an absolute URL, from the URL that answered.
std::string resolveLocation(const std::string& from, const std::string& location) {
  if (location.find("://") != std::string::npos) return location;
  const std::string origin = urlOrigin(from);
  // find("://") + 1 keeps the scheme and its colon, e.g. "https:", before the scheme-relative
  // location.
  if (location.rfind("//", 0) == 0) return from.substr(0, from.find("://") + 1) + location;
  if (!location.empty() && location.front() == '/') return origin + location;
  std::string path = urlPath(from);
  if (const std::size_t query = path.find('?'); query != std::string::npos) path.resize(query);
  // urlPath always starts with '/', so rfind finds a slash and the path keeps everything up to it.
  path.resize(path.rfind('/') + 1);
  return origin + path + location;
}

}  // namespace

std::string oneLine(const std::string& text) {
  std::string line;
  for (const char c : text) {
    if (line.size() >= kMaxMessageLength) {
      line += "...";
      break;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n' || c == '\r' || c == '\t') line += ' ';
    else if (byte >= 0x20 && byte < 0x7f) line += c;
    else line += '?';
  }
  return trim(line);
}

std::string urlOrigin(const std::string& url) {
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) return "";
  const std::string scheme = lowerCase(url.substr(0, schemeEnd));
  const std::size_t begin = schemeEnd + 3;
  std::size_t end = url.find_first_of("/?#", begin);
  if (end == std::string::npos) end = url.size();
  std::string authority = url.substr(begin, end - begin);
  // rfind takes the last '@', so a user part containing '@' is dropped whole.
  if (const std::size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  authority = lowerCase(authority);
  const std::string defaultPort = scheme == "https" ? ":443" : scheme == "http" ? ":80" : "";
  // The size check keeps an authority that is only ":443" from being cut down to nothing.
  if (!defaultPort.empty() && authority.size() > defaultPort.size() &&
      authority.compare(authority.size() - defaultPort.size(), defaultPort.size(), defaultPort) == 0)
    authority.resize(authority.size() - defaultPort.size());
  if (authority.empty()) return "";
  return scheme + "://" + authority;
}

std::string urlPath(const std::string& url) {
  const std::size_t schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) return url;
  const std::size_t begin = url.find_first_of("/?#", schemeEnd + 3);
  if (begin == std::string::npos) return "/";
  std::string path = url.substr(begin);
  if (const std::size_t fragment = path.find('#'); fragment != std::string::npos) path.resize(fragment);
  if (path.empty() || path.front() != '/') path.insert(0, "/");
  return path;
}

HttpClient::HttpClient(std::string user, std::string password, SessionLimits limits)
    : user_(std::move(user)), password_(std::move(password)), limits_(limits) {
  // curl_global_init is not thread-safe, so it runs once per process however many clients are
  // made.
  static std::once_flag globalInit;
  std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  // May leave a null handle; sendOnce then fails with kUnreachable instead of calling libcurl.
  handle_.reset(curl_easy_init());
}

HttpClient::~HttpClient() = default;

// The origin is taken once from the first URL, so each hop is compared with where the request
// started, not with the hop before.
Answer<HttpResponse> HttpClient::send(const HttpRequest& request) {
  HttpRequest current = request;
  const std::string origin = urlOrigin(request.url);
  // Each pass is one sendOnce, and each adds to requestsSent_.
  for (int redirects = 0;; ++redirects) {
    Answer<HttpResponse> answer = sendOnce(current);
    if (std::holds_alternative<Failure>(answer)) return answer;
    HttpResponse& response = std::get<HttpResponse>(answer);
    const bool redirected = std::find(kRedirectStatuses.begin(), kRedirectStatuses.end(), response.status) !=
                            kRedirectStatuses.end();
    // A redirect status without a Location header is returned as the answer.
    if (!redirected || response.location.empty()) return answer;
    const std::string target = resolveLocation(current.url, response.location);
    // The origin check comes before the count check, so a redirect elsewhere is refused even at
    // the limit.
    if (urlOrigin(target) != origin)
      return Failure{FailureKind::kRefused, response.status,
                     oneLine("the server at " + origin + " redirects to another place (" + target +
                             "); only the same scheme, host and port are followed")};
    // With kMaxRedirects at 5, the sixth redirect fails (redirects 5, 5 + 1 > 5).
    if (redirects + 1 > kMaxRedirects)
      return Failure{FailureKind::kMalformed, response.status,
                     oneLine("the server at " + origin + " redirects more than " +
                             std::to_string(kMaxRedirects) + " times")};
    // Only 303 turns the request into a bodiless GET; 301, 302, 307 and 308 resend the same
    // method, body and headers.
    if (response.status == 303) {
      current.method = "GET";
      current.body.clear();
    }
    current.url = target;
  }
}

Answer<HttpResponse> HttpClient::sendOnce(const HttpRequest& request) {
  CURL* curl = handle_.get();
  if (curl == nullptr) return Failure{FailureKind::kUnreachable, 0, "the HTTP library could not start"};
  // Reset clears every option from the previous request, including credentials and the Digest
  // choice, before this request sets its own.
  curl_easy_reset(curl);
  Transfer transfer;
  transfer.maxBytes = limits_.maxAnswerBytes;
  // libcurl writes error details here during perform; the buffer lives until the function returns.
  char errorText[CURL_ERROR_SIZE] = "";

  // The list must outlive curl_easy_perform, since libcurl reads it then; it is freed when the
  // function returns.
  std::unique_ptr<curl_slist, SlistDeleter> headers;
  const auto addHeader = [&headers](const std::string& line) {
    headers.reset(curl_slist_append(headers.release(), line.c_str()));
  };
  for (const auto& [name, value] : request.headers) addHeader(name + ": " + value);
  addHeader("Expect:");  // no waiting for 100-continue before a body

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  // Redirects are left to send(), which checks their origin; libcurl never follows them itself.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for its timeouts, which would interfere with other threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connectTimeout.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.requestTimeout.count()));
  // Stops early when the server announces a larger size; collectBody catches bodies that announce
  // none.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxAnswerBytes));
  // The method string is sent as written, e.g. PROPFIND or REPORT, even when a body is set below.
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  // "*" turns off every proxy for this request.
  if (bypassesProxy(request.url, !password_.empty())) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  // An empty body sets no POSTFIELDS, so a GET or DELETE goes out without a body.
  if (!request.body.empty()) {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  }
  // libcurl sends a request again, unasked, when a reused connection closes before any
  // answer: a PUT goes on a connection of its own, so it is sent once.
  curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, request.method == "PUT" ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  if (!password_.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, user_.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password_.c_str());
    // Basic goes with the first request; Digest, once a server asks for it, costs a round trip.
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, useDigest_ ? CURLAUTH_DIGEST : CURLAUTH_BASIC);
  }

  // Within one perform, a Basic 401 followed by a later answer shows as two final answers.
  const CURLcode code = curl_easy_perform(curl);
  const bool connected = code != CURLE_COULDNT_CONNECT && code != CURLE_COULDNT_RESOLVE_HOST &&
                         code != CURLE_UNSUPPORTED_PROTOCOL && code != CURLE_URL_MALFORMAT;
  // When no final status line came, the request counts once only if a connection was likely made.
  // Example: a timeout after connecting counts 1; a refused connection counts 0.
  requestsSent_ += transfer.finalAnswers > 0 ? transfer.finalAnswers : (connected ? 1 : 0);

  const std::string origin = urlOrigin(request.url);
  // Checked first because collectBody's early stop surfaces as a write error, which would
  // otherwise be reported as an unreachable server. The size in MB is rounded down by integer
  // division.
  if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
    return Failure{FailureKind::kTooLarge, transfer.status,
                   oneLine("the server's answer from " + origin + " is larger than " +
                           std::to_string(limits_.maxAnswerBytes / (1024 * 1024)) + " MB")};
  if (code == CURLE_OPERATION_TIMEDOUT) {
    // "onnect" matches both "Connection" and "connect". No status line together with such text
    // means the connect timeout ran out, not the request timeout.
    const bool connecting = transfer.status == 0 && errorText[0] != '\0' &&
                            std::string(errorText).find("onnect") != std::string::npos;
    return Failure{FailureKind::kTimeout, transfer.status,
                   oneLine("the server at " + origin + " took longer than " +
                           secondsText(connecting ? limits_.connectTimeout : limits_.requestTimeout))};
  }
  // Bad or non-http(s) URLs are refused, not reported as unreachable.
  if (code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT)
    return Failure{FailureKind::kRefused, 0, oneLine("not an http or https URL: " + request.url)};
  if (code != CURLE_OK) {
    long osError = 0;
    curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &osError);
    // "connection refused" says more than libcurl's "couldn't connect to server".
    const std::string reason = osError != 0 && (code == CURLE_COULDNT_CONNECT || code == CURLE_RECV_ERROR ||
                                                code == CURLE_SEND_ERROR)
                                   ? std::strerror(static_cast<int>(osError))
                               : errorText[0] != '\0' ? errorText
                                                       : curl_easy_strerror(code);
    return Failure{FailureKind::kUnreachable, transfer.status,
                   oneLine("cannot reach " + request.url + ": " + lowerCase(reason))};
  }
  // Only a first 401 under Basic that names Digest switches. Example: a joined challenge of "Basic
  // realm=a Digest realm=b " qualifies. useDigest_ is then true, so the second call cannot recurse
  // again.
  if (transfer.status == 401 && !password_.empty() && !useDigest_ &&
      lowerCase(transfer.wwwAuthenticate).find("digest") != std::string::npos) {
    useDigest_ = true;
    return sendOnce(request);
  }
  HttpResponse response;
  response.status = transfer.status;
  response.etag = std::move(transfer.etag);
  response.location = std::move(transfer.location);
  response.body = std::move(transfer.body);
  // The URL of this hop; send() returns the last hop's answer, so this names where the final
  // answer came from.
  response.url = request.url;
  return response;
}

}  // namespace tembrola::caldav
