// The devices every screen works with, bundled so they can be passed around as one:
// the screen model, the backend that shows it and delivers keys, the clock, the printer
// and the data folder that holds the files.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/key.h"
#include "platform/printer.h"
#include "platform/screen.h"

namespace tembrola::platform {

// A key, or text the user pasted: then `key` is ScanCode::kPaste and `pasted` holds the
// text (code page 437, control characters as blanks).
struct Input {
  Key key;
  std::string pasted;
  bool isPaste() const { return key.is(ScanCode::kPaste); }
};

class Devices {
 public:
  Devices(Console& console, Clock& clock, PrinterPort& printerPort, std::filesystem::path dataFolder)
      : console(console), clock(clock), printer(printerPort), dataFolder(std::move(dataFolder)) {}

  Screen screen;
  Console& console;
  Clock& clock;
  PrinterOutput printer;
  std::filesystem::path dataFolder;

  // The key routines below raise EndRequested once the console reports an end signal.
  // A paste is never a key: waitKey, waitKeyFor and pollKey drop it with one bell.
  // Shows the screen, then blocks until a key arrives.
  Key waitKey();
  // The same, but a paste comes back with its text: for the places that take typed text.
  // kTyping while a field is being edited: Esc and a letter in one read are Alt + the letter.
  Input waitInput(KeyContext context = KeyContext::kCommands);
  // Shows the screen, then blocks until a key arrives or the timeout passes.
  std::optional<Key> waitKeyFor(std::chrono::milliseconds timeout);
  // Shows the screen and returns a key if one is waiting, without waiting.
  std::optional<Key> pollKey();
  void bell() { console.bell(); }

  // A data file by its program name ("TEMBROLA.DIR", names padded with blanks allowed).
  std::filesystem::path file(std::string_view name) const;

 private:
  void checkEndSignal() const;
  void refusePaste();  // a paste where no text is taken: dropped with the bell
};

// Reads a typed line at the cursor with echo in the current colour, after writing the
// prompt: printable characters are added (typed text beyond the row's end or maxLength is
// refused with the bell), Backspace removes the last one, Enter ends; Alt + a letter is
// refused with the bell (the line is typing: see KeyContext). Pasted text is added
// as typed, up to the same limits (the bell where it stops). The line comes back
// in code page 437 without its end.
std::string readLine(Devices& devices, std::string_view prompt, std::size_t maxLength = 255);

}  // namespace tembrola::platform
