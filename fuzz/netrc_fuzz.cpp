// ~/.netrc text -> the password of a server's user.
#include <cstddef>
#include <cstdint>
#include <string>

#include "caldav/credentials.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tembrola::caldav;
  // The same text is searched three ways: a named host with a user, that host with an empty user
  // (which fits any login), and a numeric host.
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)netrcPassword(text, "dav.example.org", "ana");
  (void)netrcPassword(text, "dav.example.org", "");
  (void)netrcPassword(text, "127.0.0.1", "bob");
  return 0;
}
