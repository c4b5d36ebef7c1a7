// The records of the calendar directory "TEMBROLA.DIR", a table of 30-character records:
//
//   slot    content
//   1..9    calendar records: the calendar digit, then the 29-character title
//   10      never written: its end marker stops every walk before slot 11
//   11      the settings record:
//             1      printer option ("1".."5", "0" typed codes, blank never set)
//             2-25   printer codes, blank-padded
//             26-29  blanks
//             30     highlight range: the character with that code (0..255)
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tembrola::directory {

namespace directory_layout {
constexpr int kRecordLength = 30;
constexpr int kKeyLength = 1;
constexpr int kSlotCount = 11;
constexpr int kSettingsSlot = 11;
// Calendar record.
constexpr std::size_t kCalendarDigit = 0;
constexpr std::size_t kTitle = 1;
constexpr std::size_t kTitleWidth = 29;
// Settings record.
constexpr std::size_t kPrinterOption = 0;
constexpr std::size_t kPrinterCodes = 1;
constexpr std::size_t kPrinterCodesWidth = 24;
constexpr std::size_t kHighlightRange = 29;
}  // namespace directory_layout

inline constexpr const char* kDirectoryFileName = "TEMBROLA.DIR";

// "TEMBROL" + calendar digit + ".DTE", blank-padded to 15.
std::string calendarFileName(char calendarDigit);

// "TEMBROL" + calendar digit + ".SYN": the calendar's link to a CalDAV server and what the
// last sync left; it goes with the calendar.
std::string syncFileName(char calendarDigit);

// Every file that belongs to a calendar's link: the .SYN above, the uploads a sync wrote
// down before sending them (".SYJ") and the entries Update replaced since the last sync
// (".EDT"). They go with the calendar, and a new calendar with its digit takes none.
std::vector<std::string> linkFileNames(char calendarDigit);

// The names of every table file the program keeps in a data folder: the directory, the
// nine calendar files and the scratch name of a calendar being made.
std::vector<std::string> tableFileNames();

// A blank directory record of 30 characters.
inline std::string blankRecord() { return std::string(directory_layout::kRecordLength, ' '); }

// The printer codes of a settings record, trailing blanks removed.
std::string printerCodesOf(std::string_view settings);
// The highlight range of a settings record.
int highlightRangeOf(std::string_view settings);

}  // namespace tembrola::directory
