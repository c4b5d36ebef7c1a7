/*
 * Holds the table of commands and builds from it the usage and help texts and the messages for
 * wrong usage. The same table drives lookup by name. It also supplies the guess offered for a
 * mistyped command name. The guess compares the typed name with each command by an edit distance
 * in which a swap of neighbouring letters counts as one edit.
 */
#include "cli/commands.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <ostream>

namespace tembrola::cli {

namespace {
// Commands appear in usage and help in this order; an entry added here is found by findCommand and
// can be offered as a guess with no other change.
constexpr std::array kCommands{
    Command{"create", "TITLE", "a new, empty calendar of that title; its number on standard output", runCreate},
    Command{"list", "", "the calendars: display number, title, entry count", runList},
    Command{"agenda", "[--from DATE] [--days N] [--format text|json] [CAL...]",
            "the entries from today (or DATE) for N days (default 7, 0: that day only), by date",
            runAgenda},
    Command{"search", "TEXT [CAL...] [--from DATE] [--to DATE] [--format text|json]",
            "the entries whose text holds TEXT (case and accents ignored), in date order", runSearch},
    Command{"add", "CAL DATE [--status S] [--days N] [--weekends] TEXT...",
            "an entry added as the entry form adds it (DATE also MM/DD)", runAdd},
    Command{"delete", "CAL DATE TEXT... [--all]",
            "the entry of that day whose text is TEXT deleted (--all: every one that is)", runDelete},
    Command{"change", "CAL DATE TEXT... [--date D] [--status S] [--text T]",
            "the entry of that day whose text is TEXT changed as U changes it (D also MM/DD)", runChange},
    Command{"export", "CAL [FILE]", "the calendar as an iCalendar file (FILE missing or \"-\": standard output)",
            runExport},
    Command{"import", "CAL FILE [--from DATE]",
            "the events of an iCalendar file (\"-\": standard input) from 31 days ago (or the date) into the calendar",
            runImport},
    Command{"print", "CAL [--from YYYY-MM] [--months N] [FILE]",
            "months of the calendar (default: this month) printed to FILE or the printer", runPrint},
    Command{"link", "CAL URL [--user NAME] [--calendar NAME]",
            "CAL syncs from now on with the CalDAV calendar at URL, or found from the server's address there",
            runLink},
    Command{"sync", "[--force] [--all | CAL...]",
            "the linked calendars (all if none named; --all: of every folder link recorded) and their CalDAV "
            "calendars brought together",
            runSync},
    Command{"unlink", "CAL", "CAL no longer syncs; its entries and the server's events stay", runUnlink},
};

constexpr std::string_view kProgram = "tembrola [-d DIR]";
// Only a command within two edits is offered; best starts one above this, so a farther command
// never becomes the nearest.
constexpr std::size_t kMostEditsForAGuess = 2;

// The letters to insert, delete, change or swap to make one word the other (case ignored).
std::size_t editDistance(std::string_view a, std::string_view b) {
  // Letters are compared case-insensitively, so "LIST" is zero edits from "list".
  const auto same = [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  };
  // d[i][j] is the distance between the first i letters of a and the first j of b; row and column
  // zero count plain insertions or deletions.
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same(a[i - 1], b[j - 1]) ? 0 : 1)});
      // A swap of two neighbouring letters costs one edit instead of two, e.g. "lsit" to "list" is
      // 1.
      if (i > 1 && j > 1 && same(a[i - 1], b[j - 2]) && same(a[i - 2], b[j - 1]))
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}
}  // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const Command> commandTable() { return kCommands; }

// Names match exactly and case-sensitively; "List" is not found here but gets "did you mean list?"
// from unknownCommandProblem.
const Command* findCommand(std::string_view name) {
  for (const Command& command : kCommands)
    if (command.name == name) return &command;
  return nullptr;
}

std::string usageText() {
  std::string text = "usage: " + std::string(kProgram) + "\n";
  // Each command gets its own line with the program prefix; an empty usage, as for list, adds no
  // trailing space.
  for (const Command& command : kCommands) {
    text += "       " + std::string(kProgram) + " " + std::string(command.name);
    if (!command.usage.empty()) text += " " + std::string(command.usage);
    text += "\n";
  }
  text += "       tembrola --help | --version\n";
  return text;
}

