// The dialog shown while a month is composed when a day's entries do not fit its cell:
//
//    5                               DATE OVERFLOW
//    6                          ┌───────────────────────┐
//    7                          │ 14                    │   the day line (yellow)
//    8 to 15                    │■ entries placed so far│   (grey)
//   16                          └───────────────────────┘
//   17 on                        ■ the entries that did not fit, one screen row per line
//   (one empty row)
//   then                        H-Halt Processing  C-Continue
//
// The list starts at row 17 and, with the prompt after one empty row, has room for seven
// lines (the prompt then stands on row 25). A longer list is shown in pages of at most
// seven lines, the two lines of an entry always on the same page: PgDn and PgUp turn the
// pages, and a hint right of the prompt says which page is shown.
#pragma once

#include <string>
#include <vector>

#include "monthprint/cell_grid.h"
#include "shell/app.h"

namespace tembrola::monthprint {

namespace overflow_layout {
inline constexpr int kTitleRow = 5;
inline constexpr int kTitleColumn = 30;
inline constexpr std::string_view kTitle = "DATE OVERFLOW";
inline constexpr int kBoxTop = 6;
inline constexpr int kBoxBottom = 16;
inline constexpr int kBoxColumn = 25;
inline constexpr int kCellColumn = 26;
inline constexpr int kDayLineRow = 7;
inline constexpr int kListTop = 17;
inline constexpr int kListColumn = 26;
inline constexpr int kListRowsPerPage = 7;
inline constexpr int kPromptColumn = 25;
inline constexpr std::string_view kPrompt = "H-Halt Processing  C-Continue";
inline constexpr int kPageHintColumn = 57;
inline constexpr int kLastRow = 25;  // the prompt's row when a page holds seven lines
}  // namespace overflow_layout

enum class OverflowChoice { kHalt, kContinue };

// The listed lines of one entry that did not fit (one or two).
using ListedEntry = std::vector<std::string>;

// Shows the cell whose day line is grid line `firstLine` as filled so far and the entries
// that did not fit, beeps and waits for "H" or "C" (either case); other keys are ignored,
// PgDn and PgUp turn the pages of a long list.
// REQUIRES: the text window of rows 4 to 24 on the work page; at least one entry listed,
// none of more than seven lines.
OverflowChoice runOverflowDialog(shell::App& app, const CellGrid& grid, int firstLine,
                                 const std::vector<ListedEntry>& listed);

}  // namespace tembrola::monthprint
