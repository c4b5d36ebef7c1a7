/*
 * Chooses where composed month pages go from the printer's destination name: a PDF file name gets
 * PDF pages, whose module loads at the first page, and any other name gets the printer's own byte
 * pages.
 */
#include "monthprint/page_destination.h"

#include <cctype>
#include <string>

#include "monthprint/pdf_module.h"
#include "monthprint/printer_pages.h"

namespace tembrola::monthprint {

bool isPdfDestination(std::string_view name) {
  constexpr std::string_view kSuffix = ".pdf";
  // A name of four characters or fewer has no room for a stem before the suffix, so ".pdf" alone
  // is not a PDF file.
  if (name.empty() || name.front() == '|' || name.size() <= kSuffix.size()) return false;
  const std::string_view end = name.substr(name.size() - kSuffix.size());
  for (std::size_t i = 0; i < kSuffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(end[i])) != kSuffix[i]) return false;
  return true;
}

std::unique_ptr<PageSink> pageSinkFor(platform::PrinterOutput& printer) {
  const std::string name = printer.destinationName();
  if (isPdfDestination(name)) return pdfPages(name, paperFromEnvironment());
  return std::make_unique<PrinterPages>(printer);
}

}  // namespace tembrola::monthprint
