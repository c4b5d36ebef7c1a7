/*
 * Shared agenda code: choosing calendars by name, loading their entries through a filter, sorting
 * by date key and then time of day, and writing text or JSON. Each AgendaItem's calendar field
 * indexes the same chosen vector that is later passed to writeAgenda, which looks up titles and
 * numbers through it. Year markers are dropped before any filter sees them.
 */
#include "cli/agenda_lines.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ostream>

#include "cli/command_options.h"
#include "cli/commands.h"
#include "entries/year_marker.h"
#include "exchange/entry_time.h"
#include "exchange/event_text.h"
#include "shell/dates.h"

namespace tembrola::cli {

namespace {
// The usual English abbreviations: an agenda is read by people and scripts, not laid
// out beside the screens (which write "Thr").
constexpr std::array<std::string_view, 7> kAgendaWeekdays{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// Used to turn an entry time into minutes: 09:30 gives 570.
constexpr int kMinutesPerHour = 60;
// 1440 is one past 23:59 (1439), so on the same date untimed entries sort after timed ones.
constexpr int kUntimed = 24 * kMinutesPerHour;  // after every time of the day

std::string_view weekdayName(const shell::EntryRecord& entry) {
  const std::size_t weekday = entry.weekday();
  // A weekday outside 0 to 6 shows as three blanks, keeping the text columns aligned.
  return weekday < kAgendaWeekdays.size() ? kAgendaWeekdays[weekday] : std::string_view("   ");
}

std::string entryDateText(const shell::EntryRecord& entry) {
  const shell::DateKeyParts date = shell::splitDateKey(entry.key());
  return dateText(date.yearByte + shell::kKeyBaseYear, date.month, date.day);
}

int minuteOfDay(const shell::EntryRecord& entry) {
  const auto time = exchange::entryTimeOf(entry.eventText());
  return time ? time->hour * kMinutesPerHour + time->minute : kUntimed;
}

std::string jsonString(std::string_view utf8) {
  std::string text = "\"";
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      text += escaped;
    } else {
      text += c;
    }
  }
  return text + "\"";
}

void writeText(std::ostream& out, const std::vector<ChosenCalendar>& calendars, const std::vector<AgendaItem>& items) {
  // Widths are counted in UTF-8 characters over every chosen calendar. Each title is padded to the
  // widest, so the subtraction cannot go below zero.
  std::size_t titleWidth = 0;
  for (const ChosenCalendar& calendar : calendars)
    titleWidth = std::max(titleWidth, exchange::utf8Length(titleText(*calendar.listing)));
  for (const AgendaItem& item : items) {
    std::string title = titleText(*calendars[item.calendar].listing);
    title.append(titleWidth - exchange::utf8Length(title), ' ');
    out << entryDateText(item.entry) << " " << weekdayName(item.entry) << " " << item.entry.status() << "  " << title
        << "  " << exchange::entryTextToUtf8(item.entry.eventText()) << "\n";
  }
}

void writeJson(std::ostream& out, const std::vector<ChosenCalendar>& calendars, const std::vector<AgendaItem>& items) {
  out << "[";
  // The first object follows "[" on a new line and later ones follow ",\n"; no items gives "[]".
  const char* separator = "\n";
  for (const AgendaItem& item : items) {
    const ChosenCalendar& calendar = calendars[item.calendar];
    const std::string text = exchange::entryTextToUtf8(item.entry.eventText());
    // The time is the leading part of the text and is present only when entryTimeOf finds one;
    // otherwise it is JSON null.
    const std::string time =
        exchange::entryTimeOf(item.entry.eventText()) ? jsonString(text.substr(0, exchange::kEntryTimeLength - 1)) : "null";
    out << separator << "  {\"date\": " << jsonString(entryDateText(item.entry))
        << ", \"weekday\": " << jsonString(weekdayName(item.entry)) << ", \"time\": " << time
        << ", \"status\": " << jsonString(std::string(1, item.entry.status())) << ", \"calendar\": " << calendar.number
        << ", \"title\": " << jsonString(titleText(*calendar.listing)) << ", \"text\": " << jsonString(text) << "}";
    separator = ",\n";
  }
  out << (items.empty() ? "]\n" : "\n]\n");
}
}  // namespace

