/*
 * Builds the start-up screens across display pages. startUp clears the pages and loads the
 * directory once on the banner page, ending through exitError if that load fails. It then draws
 * the banner and lets the two painters fill their templates. The work file is opened under the
 * device-error handler. Page 2 is selected before the directory step is returned.
 */
#include "shell/startup.h"

#include "platform/colour.h"
#include "shell/error_recovery.h"
#include "shell/frame.h"
#include "tables/table_engine.h"

namespace tembrola::shell {

namespace {
using namespace platform;

constexpr int kBannerPage = 1;
constexpr int kWorkPage = 2;
constexpr int kDirectoryPage = 3;

// The banner box: rows 6 to 17, columns 20 to 56, double lines, 15 on 1.
constexpr int kBoxTop = 6;
// Each box row is a border, 35 inner columns and a border, so the box spans columns 20 to 56.
constexpr int kBoxLeft = 20;
constexpr int kBoxInner = 35;
// Row 9 divides title rows 7 and 8 from body rows 10 to 16.
constexpr int kDividerRow = 9;
constexpr int kBoxBottom = 17;
// Nine lines fill the nine non-divider rows between 7 and 16 in order, and an empty string gives a
// blank row.
constexpr const char* kBannerLines[] = {
    // rows 7 and 8, then rows 10 to 16 below the divider
    "      Tembrola for the terminal     ",
    "     Calendar Management System    ",
    "",
    "  Nine calendars, 500 entries each ",
    "  f1 Help   f2 Calendar   f3 Print ",
    "",
    "  Files live in the folder Tembrola",
    "  was started in.                  ",
    "",
};

void writeBoxRow(Screen& screen, int row, char left, std::string_view middle, char right) {
  std::string line(1, left);
  line += middle;
  // resize pads short text with blanks and cuts long text, so every row is exactly 37 characters
  // wide.
  line.resize(1 + kBoxInner, ' ');
  line += right;
  screen.locate(row, kBoxLeft, false);
  screen.write(line);
}
}  // namespace

void drawBanner(App& app) {
  Screen& screen = app.io.screen;
  drawVersionTitleBar(screen);
  screen.setColour(kBrightWhite, kBlue);
  const std::string rule = repeated(frame::kDoubleHorizontal, kBoxInner);
  writeBoxRow(screen, kBoxTop, frame::kDoubleTopLeft, rule, frame::kDoubleTopRight);
  int line = 0;
  // line advances only on non-divider rows, so kBannerLines[2] lands on row 10.
  for (int row = kBoxTop + 1; row < kBoxBottom; ++row) {
    if (row == kDividerRow) {
      writeBoxRow(screen, row, frame::kDoubleTeeRight, rule, frame::kDoubleTeeLeft);
      continue;
    }
    writeBoxRow(screen, row, frame::kDoubleVertical, kBannerLines[line++], frame::kDoubleVertical);
  }
  writeBoxRow(screen, kBoxBottom, frame::kDoubleBottomLeft, rule, frame::kDoubleBottomRight);
  screen.setColour(kWhite, kBlack);
}

Step startUp(App& app, const TemplatePainters& painters) {
  Screen& screen = app.io.screen;
  screen.setWholeScreen();
  screen.setColour(kWhite, kBlack);
  screen.clear();
  // Each page is selected and cleared in turn. The loop leaves page 3 selected, which is why page
  // 1 is selected again below.
  for (int page = kBannerPage; page <= kDirectoryPage; ++page) {
    screen.selectPages(page, page);
    screen.clear();
  }

  // The banner: the directory must load before anything else is shown.
  screen.selectPages(kBannerPage, kBannerPage);
  screen.clear();
  app.currentFileName = App::padded("TEMBROLA.DIR", kFileNameWidth);
  const int result = app.tables.load(kDirectoryTable, app.currentFileName);
  // exitError does not return, so the save and the banner run only after a successful load.
  if (result != 0) exitError(app, result);
  app.tables.save(kDirectoryTable, app.currentFileName);  // unchanged: only released
  drawBanner(app);

  painters.directory(app);
  // guarded tries the open again after each device error the user chooses to retry, so workFile is
  // set only on success. Halting or ending unwinds out of startUp.
  app.workFile = guarded(app, [&] { return std::make_unique<WorkFile>(app.io.file("WORK.DAT")); });
  painters.entries(app);
  // Page 2 is left selected for the directory step that follows.
  screen.selectPages(kWorkPage, kWorkPage);
  return Step::kShowDirectory;
}

}  // namespace tembrola::shell
