// Printing without the screens, for commands run from the shell: the months of the
// calendar open in table 1 composed exactly as on the screens and rendered to a page sink
// or a destination. Every overflowing day goes on with its cell marked "<OVERFLOW>" and is
// reported back; nothing stops a run; device errors are raised as platform::DeviceError
// (a PDF then leaves the previous document in place).
//
// REQUIRES: the calendar in table 1 of the table engine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "monthprint/page_sink.h"
#include "monthprint/paper.h"
#include "monthprint/print_control.h"
#include "monthprint/print_run.h"
#include "tables/table_engine.h"

namespace tembrola::monthprint {

struct UnattendedPrint {
  PrintRequest request;
  std::string_view calendarTitle;  // the 29 characters of the directory record
  std::string_view printerCodes;   // sent ahead of every page by the printer, not in a PDF
  std::string printDate;           // MM-DD-YYYY, at the foot of every page
};

// The days that overflowed, in the order printed.
std::vector<PrintedDay> printUnattended(tables::TableEngine& tables, const UnattendedPrint& job, PageSink& sink);

// To a destination named as TEMBROLA_PRINTER names one: a name ending in ".pdf" (any case)
// becomes a PDF document on the paper given, replaced whole; anything else gets the
// printer's bytes (a file or device appended to, "|command" piped into the command, which
// is then waited for to the end, without a time limit; one that ends with a status other
// than 0 is raised as a device error).
std::vector<PrintedDay> printUnattendedTo(tables::TableEngine& tables, const UnattendedPrint& job,
                                          const std::string& destination, const Paper& paper = paperFromEnvironment());

}  // namespace tembrola::monthprint
