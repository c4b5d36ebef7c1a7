// The yardstick of bench/terminal_bytes.py: the program's own screens and main flow shown
// through the plainest curses program one would write (draw every cell of the visible page,
// then refresh; curses defaults otherwise), so the bytes our terminal backend sends can be
// set beside what curses alone makes of the very same screens.
//
//   tembrola_bare_curses --prepare FOLDER [N]  a directory and a calendar of N entries (500)
//   tembrola_bare_curses                    the program in the current folder, bare curses
//
// This comparison program talks to curses itself on purpose: it must not share the
// terminal backend it is measured against.
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <langinfo.h>

#include <array>
#include <clocale>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "directory/first_run.h"
#include "platform/clock.h"
#include "platform/colour.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/devices.h"
#include "platform/printer.h"
#include "shell/app.h"
#include "shell/dates.h"
#include "shell/entry_record.h"
#include "shell/main_flow.h"
#include "shell/today.h"
#include "tables/table_engine.h"
#include "tables/table_file.h"
#include "tables/table_image.h"
#include "wiring.h"

namespace {

namespace platform = tembrola::platform;
namespace shell = tembrola::shell;
namespace tables = tembrola::tables;

// The slot count of the calendar made here, the default entry count and the largest count that
// --prepare accepts.
constexpr int kEntries = 500;
constexpr int kFirstYear = 2030;  // after today, so the list is neither red nor blinking
// Each entry lies two days after the one before, so 500 entries span about a thousand days from 1
// January 2030.
constexpr int kDaysBetweenEntries = 2;
constexpr const char* kCalendarFile = "TEMBROL1.DTE";
constexpr const char* kCalendarTitle = "Bytes bench";

// The directory with one calendar of 500 slots, holding `entries` entries.
int prepare(const std::filesystem::path& folder, int entries) {
  // Missing parent folders are made too; the directory file is then made in the folder, and its
  // failure text is printed if that fails.
  std::filesystem::create_directories(folder);
  std::string problem;
  if (!tembrola::directory::ensureDirectoryFile(folder, problem)) {
    std::fprintf(stderr, "cannot make the directory: %s\n", problem.c_str());
    return 1;
  }
  // An empty file under the new-table name is made first, createTableFile shapes that file, and
  // the rename below gives it the calendar's name; a failed fopen is caught only by
  // createTableFile's result.
  std::FILE* placeholder = std::fopen((folder / tables::kNewTableFileName).c_str(), "w");
  if (placeholder != nullptr) std::fclose(placeholder);
  const int recordLength = static_cast<int>(shell::entry_layout::kRecordLength);
  // The table always has kEntries slots, whatever count was asked for, so a smaller calendar
  // leaves the later slots empty.
  const tables::TableShape shape{static_cast<int>(shell::entry_layout::kKeyLength), kEntries,
                                 tables::paragraphsFor(kEntries, recordLength), recordLength};
  if (tables::createTableFile(folder, shape) != 0) return 1;
  std::filesystem::rename(folder / tables::kNewTableFileName, folder / kCalendarFile);

  tables::TableEngine engine(folder);
  // The engine takes file names padded to the program's file-name width.
  const std::string directory = shell::App::padded("TEMBROLA.DIR", shell::kFileNameWidth);
  const std::string calendar = shell::App::padded(kCalendarFile, shell::kFileNameWidth);
  if (engine.load(shell::kDirectoryTable, directory) != 0) return 1;
  // Slot 1 of the directory names calendar 1: the digit "1" followed by the title padded to its
  // width.
  engine.writeSlot(shell::kDirectoryTable, 1, "1" + shell::App::padded(kCalendarTitle, shell::kTitleWidth));
  if (engine.save(shell::kDirectoryTable, directory) != 0) return 1;
  if (engine.load(shell::kCalendarTable, calendar) != 0) return 1;
  int year = kFirstYear, month = 1, day = 1;
  for (int n = 1; n <= entries; ++n) {
    shell::EntryRecord entry;
    // The key stores the year relative to kKeyBaseYear.
    entry.setKey(shell::makeDateKey(year - shell::kKeyBaseYear, month, day));
    entry.setWeekday(static_cast<std::uint8_t>(shell::gregorianWeekday(year, month, day)));
    // Every third entry (n = 3, 6, 9, …) gets status "P" and the others "T"; odd n take the short
    // text and even n the longer one.
    entry.setStatus(n % 3 ? "T" : "P");
    entry.setEventText(n % 2 ? "Dentist 9:30" : "Team lunch at the Riverside Cafe");
    engine.writeSlot(shell::kCalendarTable, n, entry.whole());
    // Each step advances one day and rolls over into the next month, and from December into the
    // next year.
    for (int step = 0; step < kDaysBetweenEntries; ++step)
      if (++day > shell::monthLength(year, month)) {
        day = 1;
        if (++month > shell::kMonthsPerYear) {
          month = 1;
          ++year;
        }
      }
  }
  // The exit status is 0 only when the filled calendar is saved.
  return engine.save(shell::kCalendarTable, calendar) == 0 ? 0 : 1;
}

// curses as a first program uses it: initscr, cbreak, noecho, keypad, colours; every
// frame draws all cells and refreshes.
class BareCursesConsole : public platform::Console {
 public:
  BareCursesConsole() {
    std::setlocale(LC_CTYPE, "");  // line-drawing characters go out as UTF-8
    // When the user's locale does not use UTF-8, C.UTF-8 is tried, so that the wide characters can
    // still go out as UTF-8.
    if (std::string_view(nl_langinfo(CODESET)) != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");
    initscr();
    cbreak();
    noecho();
    // With nonl, Enter arrives as a carriage return instead of being turned into a newline.
    nonl();
    keypad(stdscr, TRUE);
    // A lone Escape is reported after 25 ms instead of curses' longer default wait.
    set_escdelay(25);
    start_color();
  }
  ~BareCursesConsole() override { endwin(); }

  // A redraw is skipped only when the same Screen object comes back with an unchanged revision;
  // otherwise every cell of the visible page is written and refresh decides what goes to the
  // terminal.
  void present(const platform::Screen& screen) override {
    if (&screen == last_ && screen.revision() == revision_) return;
    last_ = &screen;
    revision_ = screen.revision();
    const int page = screen.visiblePage();
    // Screen rows and columns count from 1 and curses counts from 0, hence the -1 on both.
    for (int row = 1; row <= platform::kRows; ++row)
      for (int column = 1; column <= platform::kColumns; ++column) {
        const std::uint8_t attribute = screen.attributeAt(page, row, column);
        const wchar_t text[] = {static_cast<wchar_t>(platform::cp437ToUnicode(screen.characterAt(page, row, column))),
                                L'\0'};
        // The blink bit becomes A_BLINK, and both colours travel in the colour pair.
        attr_t extra = platform::blinks(attribute) ? A_BLINK : A_NORMAL;
        cchar_t cell{};
        setcchar(&cell, text, extra, pairFor(platform::foregroundOf(attribute), platform::backgroundOf(attribute)),
                 nullptr);
        mvwadd_wch(stdscr, row - 1, column - 1, &cell);
      }
    const platform::Cursor& cursor = screen.cursor();
    // The cursor is placed after the cells, so refresh leaves the terminal cursor at the screen's
    // cursor.
    curs_set(cursor.visible ? 1 : 0);
    move(cursor.row - 1, cursor.column - 1);
    refresh();
  }
  // A zero timeout makes get_wch return at once, with ERR when no key is waiting.
  std::optional<platform::Key> pollKey() override { return waitKey(std::chrono::milliseconds(0)); }
  std::optional<platform::Key> waitKey(std::chrono::milliseconds timeout) override {
    timeout(static_cast<int>(timeout.count()));
    for (;;) {
      wint_t code = 0;
      const int status = get_wch(&code);
      if (status == ERR) return std::nullopt;
      if (status == KEY_CODE_YES) {
        // Forgetting the last screen forces a full redraw at the next present even when the
        // revision is unchanged; the loop then goes on waiting.
        if (code == KEY_RESIZE) {
          last_ = nullptr;  // drawn again at the next present
          continue;
        }
        if (code == KEY_DOWN) return platform::Key::extended(platform::ScanCode::kDown);
        if (code == KEY_UP) return platform::Key::extended(platform::ScanCode::kUp);
        if (code == KEY_NPAGE) return platform::Key::extended(platform::ScanCode::kPageDown);
        if (code == KEY_HOME) return platform::Key::extended(platform::ScanCode::kHome);
        // Only Down, Up, Page Down and Home are mapped; any other function key is dropped and the
        // next key is read.
        continue;
      }
      // Only the low 8 bits of the code are kept as the character byte.
      return platform::Key::character(static_cast<std::uint8_t>(code));
    }
  }
  void bell() override { beep(); }

 private:
  // Pairs are made on first use and cached at background * 16 + foreground; 0 in the cache means
  // none made yet, and it is also returned once COLOR_PAIRS is used up. Foreground 14 on
  // background 1 uses slot 30 and curses colour COLOR_YELLOW + 8.
  short pairFor(int foreground, int background) {
    constexpr short kCursesColour[] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                       COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
    short& pair = pairs_[static_cast<std::size_t>(background * 16 + foreground)];
    if (pair == 0 && next_ < COLOR_PAIRS) {
      init_pair(next_, static_cast<short>(kCursesColour[foreground % 8] + (foreground >= 8 ? 8 : 0)),
                kCursesColour[background % 8]);
      pair = next_++;
    }
    return pair;
  }

  // The screen and revision last drawn, which let present skip an unchanged frame.
  const platform::Screen* last_ = nullptr;
  std::uint64_t revision_ = 0;
  std::array<short, 16 * 8> pairs_{};
  // Pair 0 is curses' default pair, so new pairs start at 1.
  short next_ = 1;
};

// The console is built first so that it is destroyed last, after the app has finished with it; the
// main flow's result becomes the exit status.
int runBare() {
  const std::filesystem::path folder = std::filesystem::current_path();
  BareCursesConsole console;
  platform::SystemClock clock;
  platform::DestinationPrinter printer(platform::printerDestination(folder));
  platform::Devices devices(console, clock, printer, folder);
  tables::TableEngine engine(folder);
  shell::App app(devices, engine, shell::makeToday(clock.dateText()));
  return shell::runMainFlow(app, shell::Step::kStartUp, tembrola::program::stepTable());
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--prepare") == 0) {
      char* end = nullptr;
      // Without a count, the full kEntries is used.
      const long entries = argc == 4 ? std::strtol(argv[3], &end, 10) : kEntries;
      // Empty or partly numeric text and counts outside 0 to 500 are rejected; usage errors exit
      // with 2 and failures with 1.
      if ((argc == 4 && (end == argv[3] || *end != '\0')) || entries < 0 || entries > kEntries) {
        std::fputs("tembrola_bare_curses: a calendar holds 0 to 500 entries\n", stderr);
        return 2;
      }
      return prepare(argv[2], static_cast<int>(entries));
    }
    if (argc != 1) {
      std::fputs("usage: tembrola_bare_curses [--prepare FOLDER [ENTRIES]]\n", stderr);
      return 2;
    }
    return runBare();
  } catch (const std::exception& error) {
    // endwin puts the terminal back before the error is printed.
    endwin();
    std::fprintf(stderr, "tembrola_bare_curses: %s\n", error.what());
    return 1;
  }
}
