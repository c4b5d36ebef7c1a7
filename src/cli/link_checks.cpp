/*
 * Puts calendar addresses and names into comparable forms for the link command's checks. pathOf
 * cuts a URL's path for the other helpers. linkedElsewhere reads the sync state of each other
 * calendar in the data folder and compares collection keys, so two spellings of one collection
 * match.
 */
#include "cli/link_checks.h"

#include <cctype>

#include "caldav/credentials.h"
#include "sync/sync_state.h"

namespace tembrola::cli {

namespace {
constexpr const char* kWellKnown = "/.well-known/caldav";

// The path of an http(s) URL, without query or fragment.
std::string pathOf(const std::string& url) {
  const std::size_t scheme = url.find("://");
  const std::size_t begin = scheme == std::string::npos ? std::string::npos : url.find('/', scheme + 3);
  if (begin == std::string::npos) return "/";
  return url.substr(begin, url.find_first_of("?#", begin) - begin);
}

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A collection's URL in one spelling for comparing: no user, scheme and host in lower case,
// no trailing '/'.
std::string collectionKey(const std::string& url) {
  const std::string plain = caldav::splitUserFromUrl(url).url;
  const std::size_t scheme = plain.find("://");
  const std::size_t pathAt = scheme == std::string::npos ? std::string::npos : plain.find('/', scheme + 3);
  std::string path = pathOf(plain);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // With no path, pathAt is npos and the whole URL is lowered. The path keeps its case, so /Cal
  // and /cal stay different keys.
  return lowered(plain.substr(0, pathAt)) + path;
}
}  // namespace

std::string folded(std::string text) {
  // All-blank text gives npos, and npos + 1 is 0, so everything is erased; leading blanks stay.
  text.erase(text.find_last_not_of(" \t") + 1);
  return lowered(std::move(text));
}

std::string lastPathSegment(const std::string& url) {
  std::string path = pathOf(url);
  while (!path.empty() && path.back() == '/') path.pop_back();
  const std::string segment = path.substr(path.rfind('/') + 1);
  std::string decoded;
  for (std::size_t i = 0; i < segment.size(); ++i) {
    // A '%' without two hex digits after it is kept as it stands: "My%20Cal" gives "My Cal", while
    // "50%" stays "50%".
    if (segment[i] == '%' && i + 2 < segment.size() && std::isxdigit(static_cast<unsigned char>(segment[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(segment[i + 2]))) {
      decoded += static_cast<char>(std::stoi(segment.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += segment[i];
    }
  }
  return decoded;
}

bool namesCollection(const std::string& named, const std::string& url, const std::string& displayName) {
  const std::string wanted = folded(named);
  // An empty display name never matches, so a nameless collection is named only by its path
  // segment.
  return (!displayName.empty() && folded(displayName) == wanted) || folded(lastPathSegment(url)) == wanted;
}

bool isServerEntry(const std::string& url) {
  std::string path = pathOf(url);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path == "/" || lowered(path) == kWellKnown;
}

const directory::CalendarListing* linkedElsewhere(const DataFolder& folder, char digit, const std::string& url) {
  const std::string key = collectionKey(url);
  for (const directory::CalendarListing& calendar : folder.calendars()) {
    // Skipping the calendar being linked lets it be linked again to its own collection.
    if (calendar.digit == digit) continue;
    std::string problem;
    const auto state = sync::loadSyncState(sync::syncStatePath(folder.path(), calendar.digit), problem);
    if (!state) continue;
    if (collectionKey(state->link.url) == key) return &calendar;
  }
  return nullptr;
}

}  // namespace tembrola::cli
