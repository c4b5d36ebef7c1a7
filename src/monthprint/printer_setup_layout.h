// Where the printer setup screen puts things. Rows 1 to 3 are the title bar; the rest is
// the text window of rows 4 to 24.
//
//    4  Printer Setup
//    5  Enter predefined printer or Option 0 to enter ASCII codes.
//   ... (the considerations, rows 6 to 10)
//   11  ───────────────────────────────────────────────────────────────────────────────
//   12     1 - Hewlett Packard LASERJET            (options 1 to 5, then 0, rows 12 to 17)
//   19  Enter Option:
//
// Code entry (option 0):
//    8  Last Printer Option Saved: 1
//   10  Enter ACSII codes:
//   12  Dec. │027│ 69│000│ ...                     (fields 1 to 12, columns 7, 11, ... 51)
//   13  Chr.   ←  E
//   15  Dec. │000│ ...                             (fields 13 to 24)
//   16  Chr.
#pragma once

#include <array>
#include <string_view>

namespace tembrola::monthprint::setup_layout {

inline constexpr int kWindowTop = 4;
inline constexpr int kWindowBottom = 24;
inline constexpr int kTitleBarRow = 2;  // the middle row of the title bar
inline constexpr int kExitHintColumn = 70;

// The menu.
inline constexpr int kHeadingRow = 4;
inline constexpr std::string_view kHeading = "Printer Setup";
inline constexpr int kAdviceFirstRow = 5;
inline constexpr std::array<std::string_view, 6> kAdvice{
    "Enter predefined printer or Option 0 to enter ASCII codes.",
    "Considerations for ASCII Codes:",
    "  - Calendar printed Landscape (11 x 8 1/2).",
    "  - Each line of print requires 172 characters.",
    "  - Set printer to CONDENSED Mode.",
    "  - Line spacing requires 8 Lines per Inch.",
};
inline constexpr int kRuleRow = 11;
inline constexpr int kRuleWidth = 79;
inline constexpr int kFirstOptionRow = 12;
inline constexpr std::string_view kOptionIndent = "   ";
inline constexpr std::string_view kOptionSeparator = " - ";
inline constexpr int kOptionPromptRow = 19;  // after an empty row 18
inline constexpr std::string_view kOptionPrompt = "Enter Option: ";

// Code entry.
inline constexpr int kLastOptionRow = 8;
inline constexpr std::string_view kLastOptionLabel = "Last Printer Option Saved: ";
inline constexpr int kCodesHeadingRow = 10;
inline constexpr std::string_view kCodesHeading = "Enter ACSII codes:";
inline constexpr int kCodeFields = 24;
inline constexpr int kFieldsPerRow = 12;
inline constexpr int kFieldWidth = 3;
inline constexpr std::array<int, 2> kDecimalRows{12, 15};  // the character row lies below each
inline constexpr std::string_view kDecimalLabel = "Dec. ";
inline constexpr std::string_view kCharacterLabel = "Chr.";
inline constexpr std::string_view kEmptyField = "000";

// Field k (1 to 24): row 12 or 15, from column 4i + 3 for i = 1 to 12 within the row.
constexpr int fieldRow(int k) { return kDecimalRows[static_cast<std::size_t>((k - 1) / kFieldsPerRow)]; }
constexpr int fieldFirstColumn(int k) { return 4 * ((k - 1) % kFieldsPerRow + 1) + 3; }
constexpr int fieldLastColumn(int k) { return fieldFirstColumn(k) + kFieldWidth - 1; }

}  // namespace tembrola::monthprint::setup_layout
