// How the commands that talk to a CalDAV server sign in: the URL and user of the link, and
// the password from TEMBROLA_PASSWORD or ~/.netrc, never from a file of ours.
#pragma once

#include <string>

#include "caldav/dav_session.h"
#include "cli/command_context.h"
#include "sync/sync_state.h"

namespace tembrola::cli {

// The link's URL and user, the password from TEMBROLA_PASSWORD or ~/.netrc; a link made
// without a user signs in as the login of the ~/.netrc entry that gave the password. A
// ~/.netrc that others can read still gives it, and is named once a run on standard error.
caldav::SessionSettings sessionSettingsFor(CommandContext& context, const sync::SyncLink& link);

// Whether the host name (or address) can be found; finding it sends nothing to the server.
bool hostResolves(const std::string& host);

// What to say after a server refused a sign-in made without a password: where one is read from.
inline constexpr const char* kNoPasswordHint =
    "no password was found: set TEMBROLA_PASSWORD, or give the server's host in ~/.netrc";

}  // namespace tembrola::cli
