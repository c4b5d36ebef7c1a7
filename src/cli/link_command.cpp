// tembrola link CAL URL [--user NAME]: CAL syncs with the CalDAV calendar at URL from now
// on. The URL must answer as a calendar collection that holds events before anything is
// stored; nothing is synced yet. unlink CAL ends the link.
#include <cstring>
#include <ostream>

#include "caldav/credentials.h"
#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/data_folder.h"
#include "cli/server_login.h"
#include "exchange/visible_text.h"
#include "sync/sync_module.h"
#include "sync/sync_state.h"
#include "sync/upload_journal.h"

namespace tembrola::cli {

namespace {
constexpr std::size_t kQuoted = 200;

struct LinkArguments {
  std::vector<std::string> positional;
  std::string user;
};

std::optional<LinkArguments> parse(const Arguments& arguments, std::string& problem) {
  LinkArguments parsed;
  bool optionsEnd = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    bool missing = false;
    const auto user = optionsEnd ? std::nullopt : optionValue(arguments, i, "--user", missing);
    if (!optionsEnd && arguments[i] == "--") {
      optionsEnd = true;
    } else if (user) {
      if (missing || user->empty()) {
        problem = "--user takes a user name";
        return std::nullopt;
      }
      parsed.user = *user;
    } else if (!optionsEnd && arguments[i].size() > 1 && arguments[i][0] == '-') {
      problem = "link does not know " + arguments[i];
      return std::nullopt;
    } else {
      parsed.positional.push_back(arguments[i]);
    }
  }
  if (parsed.positional.size() != 2) {
    problem = parsed.positional.size() < 2 ? "link needs a calendar and a URL" : "link takes a calendar and one URL";
    return std::nullopt;
  }
  return parsed;
}

bool isWebAddress(const std::string& url) { return url.starts_with("https://") || url.starts_with("http://"); }
}  // namespace

int runLink(CommandContext& context, const Arguments& arguments) {
  std::string problem;
  const auto parsed = parse(arguments, problem);
  if (!parsed) return usageError(context, problem);
  caldav::UrlUser address = caldav::splitUserFromUrl(parsed->positional[1]);
  if (!isWebAddress(address.url) || caldav::urlHost(address.url).empty())
    return usageError(context, "the URL must be an http:// or https:// address of a calendar");
  const sync::SyncLink link{address.url, parsed->user.empty() ? address.user : parsed->user};

  int status = kStatusFailed;
  auto opened = openOneCalendar(context, parsed->positional[0], status);
  if (!opened) return status;
  const sync::SyncModule* module = sync::syncModule(problem);
  if (module == nullptr) {
    context.err << "tembrola: " << problem << "\n";
    return kStatusFailed;
  }
  const std::string shown = exchange::visibleText(link.url, kQuoted);
  const caldav::SessionSettings settings = sessionSettingsFor(link);
  auto session = module->openDavSession(settings);
  if (const auto* failure = std::get_if<caldav::Failure>(&session)) {
    context.err << "tembrola: " << failure->message << "; nothing linked\n";
    return kStatusFailed;
  }
  auto described = std::get<std::unique_ptr<caldav::DavSession>>(session)->describe();
  if (const auto* failure = std::get_if<caldav::Failure>(&described)) {
    context.err << "tembrola: " << failure->message << "; nothing linked\n";
    if (failure->kind == caldav::FailureKind::kUnauthorized && settings.password.empty())
      context.err << "tembrola: " << kNoPasswordHint << "\n";
    return kStatusFailed;
  }
  const caldav::CollectionInfo& info = std::get<caldav::CollectionInfo>(described);
  if (!info.isCalendar || !info.holdsEvents) {
    context.err << "tembrola: " << shown << " is "
                << (info.isCalendar ? "a calendar without events (tasks or journal only)" : "not a CalDAV calendar")
                << "; nothing linked\n";
    return kStatusFailed;
  }

  const auto file = sync::syncStatePath(opened->folder->path(), opened->calendar->digit);
  const auto old = sync::loadSyncState(file, problem);
  // Linked again to the same calendar: what the last sync left still holds.
  sync::SyncState state = old && old->link.url == link.url ? *old : sync::SyncState{};
  state.link = link;
  if (const int error = sync::saveSyncState(file, state); error != 0) {
    context.err << "tembrola: cannot write " << file.filename().string() << ": " << std::strerror(error)
                << "; nothing linked\n";
    return kStatusFailed;
  }
  const std::string name = info.displayName.empty() ? std::string("(no name)")
                                                    : "\"" + exchange::visibleText(info.displayName, kQuoted) + "\"";
  context.out << titleText(*opened->calendar) << " is linked with the calendar " << name << " at " << shown;
  if (!link.user.empty()) context.out << " as " << exchange::visibleText(link.user, kQuoted);
  context.out << "; sync brings the two together\n";
  if (old && old->link.url != link.url)
    context.err << "tembrola: the link to " << exchange::visibleText(old->link.url, kQuoted) << " is ended\n";
  return kStatusDone;
}

int runUnlink(CommandContext& context, const Arguments& arguments) {
  if (arguments.size() != 1 || (arguments[0].size() > 1 && arguments[0][0] == '-'))
    return usageError(context, "unlink takes one calendar");
  int status = kStatusFailed;
  auto opened = openOneCalendar(context, arguments[0], status);
  if (!opened) return status;
  const auto file = sync::syncStatePath(opened->folder->path(), opened->calendar->digit);
  std::error_code error;
  if (!std::filesystem::remove(file, error)) {
    if (error) {
      context.err << "tembrola: cannot delete " << file.filename().string() << ": " << error.message() << "\n";
    } else {
      context.err << "tembrola: " << titleText(*opened->calendar) << " is not linked\n";
    }
    return kStatusFailed;
  }
  sync::removeUploadJournal(sync::uploadJournalPath(opened->folder->path(), opened->calendar->digit));
  context.out << titleText(*opened->calendar) << " is no longer linked; its entries and the server's events stay\n";
  return kStatusDone;
}

}  // namespace tembrola::cli
