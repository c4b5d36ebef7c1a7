// Colours of the text screen and the attribute byte that stores them in a cell.
//
// An attribute byte holds the foreground in bits 0-3, the background in bits 4-6 and
// blinking in bit 7, as on a PC colour text screen. Callers name colours as the screens do:
// a foreground 0..15 (16 added makes it blink) and a background 0..7.
#pragma once

#include <cstdint>

namespace tembrola::platform {

enum Colour : int {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kWhite = 7,
  kGrey = 8,
  kBrightBlue = 9,
  kBrightGreen = 10,
  kBrightCyan = 11,
  kBrightRed = 12,
  kBrightMagenta = 13,
  kYellow = 14,
  kBrightWhite = 15,
  kBlink = 16,  // added to a foreground
  kBlinkingWhite = kWhite + kBlink,     // 23
  kBlinkingYellow = kYellow + kBlink,   // 30
};

constexpr std::uint8_t kBlinkBit = 0x80;

// The attribute byte for a foreground (0..31, 16 and up blinking) on a background (0..7).
constexpr std::uint8_t makeAttribute(int foreground, int background) {
  std::uint8_t attr = static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4));
  if (foreground & kBlink) attr |= kBlinkBit;
  return attr;
}

constexpr int foregroundOf(std::uint8_t attr) { return attr & 0x0F; }
constexpr int backgroundOf(std::uint8_t attr) { return (attr >> 4) & 0x07; }
constexpr bool blinks(std::uint8_t attr) { return (attr & kBlinkBit) != 0; }

}  // namespace tembrola::platform
