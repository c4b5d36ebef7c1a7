// How the commands that talk to a CalDAV server sign in: the URL and user of the link, and
// the password from TEMBROLA_PASSWORD or ~/.netrc, never from a file of ours.
#pragma once

#include "caldav/dav_session.h"
#include "sync/sync_state.h"

namespace tembrola::cli {

caldav::SessionSettings sessionSettingsFor(const sync::SyncLink& link);

}  // namespace tembrola::cli
