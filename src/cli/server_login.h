// How the commands that talk to a CalDAV server sign in: the URL and user of the link, and
// the password from TEMBROLA_PASSWORD or ~/.netrc, never from a file of ours.
#pragma once

#include "caldav/dav_session.h"
#include "sync/sync_state.h"

namespace tembrola::cli {

caldav::SessionSettings sessionSettingsFor(const sync::SyncLink& link);

// What to say after a server refused a sign-in made without a password: where one is read from.
inline constexpr const char* kNoPasswordHint =
    "no password was found: set TEMBROLA_PASSWORD, or give the server's host in ~/.netrc";

}  // namespace tembrola::cli
