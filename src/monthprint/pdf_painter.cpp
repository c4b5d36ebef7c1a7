/*
 * Lays out and draws one month page with cairo text and path calls. The constructor measures the
 * regular face once and works out every position in PdfLayout from the paper size and the fixed
 * margins and bands. paint() then draws the headings, the rules and the cell text from that layout
 * without measuring cells again. Cell text is placed by the columns of the monospaced face, so the
 * text size alone decides whether a cell's lines fit.
 */
#include "monthprint/pdf_painter.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace tembrola::monthprint {

namespace {

// The monospaced face's measures at a size of one point.
struct FaceMeasures {
  double advance;
  double ascent;
};

FaceMeasures measuresOf(cairo_font_face_t* face) {
  // Measured large and without hinted metrics, which would round the advances to whole
  // units, then brought back to one point.
  constexpr double kMeasuringSize = 1000;
  cairo_matrix_t size;
  cairo_matrix_init_scale(&size, kMeasuringSize, kMeasuringSize);
  cairo_matrix_t device;
  cairo_matrix_init_identity(&device);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_scaled_font_t* font = cairo_scaled_font_create(face, &size, &device, options);
  cairo_font_extents_t extents{};
  cairo_scaled_font_extents(font, &extents);
  // Every character of the face has this advance (the maximum that the font reports
  // counts a few wide glyphs that code page 437 does not use).
  cairo_text_extents_t character{};
  cairo_scaled_font_text_extents(font, "0", &character);
  cairo_scaled_font_destroy(font);
  cairo_font_options_destroy(options);
  // Dividing by the measuring size gives values per point of text size: at size s, each character
  // advances s times advance.
  return {character.x_advance / kMeasuringSize, extents.ascent / kMeasuringSize};
}

std::string_view withoutTrailingBlanks(std::string_view text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view{} : text.substr(0, end + 1);
}

void setFont(cairo_t* cr, cairo_font_face_t* face, double size) {
  cairo_set_font_face(cr, face);
  cairo_set_font_size(cr, size);
}

double widthOf(cairo_t* cr, const std::string& utf8) {
  cairo_text_extents_t extents{};
  cairo_text_extents(cr, utf8.c_str(), &extents);
  return extents.x_advance;
}

void showAt(cairo_t* cr, double x, double baseline, const std::string& utf8) {
  cairo_move_to(cr, x, baseline);
  cairo_show_text(cr, utf8.c_str());
}

}  // namespace

PdfPainter::PdfPainter(const PdfFont& font, const Paper& paper) : font_(font) {
  const FaceMeasures face = measuresOf(font.regular());
  PdfLayout& l = layout_;
  l.pageWidth = paper.width;
  l.pageHeight = paper.height;
  // The title's baseline sits one ascent of the title size below the top margin, so its tallest
  // letters meet the margin.
  l.titleBaseline = kMargin + kTitleSize * face.ascent;
  l.gridLeft = kMargin;
  // On A4 (841.89 by 595.28 points) the grid starts 28 + 26 + 16 = 70 points down and ends at
  // 595.28 − 28 − 16 = 551.28. The usable width is 841.89 − 56 = 785.89 points.
  l.gridTop = kMargin + kTitleBand + kWeekdayBand;
  // The weekday baseline sits a third of the band above the grid: 70 − 16/3 ≈ 64.67 on any paper.
  l.weekdayBaseline = l.gridTop - kWeekdayBand / 3;
  const double gridBottom = paper.height - kMargin - kFooterBand;
  l.columnWidth = (paper.width - 2 * kMargin) / CellGrid::kWeekdays;
  l.rowHeight = (gridBottom - l.gridTop) / CellGrid::kWeekRows;
  const double widthFit = (l.columnWidth - 2 * kCellPadding) / (CellGrid::kCellWidth * face.advance);
  const double heightFit = (l.rowHeight - 2 * kCellPadding) / (CellGrid::kPrintedLinesPerCell * kLineSpacing);
  // Each fit is the text size at which the cell's characters just fill the padded width, or its
  // lines just fill the padded height; the smaller one wins. For example, a width fit of 9.0 and a
  // height fit of 7.5 give 7.5-point text on 8.4-point lines.
  l.cellTextSize = std::min(widthFit, heightFit);
  l.cellLineHeight = l.cellTextSize * kLineSpacing;
  // Measured from the cell's top, one ascent below the padding, so the first line's tall letters
  // touch the padding.
  l.firstCellBaseline = kCellPadding + l.cellTextSize * face.ascent;
  // The print date's baseline sits on the bottom margin, inside the footer band.
  l.dateBaseline = paper.height - kMargin;
}

