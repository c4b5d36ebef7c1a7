/*
 * Turns an entry's event text into the one or two lines it takes in a day cell, or in the overflow
 * dialog's list, and writes cell lines into a CellGrid. The text is first padded or cut to the
 * event text width, so every character range taken below lies inside it. DayCell then stacks
 * entries below the day line and counts the lines used, so a refused entry leaves the cell as it
 * was.
 */
#include "monthprint/day_cell.h"

#include "shell/dates.h"
#include "shell/entry_record.h"

namespace tembrola::monthprint {

namespace {
using namespace day_cell;
constexpr std::size_t kTextWidth = shell::entry_layout::kEventTextWidth;

// Characters first..last (1-based, both included) of the event text.
std::string_view part(std::string_view text, int first, int last) {
  return text.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
}

bool fitsOneLine(std::string_view text) {
  // Blanks from character 22 to the end mean one line; trailing blanks added by padding count as
  // blank.
  return part(text, kOneLineWidth + 1, static_cast<int>(kTextWidth)).find_first_not_of(' ') == std::string_view::npos;
}

std::string padded(std::string_view eventText) {
  std::string text(eventText.substr(0, kTextWidth));
  text.resize(kTextWidth, ' ');
  return text;
}

EntryLines twoLinesOf(std::string_view text) {
  const int last = static_cast<int>(kTextWidth);
  // The blank nearest character 21 wins, and neither half keeps it. A blank at character 15 puts
  // characters 1 to 14 on the first line and 16 to 32 on the second.
  for (int s = kLastSplitPlace; s >= kFirstSplitPlace; --s) {
    if (text[static_cast<std::size_t>(s - 1)] == ' ')
      return {std::string(kBulletLead).append(part(text, 1, s - 1)),
              std::string(kContinuationLead).append(part(text, s + 1, last))};
  }
  // Lead, 20 characters and "-" fill all 23 places; characters 21 to 32 go below.
  return {std::string(kBulletLead).append(part(text, 1, kCutWidth)).append("-"),
          std::string(kContinuationLead).append(part(text, kCutWidth + 1, last))};
}
}  // namespace

EntryLines cellLinesOf(std::string_view eventText) {
  const std::string text = padded(eventText);
  // Only the first 21 characters are kept, which fills the line after the 2-character lead.
  if (fitsOneLine(text)) return {std::string(kBulletLead).append(part(text, 1, kOneLineWidth)), {}};
  return twoLinesOf(text);
}

std::vector<std::string> overflowLinesOf(std::string_view eventText) {
  const std::string text = padded(eventText);
  // In the list the whole padded text follows the bullet lead.
  if (fitsOneLine(text)) return {std::string(kBulletLead).append(text)};
  EntryLines lines = twoLinesOf(text);
  return {std::move(lines.first), std::move(lines.second)};
}

DayCell::DayCell(CellGrid& grid, int cell, int day) : grid_(grid), firstLine_(CellGrid::firstLineOf(cell)) {
  grid_.put(firstLine_, 1, " " + shell::twoDigits(day) + " ");
}

bool DayCell::place(const EntryLines& lines) {
  // Seven lines used and a two-line entry make 9, so the entry is refused even though one line is
  // still free.
  if (linesUsed_ + lines.count() > kEntryLines) return false;
  // The +1 skips the day line.
  grid_.put(firstLine_ + linesUsed_ + 1, 1, lines.first);
  if (lines.twoLines()) grid_.put(firstLine_ + linesUsed_ + 2, 1, lines.second);
  linesUsed_ += lines.count();
  return true;
}

void DayCell::markOverflow() { grid_.put(firstLine_, kOverflowMarkCharacter, kOverflowMark); }

}  // namespace tembrola::monthprint
