// The entry function of the iCalendar module: its one exported symbol.
#include "exchange/ical_module.h"

namespace {
using namespace tembrola::exchange;
constexpr IcalModule kTable{{kIcalModuleInterface, sizeof(IcalModule)}, &readICalendar, &writeICalendar};
}  // namespace

TEMBROLA_MODULE_ENTRY const tembrola::platform::ModuleStamp* tembrola_ical_module() { return &kTable.stamp; }
