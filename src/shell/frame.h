// Frame characters of code page 437 that the screens draw boxes with, and the title bar
// that every full screen shares on rows 1 to 3.
#pragma once

#include <string>
#include <string_view>

#include "platform/screen.h"

namespace tembrola::shell {

namespace frame {
constexpr char kTopLeft = '\xDA';      // ┌
constexpr char kTopRight = '\xBF';     // ┐
constexpr char kBottomLeft = '\xC0';   // └
constexpr char kBottomRight = '\xD9';  // ┘
constexpr char kHorizontal = '\xC4';   // ─
constexpr char kVertical = '\xB3';     // │
constexpr char kCross = '\xC5';        // ┼
constexpr char kTeeRight = '\xC3';     // ├
constexpr char kTeeLeft = '\xB4';      // ┤
constexpr char kTeeDown = '\xC2';      // ┬
constexpr char kTeeUp = '\xC1';        // ┴
// Double lines.
constexpr char kDoubleTopLeft = '\xC9';      // ╔
constexpr char kDoubleTopRight = '\xBB';     // ╗
constexpr char kDoubleBottomLeft = '\xC8';   // ╚
constexpr char kDoubleBottomRight = '\xBC';  // ╝
constexpr char kDoubleHorizontal = '\xCD';   // ═
constexpr char kDoubleVertical = '\xBA';     // ║
constexpr char kDoubleTeeRight = '\xCC';     // ╠
constexpr char kDoubleTeeLeft = '\xB9';      // ╣
constexpr char kShade = '\xB0';              // ░
constexpr char kBullet = '\xFE';             // ■
}  // namespace frame

// The entries screen's selection arrow ══►.
inline constexpr std::string_view kSelectionArrow = "\xCD\xCD\x10";
inline constexpr std::string_view kThreeBlanks = "   ";
inline constexpr std::string_view kExitHint = "<Esc>-Exit";

inline std::string repeated(char c, int count) { return std::string(static_cast<std::size_t>(count), c); }

// Title bar columns.
namespace title_bar {
constexpr int kLastColumn = 35;     // the red part ends with a vertical line here
constexpr int kVersionColumn = 7;   // "Tembrola Ver: 3.3"
constexpr int kTitleColumn = 4;     // a calendar title
}  // namespace title_bar

// Draws rows 1 to 3: the white top edge, the bright white on red middle row (blank between
// its vertical lines) and the bottom edge with a tee-up at column 35 running to column 80.
// The caller writes the version or title and the key hints afterwards.
void drawTitleBarFrame(platform::Screen& screen);
// The frame with "Tembrola Ver: 3.3" from column 7.
void drawVersionTitleBar(platform::Screen& screen);

}  // namespace tembrola::shell
