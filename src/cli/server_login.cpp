/*
 * Builds the sign-in for a linked calendar and checks a host name without connecting;
 * sessionSettingsFor warns about an open ~/.netrc once per run through the context's saidNetrcOpen
 * flag.
 */
#include "cli/server_login.h"

#include <netdb.h>
#include <cstdio>
#include <ostream>
#include <sys/socket.h>

#include "caldav/credentials.h"

namespace tembrola::cli {

caldav::SessionSettings sessionSettingsFor(CommandContext& context, const sync::SyncLink& link) {
  const caldav::UrlUser written = caldav::splitUserFromUrl(link.url);
  // The link's own user wins; a user written in the URL is used only when the link has none.
  caldav::Login login = caldav::findLogin(link.url, link.user.empty() ? written.user : link.user);
  if (login.openNetrcMode != 0 && !context.saidNetrcOpen) {
    char mode[16];
    // The mode as three octal digits: 0644 is shown as 644.
    std::snprintf(mode, sizeof mode, "%03o", login.openNetrcMode);
    context.err << "tembrola: ~/.netrc is readable by other users (mode " << mode << "); chmod 600 it\n";
    context.saidNetrcOpen = true;
  }
  caldav::SessionSettings settings{link.url, std::move(login.user), {}, {}};
  if (login.password) settings.password = std::move(*login.password);
  return settings;
}

bool hostResolves(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int result = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (found != nullptr) ::freeaddrinfo(found);
  // Only a name that surely does not exist counts; a resolver that cannot be asked now
  // leaves the answer to the connection.
  return result != EAI_NONAME && result != EAI_NODATA;
}

}  // namespace tembrola::cli
