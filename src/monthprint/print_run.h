// A print run: the requested months composed one after another, each completely in memory
// (day cells, overflowing days, the small calendars of the months around it) before its
// page goes to a page sink. The screens and the printing without screens share it; they
// differ only in their PrintControl and their sink.
//
// REQUIRES: the calendar to print open in table 1 of the table engine.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "monthprint/cell_grid.h"
#include "monthprint/page_sink.h"
#include "monthprint/print_control.h"
#include "tables/table_engine.h"

namespace tembrola::monthprint {

struct PrintRequest {
  int month;   // 1..12
  int year;    // the print dialog admits 1980..2100
  int months;  // 0 prints nothing
};

struct MonthOf {
  int year;
  int month;
};
MonthOf previousMonth(int year, int month);
MonthOf nextMonth(int year, int month);  // December is followed by January of the next year

// What a page carries besides the calendar's entries.
struct PageSource {
  std::string_view printerCodes;           // sent ahead of every page by the printer
  std::string_view calendarTitle;          // 29 characters, trailing blanks included
  std::function<std::string()> printDate;  // MM-DD-YYYY, asked for each page
};

// Fills `grid` with the month, asking `control` about overflowing days and making a
// keyboard check after each day and after each small calendar. REQUIRES: month 1..12.
MonthResult composeMonth(tables::TableEngine& tables, CellGrid& grid, int year, int month, PrintControl& control);

// Composes and sends the requested months until the last one or a stop, then finishes
// the sink.
void runPrint(tables::TableEngine& tables, const PrintRequest& request, const PageSource& source, PageSink& sink,
              PrintControl& control);

}  // namespace tembrola::monthprint
