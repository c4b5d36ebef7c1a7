// What `link` checks before it records a link: that the address typed is the calendar linked
// (an address with no calendar links nothing), that --calendar names the collection typed,
// and that no other calendar here is linked with the same collection (their entries would
// mix at the next sync).
#pragma once

#include <string>

#include "cli/data_folder.h"

namespace tembrola::cli {

// Text without trailing blanks, in lower case, for comparing names.
std::string folded(std::string text);

// The last segment of a collection URL's path, percent-escapes decoded.
std::string lastPathSegment(const std::string& url);

// Whether `named` (as --calendar gives it) names the collection at `url`: its display name
// or the last segment of its path, case aside.
bool namesCollection(const std::string& named, const std::string& url, const std::string& displayName);

// Whether the address is one discovery starts from and that need not answer itself: the
// server's root or its well-known CalDAV address. Any other address that has nothing (404)
// or is not this user's (403) is "no calendar", never a start to look elsewhere from.
bool isServerEntry(const std::string& url);

// The other calendar here already linked with the collection at `url` (the same origin and
// path); nothing when none is. A state that cannot be read counts as no link.
const directory::CalendarListing* linkedElsewhere(const DataFolder& folder, char digit, const std::string& url);

}  // namespace tembrola::cli
