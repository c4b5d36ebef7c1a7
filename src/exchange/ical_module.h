// The iCalendar module: reading and writing iCalendar files needs libical (and ICU behind
// it), so that code lives in the module "ical", loaded the first time a command needs it
// (see platform/module_loader.h). Its table holds the public functions of ical_import.h and
// ical_export.h; the rest of the program calls them through icalModule().
#pragma once

#include <cstdint>
#include <string>

#include "exchange/ical_export.h"
#include "exchange/ical_import.h"
#include "platform/module_loader.h"

namespace tembrola::exchange {

using ReadICalendar = decltype(&readICalendar);
using WriteICalendar = decltype(&writeICalendar);

struct IcalModule {
  platform::ModuleStamp stamp;
  ReadICalendar readICalendar;
  WriteICalendar writeICalendar;
};

inline constexpr std::uint32_t kIcalModuleInterface = 1;
inline constexpr platform::ModuleRequest kIcalModuleRequest{
    "ical", "iCalendar", "tembrola_ical_module", {kIcalModuleInterface, sizeof(IcalModule)}};

// The loaded module, or null after putting in `problem` why it cannot be had.
const IcalModule* icalModule(std::string& problem);

}  // namespace tembrola::exchange
