// The bytes a terminal sends for the keyboard -> keys, fed in pieces of the sizes reads give
// and taken with and without the escape delay passed, as the terminal backend does.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tembrola;
  fuzz::InputCursor input(data, size);
  const std::uint8_t pieces = input.byte();  // low bits: piece length; high bits: when the delay passes
  const std::string_view bytes = input.rest();
  const std::size_t piece = 1 + (pieces & 0x0f);

  platform::KeyReader reader(platform::KeySequences{{"\x1b[99~", platform::Key{}}, {"\x1bOz", platform::Key{}}});
  std::size_t fed = 0, taken = 0;
  bool pasted = false;  // a paste's bytes are taken as they arrive, so its key counts none
  unsigned round = 0;
  while (fed < bytes.size() || reader.waiting()) {
    if (fed < bytes.size()) {
      const std::size_t length = std::min(piece, bytes.size() - fed);
      reader.add(bytes.substr(fed, length));
      fed += length;
    }
    // Fields and lists take turns, as a screen changes between keys.
    reader.setContext(((round + piece) & 1) != 0 ? platform::KeyContext::kTyping : platform::KeyContext::kCommands);
    const bool delayPassed = fed == bytes.size() || ((pieces >> 4) & (1u << (round++ % 4))) != 0;
    while (const auto key = reader.next(delayPassed)) {
      if (key->kind == platform::DecodedKey::Kind::kPaste) {
        pasted = true;
        continue;
      }
      if (key->length == 0) __builtin_trap();  // every other key takes bytes, or the reader spins
      taken += key->length;
    }
    if (fed == bytes.size() && reader.waiting()) __builtin_trap();  // bytes left undecided with nothing to come
  }
  if (!pasted && taken != bytes.size()) __builtin_trap();
  // The single-key form, as a whole sequence and cut short.
  if (!bytes.empty()) {
    for (const auto context : {platform::KeyContext::kCommands, platform::KeyContext::kTyping}) {
      (void)platform::decodeKey(bytes, true, {}, context);
      (void)platform::decodeKey(bytes, false, {}, context);
    }
  }
  return 0;
}
