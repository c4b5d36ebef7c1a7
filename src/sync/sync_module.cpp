/*
 * Fetches the sync module's function table through the platform module loader.
 */
#include "sync/sync_module.h"

namespace tembrola::sync {

const SyncModule* syncModule(std::string& problem) { return platform::moduleTable<SyncModule>(kSyncModuleRequest, problem); }

}  // namespace tembrola::sync