void PdfPainter::paint(cairo_t* cr, const CellGrid& grid, const PageHeading& heading) const {
  // Saving and restoring keeps the colour, font and line width set here from leaking into the
  // caller's context.
  cairo_save(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  paintHeadings(cr, heading);
  paintGridLines(cr);
  paintCells(cr, grid);
  cairo_restore(cr);
}

void PdfPainter::paintHeadings(cairo_t* cr, const PageHeading& heading) const {
  const PdfLayout& l = layout_;
  const double right = l.pageWidth - kMargin;
  setFont(cr, font_.bold(), kTitleSize);
  showAt(cr, kMargin, l.titleBaseline, platform::cp437ToUtf8(withoutTrailingBlanks(heading.calendarTitle)));
  const std::string pageTitle = platform::cp437ToUtf8(heading.pageTitle);
  // To right-align the page title, it starts its own measured width to the left of the right
  // margin.
  showAt(cr, right - widthOf(cr, pageTitle), l.titleBaseline, pageTitle);

  setFont(cr, font_.bold(), kWeekdaySize);
  for (int x = 0; x < CellGrid::kWeekdays; ++x) {
    const std::string name(page_layout::kWeekdayHeadings[x].name);
    const double centre = l.gridLeft + (x + 0.5) * l.columnWidth;
    // Each weekday name is centred on its column by starting half its measured width left of the
    // column's centre.
    showAt(cr, centre - widthOf(cr, name) / 2, l.weekdayBaseline, name);
  }

  setFont(cr, font_.regular(), kDateSize);
  const std::string date = platform::cp437ToUtf8(heading.printDate);
  showAt(cr, right - widthOf(cr, date), l.dateBaseline, date);
}

void PdfPainter::paintGridLines(cairo_t* cr) const {
  const PdfLayout& l = layout_;
  const double width = l.columnWidth * CellGrid::kWeekdays;
  const double height = l.rowHeight * CellGrid::kWeekRows;
  cairo_set_line_width(cr, kRuleWidth);
  // Only inner rules are drawn here, from 1 to one less than the count; the heavier frame stroked
  // afterwards covers the outer edges.
  for (int x = 1; x < CellGrid::kWeekdays; ++x) {
    cairo_move_to(cr, l.gridLeft + x * l.columnWidth, l.gridTop);
    cairo_rel_line_to(cr, 0, height);
  }
  for (int w = 1; w < CellGrid::kWeekRows; ++w) {
    cairo_move_to(cr, l.gridLeft, l.gridTop + w * l.rowHeight);
    cairo_rel_line_to(cr, width, 0);
  }
  // All inner rules share one path and are stroked once at the thin width.
  cairo_stroke(cr);
  cairo_set_line_width(cr, kFrameWidth);
  cairo_rectangle(cr, l.gridLeft, l.gridTop, width, height);
  cairo_stroke(cr);
}

void PdfPainter::paintCells(cairo_t* cr, const CellGrid& grid) const {
  const PdfLayout& l = layout_;
  for (int w = 0; w < CellGrid::kWeekRows; ++w) {
    for (int x = 0; x < CellGrid::kWeekdays; ++x) {
      const int first = CellGrid::firstLineOf(CellGrid::cellOf(w, x));
      const double left = l.gridLeft + x * l.columnWidth + kCellPadding;
      const double top = l.gridTop + w * l.rowHeight;
      for (int j = 0; j < CellGrid::kPrintedLinesPerCell; ++j) {
        // Trailing blanks are dropped and blank lines skipped, so no empty text runs are drawn;
        // leading spaces stay so the columns line up.
        const std::string_view text = withoutTrailingBlanks(grid.line(first + j));
        if (text.empty()) continue;
        // The first line of each cell is set in bold, the rest in regular.
        setFont(cr, j == 0 ? font_.bold() : font_.regular(), l.cellTextSize);
        // Each line is converted from code page 437 to UTF-8, the encoding cairo's text calls
        // take.
        showAt(cr, left, top + l.firstCellBaseline + j * l.cellLineHeight, platform::cp437ToUtf8(text));
      }
    }
  }
}

}  // namespace tembrola::monthprint
