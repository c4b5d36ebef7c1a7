#include "cli/server_login.h"

#include "caldav/credentials.h"

namespace tembrola::cli {

caldav::SessionSettings sessionSettingsFor(const sync::SyncLink& link) {
  caldav::SessionSettings settings{link.url, link.user, {}, {}};
  if (auto password = caldav::findPassword(link.url, link.user)) settings.password = std::move(*password);
  return settings;
}

}  // namespace tembrola::cli
