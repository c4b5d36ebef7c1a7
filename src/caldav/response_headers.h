// The header lines of an HTTP answer as libcurl hands them over one at a time: the status
// line of each answer (interim, authentication and redirect answers included) and the
// headers a CalDAV session uses. The bytes come from the server: any line is taken.
#pragma once

#include <string>
#include <string_view>

namespace tembrola::caldav {

struct ResponseHeaders {
  int status = 0;        // of the latest status line; 0 when it gave none
  int finalAnswers = 0;  // status lines of 200 and over seen
  std::string etag, location, wwwAuthenticate;  // of the latest answer; challenges joined by blanks
};

// Takes one header line ("HTTP/1.1 200 OK\r\n", "ETag: \"x\"\r\n", ...). A status line
// starts a new answer: the headers of the one before are forgotten. Returns whether the line
// was a status line.
bool readHeaderLine(std::string_view line, ResponseHeaders& headers);

}  // namespace tembrola::caldav
