// Where a CalDAV password comes from and where it may go. Tembrola never stores a password:
// it is read from the environment or from ~/.netrc, the file curl and many tools share.
#pragma once

#include <optional>
#include <string>

namespace tembrola::caldav {

// The environment variable that holds the password for every server.
inline constexpr const char* kPasswordVariable = "TEMBROLA_PASSWORD";

// A URL with the user written in it ("https://ana@host/x") taken apart: the user ("" when
// none) and the URL without it. Anything that is not "scheme://[user@]host..." comes back as
// it was, with no user.
struct UrlUser {
  std::string user;
  std::string url;
};
UrlUser splitUserFromUrl(const std::string& url);

// The host of an http(s) URL, lower-case, without brackets, user or port; "" when there is none.
std::string urlHost(const std::string& url);

// Whether `host` names this machine only: 127.0.0.0/8, ::1 or "localhost".
bool isLoopbackHost(const std::string& host);

// The password for `user` at `url`: TEMBROLA_PASSWORD when set, else the first ~/.netrc
// ($HOME/.netrc) entry whose machine is the URL's host (or the default entry) and whose login,
// when it has one, is `user`. Nothing when neither has one.
std::optional<std::string> findPassword(const std::string& url, const std::string& user);

// A sign-in as found: the user (the link's, else the login of the ~/.netrc entry that gave
// the password), the password, and where the password was looked for, for messages.
struct Login {
  std::string user;
  std::optional<std::string> password;
  std::string source;  // "TEMBROLA_PASSWORD" or "~/.netrc"
  // The permission bits of ~/.netrc when its password was taken and others may read it
  // (group or world readable); 0 otherwise.
  unsigned openNetrcMode = 0;
};
Login findLogin(const std::string& url, const std::string& user);

// The login and password of the first ~/.netrc entry that fits, as findPassword picks it.
struct NetrcLogin {
  std::string login;  // "" when the entry names none
  std::string password;
};
std::optional<NetrcLogin> netrcLogin(const std::string& netrcText, const std::string& host, const std::string& user);

// The same search in netrc text already read, for `host` and `user`.
std::optional<std::string> netrcPassword(const std::string& netrcText, const std::string& host,
                                         const std::string& user);

}  // namespace tembrola::caldav
