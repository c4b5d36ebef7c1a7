/*
 * Shows one help box. It looks up the box's layout, makes the work page active, saves the rows the
 * box will cover into the help-box elements of a SaveArea, draws the frame and text, waits for a
 * key and writes the saved rows back. The save and the restore use the same top, left, rows() and
 * width, so the restore puts back exactly the cells the save took. showAllHelpBoxes runs this
 * three times in a fixed order.
 */
#include "editing/help_boxes.h"

#include <string>

#include "editing/help_box_layout.h"
#include "editing/save_area.h"
#include "editing/work_page_active.h"

namespace tembrola::editing {

namespace {

namespace L = help_layout;

const L::Box& layoutOf(HelpBox box) {
  switch (box) {
    case HelpBox::kScreenEditCommands: return L::kEditCommands;
    case HelpBox::kStatusIndicators: return L::kStatus;
    // kDateFormat breaks out of the switch, so the return below serves both it and any value the
    // switch does not list.
    case HelpBox::kDateFormat: break;
  }
  return L::kDateFormat;
}

// Draws the top border with the title in its own colour between the corners, then one framed row
// per text line, then the bottom border of kInnerWidth horizontals. A box with n text lines
// therefore takes n + 2 rows from topRow.
void draw(platform::Screen& screen, const L::Box& box) {
  screen.setColour(L::kBorderColour, L::kBorderBackground);
  screen.locate(box.topRow, box.leftColumn, false);
  screen.write(L::kTopLeft);
  screen.setColour(L::kTitleColour, L::kTitleBackground);
  screen.write(box.title);
  screen.setColour(L::kBorderColour, L::kBorderBackground);
  screen.write(L::kTopRight);

  int row = box.topRow + 1;
  for (std::string_view text : box.text) {
    screen.locate(row++, box.leftColumn, false);
    screen.write(std::string(1, L::kSide) + std::string(text) + L::kSide);
  }
  screen.locate(row, box.leftColumn, false);
  screen.write(std::string(1, L::kBottomLeft) + std::string(L::kInnerWidth, L::kHorizontal) + L::kBottomRight);
}

}  // namespace

void showHelpBox(shell::App& app, HelpBox which) {
  platform::Screen& screen = app.io.screen;
  const L::Box& box = layoutOf(which);
  // The guard keeps the work page active until the function returns, so the save, the draw and the
  // restore all touch the same page.
  WorkPageActive onWorkPage(screen);

  SaveArea saved;
  saved.saveRows(screen, SaveArea::kHelpBoxFirstElement, box.topRow, box.leftColumn, box.rows(), L::kWidth);
  draw(screen, box);
  app.io.waitKey();  // any key closes the box
  saved.restoreRows(screen, SaveArea::kHelpBoxFirstElement, box.topRow, box.leftColumn, box.rows(), L::kWidth);

  // The layout may name a colour to leave set after the box closes; without one, the colour from
  // the drawing stays.
  if (box.colourAfter) screen.setColour(box.colourAfter->foreground, box.colourAfter->background);
}

void showAllHelpBoxes(shell::App& app) {
  showHelpBox(app, HelpBox::kScreenEditCommands);
  showHelpBox(app, HelpBox::kStatusIndicators);
  showHelpBox(app, HelpBox::kDateFormat);
}

}  // namespace tembrola::editing
