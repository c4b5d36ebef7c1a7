// The page sink for the printer destination: a name ending in ".pdf" (any case) gets PDF
// pages on the paper TEMBROLA_PAPER asks for; anything else (LPT1.PRN, a device, a
// "|command") the printer's bytes.
#pragma once

#include <memory>
#include <string_view>

#include "monthprint/page_sink.h"
#include "platform/printer.h"

namespace tembrola::monthprint {

// True for a file name ending in ".pdf" in any case; a "|command" is never a PDF file.
bool isPdfDestination(std::string_view name);

std::unique_ptr<PageSink> pageSinkFor(platform::PrinterOutput& printer);

}  // namespace tembrola::monthprint
