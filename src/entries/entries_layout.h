// Where things stand on the entries screen and in which colours, laid out as the screen
// reads from top to bottom:
//
//   row 1-3   title bar (calendar title at row 2, column 4), key hints at row 2
//   row 4     "Entries:" and the count from column 9          "COMMANDS" at column 71
//   row 5     "Maximum: 500"   ┌───────────┬─┬──────...──┐   rule at columns 70-80
//   row 6                      │   Date    │S│     Event │   command names at column 70,
//   row 7                      ├───────────┼─┼──────...──┤   rows 6 to 10
//   row 8-22  message area     │ MM/DD Www │s│ text...   │
//             (columns 1-12),  the arrow ══► at columns 13-15 of the bar row
//   row 23                     └───────────┴─┴──────...──┘
//   row 24    clock at column 2, today's long date at column 10
#pragma once

#include <array>
#include <string_view>

#include "platform/colour.h"
#include "platform/screen.h"

namespace tembrola::entries {

// A foreground (16 added blinks) on a background.
struct Colours {
  int foreground;
  int background;
};

inline void useColours(platform::Screen& screen, Colours colours) {
  screen.setColour(colours.foreground, colours.background);
}

namespace layout {

// Pages: the template is kept on page 0 and copied onto the work page to clear the screen.
constexpr int kTemplatePage = 0;
constexpr int kWorkPage = 2;

// Title bar.
constexpr int kTitleRow = 2;
constexpr int kTitleColumn = 4;
constexpr int kHintRow = 2;
struct Hint {
  int column;
  std::string_view text;
};
constexpr std::array<Hint, 4> kKeyHints{{
    {38, "f1-Help"}, {47, "f2-Calendar"}, {60, "f3-Print"}, {70, "<Esc>-Exit"}}};

// Count lines left of the list box.
constexpr int kCountRow = 4;
constexpr int kCountLabelColumn = 1;
constexpr int kCountColumn = 9;
constexpr std::string_view kCountLabel = "Entries:";
constexpr int kMaximumRow = 5;
constexpr std::string_view kMaximumLabel = "Maximum: 500";

// The list box: three cells (date, status, event) between four vertical lines.
constexpr int kBoxLeft = 16;
constexpr int kBoxTopRow = 5;
constexpr int kHeadingRow = 6;
constexpr int kHeadingRuleRow = 7;
constexpr int kBoxBottomRow = 23;
constexpr int kDateCellWidth = 11;    // columns 17-27
constexpr int kStatusCellWidth = 1;   // column 29
constexpr int kEventCellWidth = 34;   // columns 31-64
constexpr std::string_view kDateHeading = "   Date    ";
constexpr std::string_view kStatusHeading = "S";
constexpr std::string_view kEventHeading = "     Event";

// The fifteen list rows and the places of an entry's fields on them.
constexpr int kFirstListRow = 8;
constexpr int kLastListRow = 22;
constexpr int kMonthDayColumn = 18;  // "MM/DD", a blank, the weekday name: columns 18-26
constexpr int kStatusColumn = 29;
constexpr int kEventColumn = 32;     // 32 characters: columns 32-63

// Left of the list: the message area on the bar row and row 8, then the arrow.
constexpr int kMessageColumn = 1;
constexpr int kMessageWidth = 12;
constexpr int kArrowColumn = 13;
constexpr std::string_view kTopIndicator = "Top";
constexpr std::string_view kEndIndicator = "End";
constexpr int kWorkingRow = 8;
constexpr std::string_view kWorkingText = "  Working   ";

// Command panel on the right.
constexpr int kCommandsRow = 4;
constexpr int kCommandsColumn = 71;
constexpr std::string_view kCommandsHeading = "COMMANDS";
constexpr int kCommandsRuleRow = 5;
constexpr int kCommandsRuleColumn = 70;
constexpr int kCommandsRuleWidth = 11;
constexpr int kFirstCommandRow = 6;
constexpr int kCommandColumn = 70;
constexpr std::array<std::string_view, 5> kCommandNames{
    "A-Add  ", "D-Delete", "U-Update", "P-Post Add", "C-Clean"};

// Bottom line.
constexpr int kClockRow = 24;
constexpr int kClockColumn = 2;
constexpr int kLongDateColumn = 10;

}  // namespace layout

// Colour roles of the entries screen.
namespace colours {
constexpr Colours kFrameEdge{platform::kBrightWhite, platform::kBlack};   // title bar edges
constexpr Colours kTitle{platform::kBrightWhite, platform::kRed};         // title bar middle row
constexpr Colours kLabel{platform::kCyan, platform::kBlack};              // hints, counts, command panel
constexpr Colours kListBox{platform::kBrightCyan, platform::kBlue};       // box lines and heading
constexpr Colours kIndicator{platform::kYellow, platform::kBlack};        // arrow, "Top", "End"
constexpr Colours kMessage{platform::kBlinkingYellow, platform::kBlack};  // message prompt
constexpr Colours kMessageCleared{platform::kBrightWhite, platform::kBlack};
constexpr Colours kWorking{platform::kBlinkingWhite, platform::kBlack};
constexpr Colours kBottomLine{platform::kBrightWhite, platform::kBlack};  // clock and today's date
constexpr Colours kPlain{platform::kWhite, platform::kBlack};             // a cleared page

// Foregrounds of list rows, on the list's blue.
constexpr int kListBackground = platform::kBlue;
constexpr int kEntryPast = platform::kBrightRed;
constexpr int kEntryToday = platform::kBlinkingYellow;
constexpr int kEntryComingUp = platform::kYellow;  // inside the highlight window
constexpr int kEntryLater = platform::kWhite;
constexpr int kEmptyRow = platform::kWhite;
}  // namespace colours

}  // namespace tembrola::entries
