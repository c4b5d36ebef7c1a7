// Where the month view stands and how its box looks. Rows are counted from the box row r,
// the row just above the box; columns from the box column k, the box's left edge.
//
//   r + 1   ╒═══════════════════════════════════╕
//   r + 2   │ ←→Mo       March, 1980        ↕Yr │   the title centred over the blanks
//   r + 3   ╞═══════════════════════════════════╡
//   r + 4   │ Sun  Mon  Tue  Wed  Thr  Fri  Sat │
//   r + 5   ├───────────────────────────────────┤
//   r + 6   │                                   │   six week rows, five columns a day
//   ...
//   r + 11  │                                   │
//   r + 12  └───────────────────────────────────┘
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/colour.h"

namespace tembrola::monthprint::month_layout {

// Where the system opens the view: rows 11 to 22, columns 40 to 76.
inline constexpr int kBoxRow = 10;
inline constexpr int kBoxColumn = 40;
inline constexpr int kTodayColour = platform::kBlinkingYellow;

inline constexpr int kBoxRows = 12;
inline constexpr int kBoxWidth = 37;
inline constexpr int kInnerWidth = kBoxWidth - 2;

// Row offsets from the box row.
inline constexpr int kTitleRow = 2;
inline constexpr int kFirstWeekRow = 6;

// A day takes five columns: a blank, then " ## " in the day's colours. The first day of the
// week starts one column right of the box edge.
inline constexpr int kDayWidth = 5;
inline constexpr int kFirstDayOffset = 1;
inline constexpr int kLastDayStartOffset = 32;  // the cursor beyond this: the week is full

// Colours.
inline constexpr int kBoxForeground = platform::kBlack;
inline constexpr int kBoxBackground = platform::kWhite;
inline constexpr int kDayForeground = platform::kBlack;
inline constexpr int kNoEntriesBackground = platform::kWhite;
inline constexpr int kEntriesBackground = platform::kRed;
inline constexpr int kNoBlink = 0;  // today's colour outside the current month

// The first year the view shows; earlier ones are refused with the bell.
inline constexpr int kFirstYear = 1980;

// Code page 437 characters of the box.
namespace glyph {
inline constexpr char kDoubleTopLeft = '\xD5';     // ╒
inline constexpr char kDoubleTopRight = '\xB8';    // ╕
inline constexpr char kDoubleTeeRight = '\xC6';    // ╞
inline constexpr char kDoubleTeeLeft = '\xB5';     // ╡
inline constexpr char kDoubleHorizontal = '\xCD';  // ═
inline constexpr char kVertical = '\xB3';          // │
inline constexpr char kTeeRight = '\xC3';          // ├
inline constexpr char kTeeLeft = '\xB4';           // ┤
inline constexpr char kHorizontal = '\xC4';        // ─
inline constexpr char kBottomLeft = '\xC0';        // └
inline constexpr char kBottomRight = '\xD9';       // ┘
}  // namespace glyph

// The inner 35 characters of the title row: left and right arrows, "Mo", blanks for the
// title, the up-down arrow and "Yr".
inline constexpr std::string_view kTitleRowInner = " \x1B\x1AMo                          \x12Yr ";
inline constexpr std::string_view kWeekdayRowInner = " Sun  Mon  Tue  Wed  Thr  Fri  Sat ";
static_assert(kTitleRowInner.size() == kInnerWidth && kWeekdayRowInner.size() == kInnerWidth);

// The twelve lines of the box, top to bottom.
inline std::array<std::string, kBoxRows> boxLines() {
  using namespace glyph;
  const auto edge = [](char left, char fill, char right) {
    return left + std::string(kInnerWidth, fill) + right;
  };
  const auto framed = [](std::string_view inner) { return kVertical + std::string(inner) + kVertical; };
  const std::string weekRow = framed(std::string(kInnerWidth, ' '));
  return {
      edge(kDoubleTopLeft, kDoubleHorizontal, kDoubleTopRight),
      framed(kTitleRowInner),
      edge(kDoubleTeeRight, kDoubleHorizontal, kDoubleTeeLeft),
      framed(kWeekdayRowInner),
      edge(kTeeRight, kHorizontal, kTeeLeft),
      weekRow, weekRow, weekRow, weekRow, weekRow, weekRow,
      edge(kBottomLeft, kHorizontal, kBottomRight),
  };
}

}  // namespace tembrola::monthprint::month_layout
