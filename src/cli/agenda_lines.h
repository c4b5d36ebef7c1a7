// Entries as agenda, search and add show them: the calendars a command reads (all, or
// those named), the entries picked from them, put in agenda order, and written one a line
// ("2026-03-05 Thu T  Work  09:30 Dentist") or as one JSON array for scripts and status
// bars.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_context.h"
#include "cli/command_options.h"
#include "cli/data_folder.h"
#include "shell/entry_record.h"

namespace tembrola::cli {

struct ChosenCalendar {
  int number;  // the display number, 1..9
  const directory::CalendarListing* listing;
};

struct AgendaItem {
  std::size_t calendar;  // index into the chosen calendars
  shell::EntryRecord entry;
};

enum class AgendaFormat { kText, kJson };

// "--format text|json", setting `format`.
CommandOption formatOption(AgendaFormat& format);

// The calendars CAL... names, each once, in the order named; every calendar when none is
// named. Nothing when a name matches no calendar: said on the error stream, `status` the
// exit status.
std::optional<std::vector<ChosenCalendar>> chooseCalendars(CommandContext& context, const DataFolder& folder,
                                                           const std::vector<std::string>& named, int& status);

// The entries of the chosen calendars the filter keeps (year markers never), in agenda
// order. A calendar that cannot be read is named on the error stream and `status` set to
// failed; the others are read.
std::vector<AgendaItem> readAgendaItems(CommandContext& context, DataFolder& folder,
                                        const std::vector<ChosenCalendar>& calendars,
                                        const std::function<bool(const shell::EntryRecord&)>& keep, int& status);

// Agenda order: by date; within a day the timed entries ("HH:MM " first) by time, then the
// others as they stand in the calendars named first. Stable.
void sortForAgenda(std::vector<AgendaItem>& items);

// The items one a line (calendar titles padded to the longest of the chosen ones), or as
// one JSON array of objects: date, weekday, time ("HH:MM" or null), status, calendar (the
// display number), title and text.
void writeAgenda(std::ostream& out, const std::vector<ChosenCalendar>& calendars, const std::vector<AgendaItem>& items,
                 AgendaFormat format);

}  // namespace tembrola::cli
