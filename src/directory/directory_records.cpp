#include "directory/directory_records.h"

#include "shell/app.h"

namespace tembrola::directory {

std::string calendarFileName(char calendarDigit) {
  return shell::App::padded(std::string("TEMBROL") + calendarDigit + ".DTE", shell::kFileNameWidth);
}

std::string printerCodesOf(std::string_view settings) {
  std::string codes(settings.substr(directory_layout::kPrinterCodes, directory_layout::kPrinterCodesWidth));
  while (!codes.empty() && codes.back() == ' ') codes.pop_back();
  return codes;
}

int highlightRangeOf(std::string_view settings) {
  if (settings.size() <= directory_layout::kHighlightRange) return 0;
  return static_cast<unsigned char>(settings[directory_layout::kHighlightRange]);
}

}  // namespace tembrola::directory
