/*
 * Finds the password for a CalDAV URL's user, and takes URLs apart to do it. findLogin checks the
 * password environment variable first; only when that is unset does it read $HOME/.netrc and pass
 * it to netrcLogin with the host from urlHost. netrcLogin drops macdef bodies, splits the rest
 * into words, groups them into machine and default entries, and returns the first entry with a
 * password whose host and login fit. splitUserFromUrl and urlHost both use authorityBounds, so
 * they see the same authority span.
 */
#include "caldav/credentials.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace tembrola::caldav {

namespace {

constexpr std::string_view kSchemeEnd = "://";

// Each byte goes through unsigned char first, because std::tolower is undefined for negative char
// values.
std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Where the authority part ("user@host:port") of a URL begins and ends; npos when it has none.
std::pair<std::size_t, std::size_t> authorityBounds(const std::string& url) {
  const std::size_t schemeEnd = url.find(kSchemeEnd);
  // With no "://", or with "://" at the very start, there is no scheme and so no authority.
  if (schemeEnd == std::string::npos || schemeEnd == 0) return {std::string::npos, std::string::npos};
  const std::size_t begin = schemeEnd + kSchemeEnd.size();
  std::size_t end = url.find_first_of("/?#", begin);
  if (end == std::string::npos) end = url.size();
  return {begin, end};
}

}  // namespace

UrlUser splitUserFromUrl(const std::string& url) {
  const auto [begin, end] = authorityBounds(url);
  if (begin == std::string::npos) return {"", url};
  const std::size_t at = url.rfind('@', end == 0 ? 0 : end - 1);
  // An '@' found before begin lies in the scheme part and does not end a user.
  if (at == std::string::npos || at < begin) return {"", url};
  std::string user = url.substr(begin, at - begin);
  // A password written in the URL ("ana:secret@") is dropped, never used or kept.
  if (const std::size_t colon = user.find(':'); colon != std::string::npos) user.resize(colon);
  return {user, url.substr(0, begin) + url.substr(at + 1)};
}

std::string urlHost(const std::string& url) {
  // The user is cut off first, so the ':' in "u:pw@" is not taken for the port separator.
  const std::string plain = splitUserFromUrl(url).url;
  const auto [begin, end] = authorityBounds(plain);
  if (begin == std::string::npos) return "";
  std::string authority = plain.substr(begin, end - begin);
  // A bracketed literal such as "[::1]:8080" gives "::1"; an unclosed bracket gives no host.
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    if (close == std::string::npos) return "";
    return lowerCase(authority.substr(1, close - 1));
  }
  if (const std::size_t colon = authority.find(':'); colon != std::string::npos) authority.resize(colon);
  return lowerCase(authority);
}

bool isLoopbackHost(const std::string& hostName) {
  const std::string host = lowerCase(hostName);
  if (host == "localhost" || host == "::1") return true;
  // 127.a.b.c with four decimal parts of 0..255.
  std::vector<int> parts;
  std::string part;
  // The loop runs one past the end so that the last part is closed like the others. An empty part
  // (as in "127..1" or a trailing dot) or a part of more than three digits fails.
  for (std::size_t i = 0; i <= host.size(); ++i) {
    if (i == host.size() || host[i] == '.') {
      if (part.empty() || part.size() > 3) return false;
      // std::stoi cannot throw here, because each part is one to three digits.
      parts.push_back(std::stoi(part));
      part.clear();
    } else if (std::isdigit(static_cast<unsigned char>(host[i]))) {
      part += host[i];
    } else {
      return false;
    }
  }
  return parts.size() == 4 && parts[0] == 127 &&
         std::all_of(parts.begin(), parts.end(), [](int p) { return p <= 255; });
}

