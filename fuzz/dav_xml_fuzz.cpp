// A WebDAV answer body -> the multistatus a sync acts on, and the other readers of a
// server's XML and hrefs.
#include <cstddef>
#include <cstdint>
#include <string>

#include "caldav/dav_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tembrola::caldav;
  const std::string body(reinterpret_cast<const char*>(data), size);
  const auto answer = parseMultistatus(body);
  if (const auto* multistatus = std::get_if<Multistatus>(&answer)) {
    for (const DavResponse& response : multistatus->responses) {
      const std::string path = hrefPath(response.href, "/cal/home/");
      (void)samePath(path, response.href);
    }
  }
  (void)namesPrecondition(body, "valid-sync-token");
  (void)statusCode(body);
  (void)hrefPath(body, "/dav/calendars/ana/");
  return 0;
}
