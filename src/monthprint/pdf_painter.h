// Paints one month page of the page model onto a landscape PDF page: the calendar title
// and the page title at the top, the weekday names over the seven columns, the six week
// rows of day cells drawn with real lines, each cell's nine lines of text in the cell
// (the first in bold), and the print date at the foot. The text of a cell keeps its
// columns, set in a monospaced face sized so that 23 characters fill a cell's width.
#pragma once

#include <cairo.h>

#include "monthprint/cell_grid.h"
#include "monthprint/paper.h"
#include "monthprint/pdf_font.h"
#include "monthprint/print_page.h"

namespace tembrola::monthprint {

// Where things stand on the page, in points from the top left corner.
struct PdfLayout {
  double pageWidth;
  double pageHeight;
  double titleBaseline;
  double weekdayBaseline;
  double gridLeft;
  double gridTop;
  double columnWidth;
  double rowHeight;
  double cellTextSize;
  double cellLineHeight;
  double firstCellBaseline;  // from the top of a cell
  double dateBaseline;
};

class PdfPainter {
 public:
  static constexpr double kMargin = 28;  // about 10 mm on every side
  static constexpr double kTitleSize = 14;
  static constexpr double kWeekdaySize = 10;
  static constexpr double kDateSize = 8;
  static constexpr double kTitleBand = 26;    // from the top margin to the weekday names
  static constexpr double kWeekdayBand = 16;  // the weekday names above the grid
  static constexpr double kFooterBand = 16;   // below the grid, for the print date
  static constexpr double kCellPadding = 2.5;
  static constexpr double kLineSpacing = 1.12;  // cell line height / text size
  static constexpr double kFrameWidth = 1.0;
  static constexpr double kRuleWidth = 0.5;

  PdfPainter(const PdfFont& font, const Paper& paper);

  const PdfLayout& layout() const { return layout_; }
  void paint(cairo_t* cr, const CellGrid& grid, const PageHeading& heading) const;

 private:
  void paintHeadings(cairo_t* cr, const PageHeading& heading) const;
  void paintGridLines(cairo_t* cr) const;
  void paintCells(cairo_t* cr, const CellGrid& grid) const;
  const PdfFont& font_;
  PdfLayout layout_;
};

}  // namespace tembrola::monthprint