std::optional<NetrcLogin> netrcLogin(const std::string& netrcText, const std::string& host,
                                     const std::string& user) {
  // Entries: "machine NAME" or "default", then login/password/account pairs. A macdef body
  // runs to the next empty line; it is left out before the words are read.
  struct Entry {
    bool isDefault = false;
    std::string machine, login, password;
    bool hasPassword = false;
  };
  std::vector<Entry> entries;
  std::vector<std::string> tokens;
  {
    std::istringstream lines(netrcText);
    std::string line;
    bool inMacro = false;
    std::string withoutMacros;
    while (std::getline(lines, line)) {
      if (inMacro) {
        // A line of only spaces, tabs or CR ends the macro body, and is itself dropped.
        if (line.find_first_not_of(" \t\r") == std::string::npos) inMacro = false;
        continue;
      }
      std::istringstream words(line);
      std::string word;
      std::string kept;
      while (words >> word) {
        if (word == "macdef") {
          inMacro = true;
          break;
        }
        kept += word + ' ';
      }
      // Lines are rejoined, and the token pass below reads past line breaks, so a keyword and its
      // value may sit on different lines.
      withoutMacros += kept + '\n';
    }
    std::istringstream clean(withoutMacros);
    tokens.assign(std::istream_iterator<std::string>(clean), std::istream_iterator<std::string>());
  }
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    // hasValue guards each ++i, so a keyword that is the last word is not read as a keyword.
    const bool hasValue = i + 1 < tokens.size();
    if (token == "machine" && hasValue) {
      // Machine names are lower-cased for comparing; login and password keep their case.
      entries.push_back({false, lowerCase(tokens[++i]), "", "", false});
    } else if (token == "default") {
      entries.push_back({true, "", "", "", false});
    } else if (entries.empty()) {
      // Words before the first machine or default entry belong to no entry and are skipped.
      continue;
    } else if (token == "login" && hasValue) {
      entries.back().login = tokens[++i];
    } else if (token == "password" && hasValue) {
      entries.back().password = tokens[++i];
      entries.back().hasPassword = true;
    } else if (token == "account" && hasValue) {
      // The account value is consumed so it is never taken for a keyword.
      ++i;
    }
  }
  const std::string wantedHost = lowerCase(host);
  // The first fitting entry in file order wins, so a default entry that comes before a machine
  // entry takes precedence over it.
  for (const Entry& entry : entries) {
    if (!entry.hasPassword) continue;
    if (!entry.isDefault && entry.machine != wantedHost) continue;
    // An entry without a login fits any user, and an empty user fits any login.
    if (!entry.login.empty() && !user.empty() && entry.login != user) continue;
    return NetrcLogin{entry.login, entry.password};
  }
  return std::nullopt;
}

std::optional<std::string> netrcPassword(const std::string& netrcText, const std::string& host,
                                         const std::string& user) {
  if (auto found = netrcLogin(netrcText, host, user)) return std::move(found->password);
  return std::nullopt;
}

Login findLogin(const std::string& url, const std::string& user) {
  Login login{user, std::nullopt, kPasswordVariable};
  // A set variable wins even when its value is empty, and ~/.netrc is then not read.
  if (const char* fromEnvironment = std::getenv(kPasswordVariable)) {
    login.password = std::string(fromEnvironment);
    return login;
  }
  login.source = "~/.netrc";
  const char* home = std::getenv("HOME");
  // With HOME unset or empty, or the file unreadable, the user comes back as given, with no
  // password.
  if (home == nullptr || *home == '\0') return login;
  const std::string path = std::string(home) + "/.netrc";
  std::ifstream file(path, std::ios::binary);
  if (!file) return login;
  const std::string text{std::istreambuf_iterator<char>(file), {}};
  if (auto found = netrcLogin(text, urlHost(url), user)) {
    // A link made without a user signs in as the entry's login, as curl would.
    if (login.user.empty()) login.user = found->login;
    login.password = std::move(found->password);
    std::error_code error;
    // A file with mode 0644 has group and others read bits, so openNetrcMode becomes 0644; a file
    // with mode 0600, or a status error, leaves it 0.
    const auto permissions = std::filesystem::status(path, error).permissions();
    constexpr auto kReadableByOthers = std::filesystem::perms::group_read | std::filesystem::perms::others_read;
    if (!error && (permissions & kReadableByOthers) != std::filesystem::perms::none)
      login.openNetrcMode = static_cast<unsigned>(permissions & std::filesystem::perms::mask);
  }
  return login;
}

std::optional<std::string> findPassword(const std::string& url, const std::string& user) {
  return findLogin(url, user).password;
}

}  // namespace tembrola::caldav
