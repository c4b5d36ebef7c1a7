/*
 * Waits out a print run's command while still reading the keyboard. Nothing is shown when there is
 * no command or it has finished already. Otherwise a yellow notice on row 24 stays up until the
 * command ends or Esc stops it, and is then blanked.
 */
#include "monthprint/printer_wait.h"

#include <chrono>
#include <string>

#include "platform/colour.h"

namespace tembrola::monthprint {

namespace {
constexpr int kMessageRow = 24;
constexpr int kMessageColumn = 1;
// How long one look at the command lasts before the keyboard is read again.
constexpr std::chrono::milliseconds kLookAtCommand{200};
}  // namespace

void waitForPrinterCommand(shell::App& app) {
  platform::PrinterPort& port = app.io.printer.port();
  // A zero wait only asks whether the command is done, so a finished command never flashes the
  // notice.
  if (!port.commandRunning() || port.awaitCommand(std::chrono::milliseconds(0))) return;

  platform::Screen& screen = app.io.screen;
  screen.locate(kMessageRow, kMessageColumn, false);
  screen.setColour(platform::kYellow, platform::kBlack);
  screen.write(kWaitingForPrinter);
  screen.setColour(platform::kWhite, platform::kBlack);
  for (;;) {
    if (const auto key = app.io.pollKey(); key && key->is(platform::kEscape)) {
      port.stopCommand();
      break;
    }
    // Each look lasts at most 200 ms, so Esc is noticed within about that time; other keys are
    // dropped.
    if (port.awaitCommand(kLookAtCommand)) break;
  }
  screen.locate(kMessageRow, kMessageColumn, false);
  screen.write(std::string(kWaitingForPrinter.size(), ' '));
}

}  // namespace tembrola::monthprint
