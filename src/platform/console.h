// What a backend supplies to the screens: showing the screen model, keys and the bell.
// The terminal backend (ncursesw) and the headless backend of the tests implement it.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "platform/key.h"
#include "platform/screen.h"

namespace tembrola::platform {

class Console {
 public:
  virtual ~Console() = default;

  // Shows the visible page and the cursor of the screen; cheap when nothing changed.
  virtual void present(const Screen& screen) = 0;
  // A key if one is waiting; never blocks, never echoes.
  virtual std::optional<Key> pollKey() = 0;
  // Blocks until a key arrives or the timeout passes (no limit when negative).
  virtual std::optional<Key> waitKey(std::chrono::milliseconds timeout) = 0;
  // A short beep.
  virtual void bell() = 0;
  // What the keys read from now on are for (see KeyContext); kCommands until set.
  virtual void setKeyContext(KeyContext) {}
  // The text of the paste that the last key, ScanCode::kPaste, announced: code page 437,
  // control characters as blanks. Empty once taken.
  virtual std::string takePaste() { return {}; }
  // The signal (SIGHUP, SIGTERM, SIGINT) that asked the program to end, or 0. Once it is
  // set, pollKey and waitKey return nothing at once; the program saves what is open and
  // ends at its next key wait, never inside the signal handler.
  virtual int endSignal() const { return 0; }
};

// Raised at a key wait once the console reports an end signal; the main flow saves the
// open calendar and ends with status 128 + signal.
struct EndRequested {
  int signal;
};

}  // namespace tembrola::platform
