// The header lines of a server's HTTP answers, one line at a time as libcurl hands them to
// the client's header callback.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "caldav/response_headers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tembrola::caldav;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  ResponseHeaders headers;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::size_t length = end == std::string_view::npos ? rest.size() : end + 1;
    readHeaderLine(rest.substr(0, length), headers);
    rest.remove_prefix(length);
  }
  if (headers.status < 0 || headers.status > 999) __builtin_trap();
  return 0;
}
