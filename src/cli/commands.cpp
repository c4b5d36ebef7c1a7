#include "cli/commands.h"

#include <array>
#include <ostream>

namespace tembrola::cli {

namespace {
constexpr std::array kCommands{
    Command{"create", "TITLE", "a new, empty calendar of that title; its number on standard output", runCreate},
    Command{"list", "", "the calendars: display number, title, entry count", runList},
    Command{"agenda", "[--from DATE] [--days N] [--format text|json] [CAL...]",
            "the entries from today (or DATE) for N days (default 7, 0: that day only), by date",
            runAgenda},
    Command{"search", "TEXT [CAL...] [--from DATE] [--to DATE] [--format text|json]",
            "the entries whose text holds TEXT (case and accents ignored), in date order", runSearch},
    Command{"add", "CAL DATE [--status S] [--days N] [--weekends] TEXT...",
            "an entry added as the entry form adds it (DATE: YYYY-MM-DD or MM/DD)", runAdd},
    Command{"export", "CAL [FILE]", "the calendar as an iCalendar file (FILE missing or \"-\": standard output)",
            runExport},
    Command{"import", "CAL FILE [--from YYYY-MM-DD]",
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
}  // namespace

std::span<const Command> commandTable() { return kCommands; }

const Command* findCommand(std::string_view name) {
  for (const Command& command : kCommands)
    if (command.name == name) return &command;
  return nullptr;
}

std::string usageText() {
  std::string text = "usage: " + std::string(kProgram) + "\n";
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
      "DATE is YYYY-MM-DD; add also takes MM/DD, the next such day.\n"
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

int usageError(CommandContext& context, std::string_view problem) {
  context.err << "tembrola: " << problem << "\n" << usageText();
  return kStatusUsage;
}

}  // namespace tembrola::cli
