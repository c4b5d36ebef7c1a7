// The entries the shell's delete and change name: a calendar, a day and the entry's text
// (the text as an entry holds it typed, compared with case and trailing blanks ignored).
// Opens the calendar to change it, under its lock, and finds them; says on the error stream
// when none matches, with the entries that day has.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/agenda_lines.h"
#include "cli/command_context.h"
#include "cli/data_folder.h"
#include "entries/date_check.h"
#include "shell/entry_record.h"

namespace tembrola::cli {

struct NamedEntry {
  std::string cal;
  std::string date;  // as typed: a command date or MM/DD
  std::string text;  // UTF-8, the words joined by blanks
};

// An entry text as delete and change compare it: trailing blanks gone, letters in upper
// case (also the accented letters code page 437 has in both cases).
std::string comparedText(std::string_view cp437);

struct NamedEntries {
  OneCalendar opened;
  int entryCount = 0;
  std::vector<int> slots;  // the slots of the entries named, in date order
  std::vector<ChosenCalendar> shown;  // the calendar, for writeAgenda
};

// The calendar loaded and the entries named found in it; nothing after saying why (the
// exit status in `status`: a usage error for a date or calendar it cannot take, failed
// for a calendar held elsewhere or unreadable, or when no entry matches).
std::optional<NamedEntries> findNamedEntries(CommandContext& context, const NamedEntry& named, std::string_view command,
                                             int& status);

// The entries in the slots as agenda lines.
void writeEntries(std::ostream& out, NamedEntries& found, const std::vector<int>& slots);

}  // namespace tembrola::cli
