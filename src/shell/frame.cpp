/*
 * Draws the three-row title bar that full screens share. drawTitleBarFrame paints the frame alone,
 * and drawVersionTitleBar draws that frame and then writes the version text into its red middle
 * row.
 */
#include "shell/frame.h"

#include "platform/colour.h"
#include "shell/app.h"

namespace tembrola::shell {

namespace {
// Each edge row is a corner, 33 fill characters and a closing character, so the red box spans
// columns 1 to 35.
constexpr int kInnerWidth = title_bar::kLastColumn - 2;  // 33
// The rule after the tee-up fills columns 36 to 80: 35 + 45 = 80.
constexpr int kRuleAfterTee = platform::kColumns - title_bar::kLastColumn;  // 45
}  // namespace

void drawTitleBarFrame(platform::Screen& screen) {
  using namespace platform;
  screen.setColour(kBrightWhite, kBlack);
  screen.locate(1, 1, false);
  screen.write(frame::kTopLeft + repeated(frame::kHorizontal, kInnerWidth) + frame::kTopRight);
  screen.setColour(kBrightWhite, kRed);
  screen.locate(2, 1, false);
  screen.write(frame::kVertical + repeated(' ', kInnerWidth) + frame::kVertical);
  screen.setColour(kBrightWhite, kBlack);
  // The 33 horizontals put the tee-up at column 35, directly under the middle row's right vertical
  // line.
  screen.locate(3, 1, false);
  screen.write(frame::kBottomLeft + repeated(frame::kHorizontal, kInnerWidth) + frame::kTeeUp +
               repeated(frame::kHorizontal, kRuleAfterTee));
}

void drawVersionTitleBar(platform::Screen& screen) {
  using namespace platform;
  drawTitleBarFrame(screen);
  screen.setColour(kBrightWhite, kRed);
  screen.locate(2, title_bar::kVersionColumn, false);
  screen.write(std::string("Tembrola Ver: ") + kVersionText);
}

}  // namespace tembrola::shell
