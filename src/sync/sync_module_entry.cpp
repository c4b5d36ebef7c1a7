// The entry function of the sync module: its one exported symbol.
#include "sync/sync_module.h"

namespace {
using namespace tembrola;
constexpr sync::SyncModule kTable{{sync::kSyncModuleInterface, sizeof(sync::SyncModule)},
                                  &caldav::openDavSession,
                                  &exchange::readICalendar,
                                  &exchange::writeEventObject,
                                  &exchange::reviseEventObject,
                                  &caldav::discoverCalendars};
}  // namespace

TEMBROLA_MODULE_ENTRY const tembrola::platform::ModuleStamp* tembrola_sync_module() { return &kTable.stamp; }
