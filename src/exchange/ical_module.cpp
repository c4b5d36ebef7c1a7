/*
 * Gets the iCalendar module's table from the platform loader, using kIcalModuleRequest.
 */
#include "exchange/ical_module.h"

namespace tembrola::exchange {

const IcalModule* icalModule(std::string& problem) {
  return platform::moduleTable<IcalModule>(kIcalModuleRequest, problem);
}

}  // namespace tembrola::exchange
