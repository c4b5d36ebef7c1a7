/*
 * Turns a command's DATE and TEXT operands into what the entry form would hold. formDate tries the
 * command date forms first and falls back to the form's own MM/DD check only for a five-character
 * text with a slash third. typedEntryText checks that the text is UTF-8, maps each character to
 * one code page 437 byte, and holds the result to the field's width.
 */
#include "cli/entry_arguments.h"

#include "cli/command_dates.h"
#include "exchange/utf8_text.h"
#include "platform/cp437.h"
#include "shell/dates.h"
#include "shell/entry_record.h"

namespace tembrola::cli {

namespace {
constexpr char32_t kFirstPrintable = 0x20;
constexpr std::size_t kMonthDayLength = 5;  // MM/DD, as the form's field
constexpr std::size_t kMonthDaySlash = 2;
}  // namespace

// Only the length and the slash are checked here, so "ab/cd" passes; digits and a real day are
// left to checkDateText.
bool isMonthDayText(std::string_view text) { return text.size() == kMonthDayLength && text[kMonthDaySlash] == '/'; }

std::optional<entries::CheckedDate> formDate(const std::string& text, const shell::Today& today) {
  if (const auto date = commandDate(text, today))
    return entries::CheckedDate{shell::makeDateKey(date->year - shell::kKeyBaseYear, date->month, date->day),
                                shell::weekdayOfDate(date->day, date->month, date->year, today.civil())};
  if (!isMonthDayText(text)) return std::nullopt;
  return entries::checkDateText(text, entries::YearRule::kAddOrUpdate, today);
}

std::string formDateProblem(std::string_view text) {
  return "the date takes " + dateForms() + ", or MM/DD (the next such day); a real day, not \"" + std::string(text) +
         "\"";
}

std::optional<std::string> typedEntryText(const std::string& utf8, std::string& problem) {
  if (!platform::isValidUtf8(utf8)) {
    problem = "the text is not UTF-8";
    return std::nullopt;
  }
  std::string text;
  const std::u32string characters = exchange::composed(exchange::decodeUtf8(utf8));
  for (char32_t c : characters) {
    // Control characters, tab and newline among them, are refused before any mapping; any other
    // character without a code page 437 byte is refused too.
    const auto byte = c < kFirstPrintable ? std::nullopt : platform::unicodeToCp437(c);
    if (!byte) {
      std::string shown;
      if (c >= kFirstPrintable) platform::appendUtf8(shown, c);
      problem = c < kFirstPrintable ? std::string("the text holds a control character; an entry is one line")
                                    : "the text holds \"" + shown + "\", which an entry cannot hold";
      return std::nullopt;
    }
    text.push_back(static_cast<char>(*byte));
  }
  // Each accepted character became one byte, so this byte count is the character count the message
  // gives.
  if (text.size() > shell::entry_layout::kEventTextWidth) {
    problem = "the text is " + std::to_string(text.size()) + " characters long; an entry holds " +
              std::to_string(shell::entry_layout::kEventTextWidth);
    return std::nullopt;
  }
  return text;
}

}  // namespace tembrola::cli
