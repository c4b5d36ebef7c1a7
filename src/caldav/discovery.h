// Finding a user's calendars from any address the server gives out (RFC 6764 and RFC 4791
// section 6.2): the address itself, else its DAV:current-user-principal, else
// /.well-known/caldav on the same server; then the principal's CALDAV:calendar-home-set and
// the collections there that hold events. Redirects are followed only on the same scheme,
// host and port, so https never becomes http; a password goes over plain http only to
// this machine, as for a session.
#pragma once

#include <string>
#include <vector>

#include "caldav/dav_session.h"

namespace tembrola::caldav {

struct FoundCalendar {
  std::string url;          // absolute URL of the collection
  std::string displayName;  // one line, may be empty
};

// The calendars that hold events found from `settings.url`, in the server's order; empty
// when the home holds none. A failure when no calendar home could be found or asked.
Answer<std::vector<FoundCalendar>> discoverCalendars(const SessionSettings& settings);

}  // namespace tembrola::caldav
