#include "platform/key.h"

namespace tembrola::platform {

ScanCode altLetterScanCode(char letter) {
  // Scan codes of the letter keys on a PC keyboard, in alphabetical order.
  static constexpr std::uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                   49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (letter >= 'a' && letter <= 'z') return static_cast<ScanCode>(kLetterScan[letter - 'a']);
  if (letter >= 'A' && letter <= 'Z') return static_cast<ScanCode>(kLetterScan[letter - 'A']);
  return ScanCode::kNone;
}

}  // namespace tembrola::platform
