/*
 * Finds the entries a delete or change names and shows them as agenda lines. findNamedEntries
 * checks the typed date and text, opens and loads the calendar, then scans each slot for the
 * date's key, keeping slots whose compared text equals the typed text's. Both sides go through
 * comparedText, which trims trailing blanks and upper-cases through upper. On a match the calendar
 * stays loaded, since writeEntries rereads slots from the loaded table through itemsOf.
 */
#include "cli/named_entry.h"

#include <array>
#include <cctype>
#include <ostream>
#include <utility>

#include "cli/commands.h"
#include "cli/entry_arguments.h"
#include "tables/table_engine.h"

namespace tembrola::cli {

namespace {
// Code page 437's letters that it has in both cases: lower, upper.
constexpr std::array<std::pair<unsigned char, unsigned char>, 8> kAccentedCases{
    {{0x87, 0x80}, {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}}};

// A byte in the table's lower column maps to its partner (0x87 gives 0x80); other bytes from 0x80
// up stay as they are, so std::toupper only ever sees ASCII.
char upper(char c) {
  const auto byte = static_cast<unsigned char>(c);
  for (const auto& [lower, upperCase] : kAccentedCases)
    if (byte == lower) return static_cast<char>(upperCase);
  return byte < 0x80 ? static_cast<char>(std::toupper(byte)) : c;
}

std::vector<AgendaItem> itemsOf(NamedEntries& found, const std::vector<int>& slots) {
  std::vector<AgendaItem> items;
  for (int slot : slots) {
    shell::EntryRecord entry;
    found.opened.folder->tables().readSlot(tables::kCalendarTable, slot, entry.whole());
    items.push_back({0, entry});
  }
  return items;
}
}  // namespace

std::string comparedText(std::string_view cp437) {
  std::string text(cp437);
  // An empty or all-blank text gives npos, and npos + 1 wraps to 0, so the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  for (char& c : text) c = upper(c);
  return text;
}

std::optional<NamedEntries> findNamedEntries(CommandContext& context, const NamedEntry& named, std::string_view command,
                                             int& status) {
  const auto date = formDate(named.date, context.today);
  if (!date) {
    status = usageError(context, formDateProblem(named.date));
    return std::nullopt;
  }
  std::string problem;
  const auto text = typedEntryText(named.text, problem);
  if (!text) {
    context.err << "tembrola: " << problem << "; no entry holds it\n";
    status = kStatusFailed;
    return std::nullopt;
  }

  auto opened = openCalendarToChange(context, named.cal, command, status);
  if (!opened) return std::nullopt;
  NamedEntries found{std::move(*opened), 0, {}, {}};
  DataFolder& folder = *found.opened.folder;
  const directory::CalendarListing& calendar = *found.opened.calendar;
  int result = 0;
  found.entryCount = folder.load(calendar, result);
  if (result != 0) {
    context.err << "tembrola: cannot read " << calendarFileText(calendar) << " (error " << result << ")\n";
    status = kStatusFailed;
    return std::nullopt;
  }
  // The display number is the calendar's index in the folder's list plus one, found by pointer
  // difference.
  found.shown.push_back({static_cast<int>(&calendar - folder.calendars().data()) + 1, &calendar});

  const std::string wanted = comparedText(*text);
  std::vector<int> day;
  for (int slot = 1; slot <= found.entryCount; ++slot) {
    shell::EntryRecord entry;
    folder.tables().readSlot(tables::kCalendarTable, slot, entry.whole());
    // day keeps every slot of that date, matched or not, so a miss can list them.
    if (entry.key() != date->key) continue;
    day.push_back(slot);
    if (comparedText(entry.eventText()) == wanted) found.slots.push_back(slot);
  }
  if (!found.slots.empty()) return found;

  const shell::DateKeyParts parts = shell::splitDateKey(date->key);
  const std::string dayText = dateText(parts.yearByte + shell::kKeyBaseYear, parts.month, parts.day);
  context.err << "tembrola: " << titleText(calendar) << " has no entry \"" << named.text << "\" on " << dayText;
  if (day.empty()) {
    context.err << " and no other entry that day\n";
  } else {
    context.err << "; the entries that day:\n";
    writeEntries(context.err, found, day);
  }
  // Released only after writeEntries, which reads the slots from the loaded table.
  folder.release();
  status = kStatusFailed;
  return std::nullopt;
}

void writeEntries(std::ostream& out, NamedEntries& found, const std::vector<int>& slots) {
  writeAgenda(out, found.shown, itemsOf(found, slots), AgendaFormat::kText);
}

}  // namespace tembrola::cli
