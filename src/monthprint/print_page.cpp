/*
 * Builds any of the 66 lines of a month's printed page on demand from the cell grid and the page
 * heading. pageLine picks the kind of line by its number. The heading, weekday and date lines are
 * composed by LineBuilder, which tracks the print position so text can be padded out to fixed
 * positions. Rules and grid lines are built directly, and each grid line joins one line from the
 * seven cells of a week row.
 */
#include "monthprint/print_page.h"

#include "monthprint/small_calendar.h"
#include "shell/frame.h"

namespace tembrola::monthprint {

namespace {
using namespace page_layout;

// Characters from this code up take a print position; of the lower codes only carriage return and
// backspace move it.
constexpr unsigned char kFirstPrintable = 32;
constexpr char kCarriageReturn = '\r';
constexpr char kBackspace = '\b';

// A line being composed, with the print position that the printer's output layer will
// reach at its end.
class LineBuilder {
 public:
  explicit LineBuilder(std::size_t capacity) { text_.reserve(capacity); }

  LineBuilder& add(std::string_view text) {
    for (char c : text) {
      text_.push_back(c);
      if (static_cast<unsigned char>(c) >= kFirstPrintable)
        ++position_;
      else if (c == kCarriageReturn)
        position_ = 0;
      else if (c == kBackspace && position_ > 0)
        --position_;
    }
    return *this;
  }
  // Blanks until the next character will stand at print position p.
  LineBuilder& blanksUpTo(int p) {
    // Positions count from 1 and position_ is how many are filled. With position_ at 10 and p at
    // 50, 39 blanks are added and position_ becomes 49. Text already at or past p gets no blanks
    // and is not cut, so the next field simply starts later.
    if (position_ < p - 1) {
      text_.append(static_cast<std::size_t>(p - 1 - position_), ' ');
      position_ = p - 1;
    }
    return *this;
  }
  // Moves the text out, so each builder yields one line.
  std::string take() { return std::move(text_); }

 private:
  std::string text_;
  int position_ = 0;  // print positions filled so far
};

std::string rule() {
  // Three blanks and 169 horizontals, 172 positions in all.
  return std::string(kMargin, ' ') + shell::repeated(shell::frame::kHorizontal, kLineWidth - kMargin);
}

std::string gridLine(const CellGrid& grid, int weekRow, int lineInCell) {
  std::string text(kMargin, ' ');
  text.reserve(kLineWidth);
  for (int weekday = 0; weekday < CellGrid::kWeekdays; ++weekday) {
    text += shell::frame::kVertical;
    // weekRow and weekday count from 0 and lineInCell from 1, hence the -1 after the cell's first
    // grid line.
    text += grid.line(CellGrid::firstLineOf(CellGrid::cellOf(weekRow, weekday)) + lineInCell - 1);
  }
  text += shell::frame::kVertical;
  return text;
}
}  // namespace

std::string pageTitleOf(int year, int month) { return "**** " + monthAndYear(year, month) + " ****"; }

std::string pageLine(const CellGrid& grid, const PageHeading& heading, int n) {
  if (n == kHeadingLine)
    return LineBuilder(kLineWidth)
        .add(heading.printerCodes)
        .blanksUpTo(kCalendarTitlePosition)
        .add(heading.calendarTitle)
        .blanksUpTo(kPageTitlePosition)
        .add(heading.pageTitle)
        .take();
  if (n == kWeekdayLine) {
    LineBuilder line(kLineWidth);
    for (const WeekdayHeading& day : kWeekdayHeadings) line.blanksUpTo(day.position).add(day.name);
    return line.take();
  }
  if (n == kDateLine) return LineBuilder(kLineWidth).blanksUpTo(kPrintDatePosition).add(heading.printDate).take();
  if (n == kFirstRuleLine) return rule();
  if (n >= kFirstGridLine && n < kFirstGridLine + CellGrid::kWeekRows * kLinesPerWeekRow) {
    const int within = n - kFirstGridLine;
    const int lineInCell = within % kLinesPerWeekRow + 1;
    if (lineInCell > CellGrid::kPrintedLinesPerCell) return rule();
    return gridLine(grid, within / kLinesPerWeekRow, lineInCell);
  }
  // Numbers outside 1 to 66 also come back empty.
  return {};  // lines 2 and 65
}

}  // namespace tembrola::monthprint
