// The text of an iCalendar file made ready for the parser: byte order mark dropped, folded
// lines joined, a file that is not UTF-8 read as Windows-1252, and END lines that close
// nothing left out (older writers leave them; the parser would drop the events after them),
// broken components left out, and the blanks a SUMMARY begins with kept (the parser drops
// them; "12:00  two blanks" exports a SUMMARY that begins with one).
// What was done is said in notes; a file that is not iCalendar text is refused.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tembrola::exchange {

struct ReadError {
  std::string message;
};

struct PreparedText {
  std::string text;                // UTF-8, unfolded, one content line a line
  std::vector<std::string> notes;  // what was changed, for standard error
};

std::variant<PreparedText, ReadError> prepareICalendarText(std::string_view bytes);

// A SUMMARY as the parser gives it from prepared text, with its first blanks back.
std::string summaryText(const char* parsed);

}  // namespace tembrola::exchange
