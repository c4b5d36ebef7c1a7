// The key routines shared by several screens: wait for a key, and fold it so that
// lower-case letters compare as capitals.
#pragma once

#include <cstdint>

#include "platform/devices.h"
#include "platform/key.h"

namespace tembrola::shell {

// The character code of a key AND 95: lower case becomes upper case; an extended key
// folds to 0.
constexpr std::uint8_t foldKey(const platform::Key& key) { return key.isExtended() ? 0 : key.code & 0x5F; }

// The entries screen's fold: bits 5 and 7 cleared for a character; an extended key is
// taken as the character of its scan code, unfolded.
constexpr std::uint8_t foldMessageKey(const platform::Key& key) {
  return key.isExtended() ? static_cast<std::uint8_t>(key.scan) : key.code & 0x5F;
}

// True when a key answers a "(y/N)" question with yes.
constexpr bool isYes(const platform::Key& key) { return foldKey(key) == 'Y'; }

}  // namespace tembrola::shell
