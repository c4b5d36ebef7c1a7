/*
 * Derives the file names that belong to a calendar digit and reads fields out of the settings
 * record. The names come from fixed concatenation, so one digit always gives the same names.
 */
#include "directory/directory_records.h"

#include "shell/app.h"
#include "tables/table_file.h"

namespace tembrola::directory {

std::string calendarFileName(char calendarDigit) {
  return shell::App::padded(std::string("TEMBROL") + calendarDigit + ".DTE", shell::kFileNameWidth);
}

std::string syncFileName(char calendarDigit) { return std::string("TEMBROL") + calendarDigit + ".SYN"; }

std::vector<std::string> linkFileNames(char calendarDigit) {
  const std::string stem = std::string("TEMBROL") + calendarDigit;
  return {stem + ".SYN", stem + ".SYJ", stem + ".EDT"};
}

std::vector<std::string> tableFileNames() {
  std::vector<std::string> names{kDirectoryFileName, tables::kNewTableFileName};
  for (char digit = '1'; digit <= '0' + shell::kMaxCalendars; ++digit) {
    std::string name = calendarFileName(digit);
    // Cutting at the first blank drops the padding and leaves the bare file name.
    name.erase(name.find(' '));
    names.push_back(name);
  }
  return names;
}

std::string printerCodesOf(std::string_view settings) {
  std::string codes(settings.substr(directory_layout::kPrinterCodes, directory_layout::kPrinterCodesWidth));
  while (!codes.empty() && codes.back() == ' ') codes.pop_back();
  return codes;
}

int highlightRangeOf(std::string_view settings) {
  if (settings.size() <= directory_layout::kHighlightRange) return 0;
  // Read as unsigned char, so a byte above 127 gives 128..255 rather than a negative range.
  return static_cast<unsigned char>(settings[directory_layout::kHighlightRange]);
}

}  // namespace tembrola::directory
