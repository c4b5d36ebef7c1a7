// The sync module: talking to a CalDAV server needs libcurl and libxml2, and reading and
// changing its events needs libical, so that code lives in the module "sync", loaded the
// first time a command syncs (see platform/module_loader.h).
#pragma once

#include <cstdint>
#include <string>

#include "caldav/dav_session.h"
#include "caldav/discovery.h"
#include "exchange/event_revision.h"
#include "exchange/ical_export.h"
#include "exchange/ical_import.h"
#include "platform/module_loader.h"

namespace tembrola::sync {

struct SyncModule {
  platform::ModuleStamp stamp;
  decltype(&caldav::openDavSession) openDavSession;
  decltype(&exchange::readICalendar) readICalendar;
  decltype(&exchange::writeEventObject) writeEventObject;
  decltype(&exchange::reviseEventObject) reviseEventObject;
  decltype(&caldav::discoverCalendars) discoverCalendars;
};

inline constexpr std::uint32_t kSyncModuleInterface = 2;
inline constexpr platform::ModuleRequest kSyncModuleRequest{
    "sync", "CalDAV", "tembrola_sync_module", {kSyncModuleInterface, sizeof(SyncModule)}};

// The loaded module, or null after putting in `problem` why it cannot be had.
const SyncModule* syncModule(std::string& problem);

}  // namespace tembrola::sync
