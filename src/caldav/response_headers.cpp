/*
 * Parses the header lines libcurl passes one at a time into a ResponseHeaders. A status line
 * starts a new answer: it clears the per-answer headers and counts answers of 200 and over. Other
 * lines are kept only when they are ETag, Location or WWW-Authenticate.
 */
#include "caldav/response_headers.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace tembrola::caldav {

namespace {
// 1xx answers, e.g. 100 Continue, are not counted in finalAnswers.
constexpr int kFirstFinalStatus = 200;  // 1xx answers are interim
constexpr std::string_view kBlanks = " \t\r\n";

std::string_view trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(kBlanks);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(kBlanks) - begin + 1);
}

std::string lowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// The number after the protocol: "HTTP/1.1 404 Not Found" gives 404; 0 when there is none
// or it is not a status code.
int statusOf(std::string_view line) {
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos) return 0;
  const std::string_view rest = line.substr(space);
  const std::size_t digits = rest.find_first_not_of(" \t");
  if (digits == std::string_view::npos) return 0;
  int status = 0;
  const auto [end, error] = std::from_chars(rest.data() + digits, rest.data() + rest.size(), status);
  constexpr int kLargestStatus = 999;
  return error == std::errc() && status > 0 && status <= kLargestStatus ? status : 0;
}
}  // namespace

bool readHeaderLine(std::string_view line, ResponseHeaders& headers) {
  // A status line with no readable code still resets the headers, with status 0.
  if (line.starts_with("HTTP/")) {
    headers.status = statusOf(line);
    headers.etag.clear();
    headers.location.clear();
    headers.wwwAuthenticate.clear();
    if (headers.status >= kFirstFinalStatus) ++headers.finalAnswers;
    return true;
  }
  // The blank line that ends the headers has no colon and is ignored.
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string name = lowerCase(trimmed(line.substr(0, colon)));
  const std::string_view value = trimmed(line.substr(colon + 1));
  if (name == "etag") headers.etag = value;
  else if (name == "location") headers.location = value;
  else if (name == "www-authenticate") (headers.wwwAuthenticate += value) += ' ';
  return false;
}

}  // namespace tembrola::caldav
