// The names a TZID may give a time zone by: the zone database's own ("Europe/Berlin"), the
// same behind a vendor's prefix ("/mozilla.org/20070129_1/Europe/Berlin"), or Windows'
// ("W. Europe Standard Time", as Outlook and Exchange write).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tembrola::exchange {

// The zone database name of a Windows time zone name, or nothing.
std::optional<std::string_view> zoneOfWindowsName(std::string_view windowsName);

// The names to look the TZID up by, best first: the TZID as written, the zone of its
// Windows name, then the TZID's trailing parts after each "/" ("America/New_York" of
// "/mozilla.org/20070129_1/America/New_York"), longest first.
std::vector<std::string> zoneNameCandidates(std::string_view tzid);

}  // namespace tembrola::exchange
