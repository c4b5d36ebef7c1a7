/*
 * Finds the local time zone's database name by trying TZ, then the target of the /etc/localtime
 * link, then the first line of /etc/timezone. A candidate is accepted only if it passes
 * isZoneName, which also demands a regular file of that name under /usr/share/zoneinfo. A TZ that
 * is set but fails gives nothing, without falling back to the system files.
 */
#include "exchange/local_zone.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tembrola::exchange {

namespace {
constexpr std::string_view kZoneFolder = "zoneinfo/";
constexpr const char* kZoneSetting = "/etc/timezone";
constexpr const char* kZoneLink = "/etc/localtime";
constexpr const char* kZoneDatabase = "/usr/share/zoneinfo";

// The zone name in a path into the zone database, or nothing.
std::optional<std::string> nameInPath(const std::string& path) {
  // rfind takes the last "zoneinfo/", so the name is whatever follows it:
  // "/usr/share/zoneinfo/Europe/Berlin" gives "Europe/Berlin".
  const std::size_t at = path.rfind(kZoneFolder);
  if (at == std::string::npos) return std::nullopt;
  std::string name = path.substr(at + kZoneFolder.size());
  if (name.empty()) return std::nullopt;
  return name;
}

// A name the zone database holds: letters, digits and "/_-+" only, no "..".
bool isZoneName(const std::string& name) {
  // A leading "/" is refused because std::filesystem's operator/ with an absolute right side
  // replaces the database folder instead of joining onto it.
  if (name.empty() || name.find("..") != std::string::npos || name.front() == '/') return false;
  for (char c : name) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '_' || c == '-' || c == '+';
    if (!plain) return false;
  }
  std::error_code error;
  // The error_code overload turns a missing file or an unreadable folder into false rather than an
  // exception.
  return std::filesystem::is_regular_file(std::filesystem::path(kZoneDatabase) / name, error);
}
}  // namespace

std::optional<std::string> localZoneName() {
  if (const char* tz = std::getenv("TZ"); tz != nullptr && *tz != '\0') {
    // A leading ':' in TZ is dropped, so ":Europe/Berlin" is read as "Europe/Berlin"; an absolute
    // path is then cut down to its name.
    std::string name = tz[0] == ':' ? tz + 1 : tz;
    if (!name.empty() && name.front() == '/') {
      const auto inPath = nameInPath(name);
      if (!inPath) return std::nullopt;
      name = *inPath;
    }
    return isZoneName(name) ? std::optional<std::string>(name) : std::nullopt;
  }
  std::error_code error;
  // When /etc/localtime is a plain file, read_symlink sets error and the setting file is tried
  // next.
  const std::filesystem::path target = std::filesystem::read_symlink(kZoneLink, error);
  if (!error) {
    if (const auto name = nameInPath(target.string()); name && isZoneName(*name)) return name;
  }
  if (std::ifstream setting(kZoneSetting); setting) {
    std::string name;
    // Only the first line is read; any stray character left on it fails isZoneName.
    std::getline(setting, name);
    if (isZoneName(name)) return name;
  }
  return std::nullopt;
}

}  // namespace tembrola::exchange