CommandOption formatOption(AgendaFormat& format) {
  // With no value, the comparisons fail and the option reports an error.
  return {"--format", [&format](const std::optional<std::string>& value) {
            if (value == "text") {
              format = AgendaFormat::kText;
            } else if (value == "json") {
              format = AgendaFormat::kJson;
            } else {
              return std::string("--format takes text or json");
            }
            return std::string();
          }};
}

std::optional<std::vector<ChosenCalendar>> chooseCalendars(CommandContext& context, const DataFolder& folder,
                                                           const std::vector<std::string>& named, int& status) {
  // The 1-based position in the folder's list, which stays the same whichever calendars are named.
  const auto numberOf = [&](const directory::CalendarListing* calendar) {
    return static_cast<int>(calendar - folder.calendars().data()) + 1;
  };
  std::vector<ChosenCalendar> chosen;
  for (const std::string& cal : named) {
    const directory::CalendarListing* calendar = folder.find(cal);
    if (calendar == nullptr) {
      if (!folder.hasDirectory()) {
        context.err << "tembrola: no calendars here (" << context.folder.string() << ")\n";
        status = kStatusFailed;
        return std::nullopt;
      }
      status = usageError(context, unknownCalendarProblem(folder, cal));
      return std::nullopt;
    }
    // A calendar named twice is kept once, at its first place.
    if (std::none_of(chosen.begin(), chosen.end(), [&](const ChosenCalendar& c) { return c.listing == calendar; }))
      chosen.push_back({numberOf(calendar), calendar});
  }
  // No names means every calendar, in folder order.
  if (named.empty())
    for (const directory::CalendarListing& calendar : folder.calendars()) chosen.push_back({numberOf(&calendar), &calendar});
  return chosen;
}

std::vector<AgendaItem> readAgendaItems(CommandContext& context, DataFolder& folder,
                                        const std::vector<ChosenCalendar>& calendars,
                                        const std::function<bool(const shell::EntryRecord&)>& keep, int& status) {
  std::vector<AgendaItem> items;
  for (std::size_t index = 0; index < calendars.size(); ++index) {
    int result = 0;
    // A calendar that cannot be read is reported and skipped; the rest are still read, and status
    // ends failed.
    const int count = folder.load(*calendars[index].listing, result);
    if (result != 0) {
      context.err << "tembrola: cannot read " << calendarFileText(*calendars[index].listing) << " (error " << result
                  << ")\n";
      status = kStatusFailed;
      continue;
    }
    for (const shell::EntryRecord& entry : folder.entries(count))
      if (entry.status() != entries::kYearMarkerStatus && keep(entry)) items.push_back({index, entry});
    // Called after each calendar's entries are gathered and before the next is loaded.
    folder.release();
  }
  sortForAgenda(items);
  return items;
}

void sortForAgenda(std::vector<AgendaItem>& items) {
  // The stable sort keeps calendar order, then file order, for entries with the same key and
  // minute. Example on one date: a 10:00 entry comes before an untimed one.
  std::stable_sort(items.begin(), items.end(), [](const AgendaItem& a, const AgendaItem& b) {
    const std::string keyA = a.entry.key(), keyB = b.entry.key();
    if (keyA != keyB) return keyA < keyB;
    return minuteOfDay(a.entry) < minuteOfDay(b.entry);
  });
}

void writeAgenda(std::ostream& out, const std::vector<ChosenCalendar>& calendars, const std::vector<AgendaItem>& items,
                 AgendaFormat format) {
  if (format == AgendaFormat::kJson)
    writeJson(out, calendars, items);
  else
    writeText(out, calendars, items);
}

}  // namespace tembrola::cli
