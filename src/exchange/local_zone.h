// The name of the program's local time zone in the zone database ("Europe/Berlin"), for
// writing timed events the way other calendars read them: from TZ, else the system's
// setting (the link /etc/localtime, else /etc/timezone). Nothing when TZ is a rule rather than a
// name, or the system names no zone.
#pragma once

#include <optional>
#include <string>

namespace tembrola::exchange {

std::optional<std::string> localZoneName();

}  // namespace tembrola::exchange
