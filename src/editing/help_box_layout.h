// Texts, places and colours of the help boxes, laid out as they appear on the screen.
// Every box is 40 columns wide: a top border carrying the title, text rows between
// double vertical lines, and a bottom border as its last row.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "platform/colour.h"

namespace tembrola::editing::help_layout {

inline constexpr int kWidth = 40;
inline constexpr int kInnerWidth = kWidth - 2;
inline constexpr int kTitleWidth = 22;

// Code page 437 border pieces.
inline constexpr std::string_view kTopLeft = "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD";   // ╔════════
inline constexpr std::string_view kTopRight = "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB";  // ════════╗
inline constexpr char kSide = '\xBA';                                                  // ║
inline constexpr char kBottomLeft = '\xC8';                                            // ╚
inline constexpr char kBottomRight = '\xBC';                                           // ╝
inline constexpr char kHorizontal = '\xCD';                                            // ═

inline constexpr int kBorderColour = platform::kBlack;  // borders and text rows
inline constexpr int kBorderBackground = platform::kCyan;
inline constexpr int kTitleColour = platform::kYellow;
inline constexpr int kTitleBackground = platform::kBlack;

// The colour a box leaves set when it closes.
struct Colour {
  int foreground;
  int background;
};

struct Box {
  std::string_view title;                // 22 characters
  int topRow;
  int leftColumn;
  std::span<const std::string_view> text;  // the 38 characters between the side lines
  std::optional<Colour> colourAfter;       // none: black on cyan stays set
  int rows() const { return static_cast<int>(text.size()) + 2; }  // with both borders
};

//                                                 3rd column     16th column
inline constexpr std::array<std::string_view, 12> kEditCommandsText{
    " <Arrows>     Move Cursor             ",
    " <Tab>        Tab to Next Field       ",
    " <Shift><Tab> Tab to Previous Field   ",
    " <Ins>        Insert One Character    ",
    " <Del>        Delete One Character    ",
    " <End>        Move To Last Character  ",
    " <Ctl><End>   Erase Cursor To Right   ",
    " <Home>       Start of Current Line   ",
    " <Ctl><Home>  Start of First Line     ",
    " <Alt>+C      Current Date            ",
    " <Enter>      Save Data               ",
    " <Esc>        EXIT Function           ",
};

inline constexpr std::array<std::string_view, 5> kStatusText{
    " T - Temporary, Deleted by Clean      ",
    " P - Permanent, Annual Wrap           ",
    " D - Daily Prop., Deleted by Clean    ",
    " W - 13 Week Prop., Deleted by Clean  ",
    " M - 12 Month Prop., Annual Wrap      ",
};

inline constexpr std::array<std::string_view, 1> kDateFormatText{
    " MM/DD  where MM=Month & DD=Day       ",
};

inline constexpr Colour kAfterStatusOrDate{platform::kBrightWhite, platform::kBlue};

//                                 title                      top  left  text
inline constexpr Box kEditCommands{" Screen Edit Commands ", 4, 5, kEditCommandsText, std::nullopt};
inline constexpr Box kStatus{"  Status Indicators   ", 7, 35, kStatusText, kAfterStatusOrDate};
inline constexpr Box kDateFormat{"  Date Format         ", 10, 25, kDateFormatText, kAfterStatusOrDate};

consteval bool fitsTheBox(const Box& box) {
  if (box.title.size() != kTitleWidth) return false;
  if (kTopLeft.size() + box.title.size() + kTopRight.size() != kWidth) return false;
  for (std::string_view line : box.text)
    if (line.size() != kInnerWidth) return false;
  return true;
}
static_assert(fitsTheBox(kEditCommands) && fitsTheBox(kStatus) && fitsTheBox(kDateFormat));

}  // namespace tembrola::editing::help_layout