std::string helpText() {
  std::string text = usageText();
  text +=
      "\n"
      "Tembrola keeps up to nine calendars of dated one-line entries in a data folder (DIR,\n"
      "else the folder TEMBROLA_DATA names, else the current folder) and shows them on an\n"
      "80 x 25 colour terminal screen; started without a command it runs that full-screen\n"
      "program. list, agenda, export and print read the saved files at any time; a command\n"
      "that changes a calendar open in the program says so and leaves it alone.\n"
      "\n"
      "Commands:\n";
  for (const Command& command : kCommands)
    text += "  " + std::string(command.name) + std::string(8 - command.name.size(), ' ') + std::string(command.summary) +
            "\n";
  text +=
      "CAL is the number the directory screen shows (1..9) or a calendar's title.\n"
      "DATE is YYYY-MM-DD, today, tomorrow, yesterday, +N or -N (days from today), or a\n"
      "weekday (fri, friday: the next such day, today included), from 1980 to 2076; add,\n"
      "delete and change also take MM/DD, the day the entry form gives it.\n"
      "\n"
      "Files in the data folder:\n"
      "  TEMBROLA.DIR   the calendar directory (made on the first full-screen start)\n"
      "  TEMBROL1.DTE   one file per calendar, digits 1 to 9\n"
      "  WORK.DAT       exists while the full-screen program runs\n"
      "  TEMBROLA.LCK   the lock that keeps a second full-screen program out\n"
      "  TEMBROL1.LCK   held while a calendar is open or a command changes it\n"
      "  TEMBRDIR.LCK   held while the list of calendars is being changed\n"
      "  TEMBROL1.SYN   a linked calendar's server and what the last sync left (no password)\n"
      "A linked calendar's password comes from TEMBROLA_PASSWORD, else from ~/.netrc; it is\n"
      "sent over plain http:// only to this machine (127.0.0.1, localhost).\n"
      "Printing goes to LPT1.PRN in the folder, or to what TEMBROLA_PRINTER names:\n"
      "a file or device path, or |command to pipe each print run into a command.\n"
      "A name ending in .pdf gets each print run as a PDF document, one landscape page\n"
      "per month, on A4 paper, or US Letter when TEMBROLA_PAPER=letter.\n"
      "print writes to FILE in the same way (a .pdf name: a PDF; any other: the printer's\n"
      "bytes appended); days with more entries than fit are marked <OVERFLOW> and named\n"
      "on standard error.\n"
      "See tembrola(1).\n";
  return text;
}

// The problem line is followed by the kTryHelp line, each ending in a newline.
std::string usageProblemText(std::string_view problem) {
  return "tembrola: " + std::string(problem) + "\n" + std::string(kTryHelp) + "\n";
}

// Returns the usage status 2, so a command can return its result directly as the exit status.
int usageError(CommandContext& context, std::string_view problem) {
  context.err << usageProblemText(problem);
  return kStatusUsage;
}

std::string unknownCommandProblem(std::string_view name) {
  std::string problem = "unknown command " + std::string(name);
  std::string_view nearest;
  std::size_t best = kMostEditsForAGuess + 1;
  for (const Command& command : kCommands) {
    const std::size_t edits = editDistance(name, command.name);
    // Strict less-than keeps the earlier command in table order when two are equally near.
    if (edits < best) {
      best = edits;
      nearest = command.name;
    }
  }
  constexpr std::size_t kShortestGuessed = 3;  // "ls" is taken for list, "x" for nothing
  // The guess must take fewer edits than the name has letters, counting at least three. E.g.
  // "lsit" is one edit from list, and 1 < 4, so list is offered.
  if (!nearest.empty() && best < std::max(name.size(), kShortestGuessed))
    problem += "; did you mean " + std::string(nearest) + "?";
  return problem;
}

}  // namespace tembrola::cli
