// tembrola link CAL URL [--user NAME] [--calendar NAME]: CAL syncs with a CalDAV calendar
// from now on. URL is the calendar collection itself, or any address of the server (its
// root, the user's principal or calendar home, the well-known address) from which the
// user's calendars are found: the one --calendar names, else the only one, else the one
// titled as CAL. The collection's own URL is stored, so later syncs find nothing again;
// nothing is synced yet; the data folder is recorded for `sync --all`. unlink CAL ends the
// link, and the record of a folder that then holds no linked calendar.
#include <cctype>
#include <cstring>
#include <ostream>

#include "caldav/credentials.h"
#include "caldav/discovery.h"
#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/calendar_lock.h"
#include "cli/data_folder.h"
#include "cli/link_checks.h"
#include "cli/linked_folders.h"
#include "cli/server_login.h"
#include "exchange/visible_text.h"
#include "platform/own_file.h"
#include "sync/sync_module.h"
#include "sync/sync_state.h"
#include "sync/upload_journal.h"

namespace tembrola::cli {

namespace {
constexpr std::size_t kQuoted = 200;

struct LinkArguments {
  std::vector<std::string> positional;
  std::string user;
  std::string calendar;  // --calendar: display name or last path segment
};

std::optional<LinkArguments> parse(const Arguments& arguments, std::string& problem) {
  LinkArguments parsed;
  bool optionsEnd = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    bool missing = false;
    const auto user = optionsEnd ? std::nullopt : optionValue(arguments, i, "--user", missing);
    const auto calendar = optionsEnd || user ? std::nullopt : optionValue(arguments, i, "--calendar", missing);
    if (!optionsEnd && arguments[i] == "--") {
      optionsEnd = true;
    } else if (calendar) {
      if (missing || calendar->empty()) {
        problem = "--calendar takes a calendar's name";
        return std::nullopt;
      }
      parsed.calendar = *calendar;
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

// The found calendar to link: the one `named` names (display name or last path segment),
// else the only one, else the one whose name is CAL's title. Nothing when none is sure.
const caldav::FoundCalendar* choose(const std::vector<caldav::FoundCalendar>& found, const std::string& named,
                                    const std::string& title) {
  const auto byName = [&](const std::string& wanted) -> const caldav::FoundCalendar* {
    for (const caldav::FoundCalendar& calendar : found)
      if (folded(calendar.displayName) == folded(wanted)) return &calendar;
    for (const caldav::FoundCalendar& calendar : found)
      if (folded(lastPathSegment(calendar.url)) == folded(wanted)) return &calendar;
    return nullptr;
  };
  if (!named.empty()) return byName(named);
  if (found.size() == 1) return &found.front();
  return folded(title).empty() ? nullptr : byName(title);
}

// What to say when the server refused a sign-in: the login tried and where the password
// was looked for.
void sayRefusedLogin(CommandContext& context, const caldav::SessionSettings& settings, const std::string& host) {
  const caldav::Login login = caldav::findLogin(settings.url, settings.user);
  if (settings.password.empty()) {
    context.err << "tembrola: " << kNoPasswordHint << "\n";
    return;
  }
  context.err << "tembrola: the login tried was "
              << (settings.user.empty() ? std::string("none (give one with --user)")
                                        : "\"" + exchange::visibleText(settings.user, kQuoted) + "\"")
              << ", with the password from "
              << (login.source == caldav::kPasswordVariable ? login.source : login.source + " (machine " + host + ")")
              << "\n";
}

// Says why the server could not be asked, in the user's terms; the calendar and server named.
void sayFailure(CommandContext& context, const caldav::Failure& failure, const std::string& shown,
                const caldav::SessionSettings& settings, const std::string& host) {
  if (failure.kind == caldav::FailureKind::kNotFound)
    context.err << "tembrola: no calendar at " << shown << " (" << failure.httpStatus
                << "); give the calendar's address, or the server's; nothing linked\n";
  else
    context.err << "tembrola: " << host << ": " << exchange::visibleText(failure.message, kQuoted)
                << "; nothing linked\n";
  if (failure.kind == caldav::FailureKind::kUnauthorized) sayRefusedLogin(context, settings, host);
}

// Each calendar found, a line each on standard output: its name and URL.
void listCalendars(CommandContext& context, const std::vector<caldav::FoundCalendar>& calendars) {
  for (const caldav::FoundCalendar& calendar : calendars)
    context.out << exchange::visibleText(calendar.displayName.empty() ? lastPathSegment(calendar.url)
                                                                      : calendar.displayName,
                                         kQuoted)
                << "  " << exchange::visibleText(calendar.url, kQuoted) << "\n";
}

// An address that has no calendar (404) or none for this user (403): said, then the
// calendars the account has, found from the server, so the right address can be typed.
void sayNoCalendar(CommandContext& context, const sync::SyncModule& module, const caldav::Failure& failure,
                   const caldav::SessionSettings& settings, const std::string& shown) {
  context.err << "tembrola: no calendar at " << shown << " (" << failure.httpStatus << "); nothing linked\n";
  auto found = module.discoverCalendars(settings);
  const auto* calendars = std::get_if<std::vector<caldav::FoundCalendar>>(&found);
  if (calendars == nullptr || calendars->empty()) return;
  context.err << "tembrola: the calendars of this account:\n";
  listCalendars(context, *calendars);
}

// Finds the calendars from a server address and picks one; its URL, or nothing after
// saying why (several found and none chosen: each listed on standard output).
std::optional<std::string> discover(CommandContext& context, const sync::SyncModule& module,
                                    const caldav::SessionSettings& settings, const LinkArguments& parsed,
                                    const std::string& title, const std::string& shown, const std::string& host) {
  auto found = module.discoverCalendars(settings);
  if (const auto* failure = std::get_if<caldav::Failure>(&found)) {
    sayFailure(context, *failure, shown, settings, host);
    return std::nullopt;
  }
  const auto& calendars = std::get<std::vector<caldav::FoundCalendar>>(found);
  if (calendars.empty()) {
    context.err << "tembrola: " << host << " has no calendar with events for this user at " << shown
                << "; nothing linked\n";
    return std::nullopt;
  }
  if (const caldav::FoundCalendar* chosen = choose(calendars, parsed.calendar, title)) return chosen->url;
  listCalendars(context, calendars);
  if (parsed.calendar.empty())
    context.err << "tembrola: " << host << " has " << calendars.size() << " calendars and none is titled \"" << title
                << "\"; choose one with --calendar NAME; nothing linked\n";
  else
    context.err << "tembrola: " << host << " has no calendar named \""
                << exchange::visibleText(parsed.calendar, kQuoted) << "\"; nothing linked\n";
  return std::nullopt;
}
}  // namespace

int runLink(CommandContext& context, const Arguments& arguments) {
  std::string problem;
  const auto parsed = parse(arguments, problem);
  if (!parsed) return usageError(context, problem);
  caldav::UrlUser address = caldav::splitUserFromUrl(parsed->positional[1]);
  if (!isWebAddress(address.url) || caldav::urlHost(address.url).empty())
    return usageError(context, "the URL must be an http:// or https:// address of a calendar or of its server");
  sync::SyncLink link{address.url, parsed->user.empty() ? address.user : parsed->user};

  int status = kStatusFailed;
  auto opened = openOneCalendar(context, parsed->positional[0], status);
  if (!opened) return status;
  const std::string title = titleText(*opened->calendar);
  const std::string host = caldav::urlHost(link.url);
  // Finding the host sends nothing, so a typo in it is said before anything else.
  if (!hostResolves(host)) {
    context.err << "tembrola: cannot find the server " << exchange::visibleText(host, kQuoted)
                << " (is the name spelt right?); nothing linked\n";
    return kStatusFailed;
  }
  const sync::SyncModule* module = sync::syncModule(problem);
  if (module == nullptr) {
    context.err << "tembrola: " << problem << "\n";
    return kStatusFailed;
  }
  std::string shown = exchange::visibleText(link.url, kQuoted);
  caldav::SessionSettings settings = sessionSettingsFor(context, link);
  auto session = module->openDavSession(settings);
  if (const auto* failure = std::get_if<caldav::Failure>(&session)) {
    context.err << "tembrola: " << failure->message << "; nothing linked\n";
    return kStatusFailed;
  }
  auto described = std::get<std::unique_ptr<caldav::DavSession>>(session)->describe();
  const auto* failure = std::get_if<caldav::Failure>(&described);
  const caldav::CollectionInfo* info = failure == nullptr ? &std::get<caldav::CollectionInfo>(described) : nullptr;
  const bool stopHere = failure != nullptr && (failure->kind == caldav::FailureKind::kUnauthorized ||
                                               failure->kind == caldav::FailureKind::kUnreachable ||
                                               failure->kind == caldav::FailureKind::kTimeout ||
                                               failure->kind == caldav::FailureKind::kRefused);
  if (stopHere) {
    sayFailure(context, *failure, shown, settings, host);
    return kStatusFailed;
  }
  // The address typed is the calendar linked: one that has none links nothing, and no other
  // calendar is looked for in its place (the server's root and well-known address aside).
  if (failure != nullptr && !isServerEntry(link.url) &&
      (failure->kind == caldav::FailureKind::kNotFound || failure->kind == caldav::FailureKind::kForbidden)) {
    sayNoCalendar(context, *module, *failure, settings, shown);
    return kStatusFailed;
  }
  if (info != nullptr && info->isCalendar && !parsed->calendar.empty() &&
      !namesCollection(parsed->calendar, link.url, info->displayName)) {
    context.err << "tembrola: the calendar at " << shown << " is "
                << (info->displayName.empty() ? std::string("(no name)")
                                              : "\"" + exchange::visibleText(info->displayName, kQuoted) + "\"")
                << ", not \"" << exchange::visibleText(parsed->calendar, kQuoted) << "\"; nothing linked\n";
    return kStatusFailed;
  }
  if (info != nullptr && info->isCalendar && !info->holdsEvents) {
    context.err << "tembrola: " << shown << " is a calendar without events (tasks or journal only); nothing linked\n";
    return kStatusFailed;
  }
  std::string name;
  bool readOnly = false;
  if (info != nullptr && info->isCalendar) {
    name = info->displayName;
    readOnly = info->readOnly;
  } else {
    const auto found = discover(context, *module, settings, *parsed, title, shown, host);
    if (!found) return kStatusFailed;
    // The user of the address stays with the link; the URL is the collection's own.
    link.url = *found;
    shown = exchange::visibleText(link.url, kQuoted);
    settings.url = link.url;
    auto again = module->openDavSession(settings);
    if (auto* opened = std::get_if<std::unique_ptr<caldav::DavSession>>(&again)) {
      auto look = (*opened)->describe();
      if (const auto* seen = std::get_if<caldav::CollectionInfo>(&look)) {
        name = seen->displayName;
        readOnly = seen->readOnly;
      }
    }
  }

  // Two calendars here linked with one there would mix their entries at the next sync.
  if (const directory::CalendarListing* other = linkedElsewhere(*opened->folder, opened->calendar->digit, link.url)) {
    context.err << "tembrola: " << shown << " is linked with the calendar \"" << titleText(*other)
                << "\" here already; nothing linked\n";
    return kStatusFailed;
  }
  const auto lock = lockCalendarForCommand(context, *opened->calendar, "link");
  if (!lock) return kStatusFailed;
  const auto file = sync::syncStatePath(opened->folder->path(), opened->calendar->digit);
  const auto old = sync::loadSyncState(file, problem);
  // Linked again to the same calendar: what the last sync left still holds.
  sync::SyncState state = old && old->link.url == link.url ? *old : sync::SyncState{};
  state.link = link;
  // The rights as the server gives them now: entries it refused before are offered again.
  state.readOnly = readOnly;
  state.keptHere.clear();
  if (const int error = sync::saveSyncState(file, state); error != 0) {
    context.err << "tembrola: cannot write " << file.filename().string() << ": " << platform::ownFileErrorText(error)
                << "; nothing linked\n";
    return kStatusFailed;
  }
  const std::string quoted = name.empty() ? std::string("(no name)") : "\"" + exchange::visibleText(name, kQuoted) + "\"";
  context.out << title << " is linked with the calendar " << quoted << " at " << shown;
  if (!link.user.empty()) context.out << " as " << exchange::visibleText(link.user, kQuoted);
  context.out << "; sync brings the two together\n";
  if (readOnly)
    context.out << "The server lets " << (link.user.empty() ? std::string("this user") : exchange::visibleText(link.user, kQuoted))
                << " only read that calendar: sync brings its events here and sends nothing; changes here give way to the server's\n";
  if (old && old->link.url != link.url)
    context.err << "tembrola: the link to " << exchange::visibleText(old->link.url, kQuoted) << " is ended\n";
  // The timer syncs the folders recorded here, wherever the link was made from.
  if (!recordLinkedFolder(opened->folder->path(), problem)) {
    context.err << "tembrola: " << problem << "; tembrola sync --all (the timer) will not sync this folder\n";
    return kStatusFailed;
  }
  return kStatusDone;
}

int runUnlink(CommandContext& context, const Arguments& arguments) {
  if (arguments.size() != 1 || (arguments[0].size() > 1 && arguments[0][0] == '-'))
    return usageError(context, "unlink takes one calendar");
  int status = kStatusFailed;
  auto opened = openOneCalendar(context, arguments[0], status);
  if (!opened) return status;
  const auto lock = lockCalendarForCommand(context, *opened->calendar, "unlink");
  if (!lock) return kStatusFailed;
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
  std::string problem;
  if (!holdsLinkedCalendar(opened->folder->path()) && !forgetLinkedFolder(opened->folder->path(), problem))
    context.err << "tembrola: " << problem << "\n";
  context.out << titleText(*opened->calendar) << " is no longer linked; its entries and the server's events stay\n";
  return kStatusDone;
}

}  // namespace tembrola::cli
