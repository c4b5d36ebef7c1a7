/*
 * Wraps the console for the screens. Every key read first turns a pending end signal into
 * EndRequested, then presents the screen, so the latest screen is visible before any wait. Only
 * waitInput passes paste text on; the other reads refuse a paste with a bell. readLine builds a
 * typed line on waitInput.
 */
#include "platform/devices.h"

#include <algorithm>

namespace tembrola::platform {

namespace {
constexpr std::chrono::milliseconds kNoLimit{-1};
constexpr std::uint8_t kFirstPrintable = 32;
}  // namespace

void Devices::checkEndSignal() const {
  if (const int signal = console.endSignal(); signal != 0) throw EndRequested{signal};
}

void Devices::refusePaste() {
  console.takePaste();
  console.bell();
}

Input Devices::waitInput(KeyContext context) {
  // Back to commands however the wait ends (an end signal, a script that ran out).
  struct ContextScope {
    Console& console;
    // Runs on every exit, the EndRequested throw included, so a typing context never outlives the
    // wait.
    ~ContextScope() { console.setKeyContext(KeyContext::kCommands); }
  } scope{console};
  console.setKeyContext(context);
  for (;;) {
    checkEndSignal();
    console.present(screen);
    // Once an end signal is set, waitKey returns nothing at once and the next pass throws.
    if (auto key = console.waitKey(kNoLimit)) {
      Input input{*key, {}};
      if (input.isPaste()) input.pasted = console.takePaste();
      return input;
    }
  }
}

Key Devices::waitKey() {
  for (;;) {
    const Input input = waitInput();
    if (!input.isPaste()) return input.key;
    console.bell();
  }
}

std::optional<Key> Devices::waitKeyFor(std::chrono::milliseconds timeout) {
  // The deadline is fixed once, so refused pastes do not lengthen the wait. ceil keeps a leftover
  // fraction of a millisecond from becoming a zero-length poll.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    checkEndSignal();
    console.present(screen);
    auto key = console.waitKey(std::max(std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()),
                                        std::chrono::milliseconds(0)));
    // Checked again because the signal may have come during the wait.
    checkEndSignal();
    if (!key || !key->is(ScanCode::kPaste)) return key;
    refusePaste();
  }
}

std::optional<Key> Devices::pollKey() {
  checkEndSignal();
  console.present(screen);
  auto key = console.pollKey();
  checkEndSignal();
  if (key && key->is(ScanCode::kPaste)) {
    refusePaste();
    return std::nullopt;
  }
  return key;
}

std::filesystem::path Devices::file(std::string_view name) const {
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return dataFolder / std::string(name);
}

std::string readLine(Devices& devices, std::string_view prompt, std::size_t maxLength) {
  Screen& screen = devices.screen;
  screen.write(prompt);
  screen.showCursor(true);
  std::string line;
  // A character at the cursor if the row and the line have room; false (and the bell) if not.
  const auto add = [&](char c) {
    // A full screen row, or a line already at maxLength, refuses the character; a maxLength of 0
    // refuses every one.
    if (screen.cursor().column >= kColumns || line.size() >= maxLength) {
      devices.bell();
      return false;
    }
    line.push_back(c);
    screen.write(c);
    return true;
  };
  for (;;) {
    const Input input = devices.waitInput(KeyContext::kTyping);
    if (input.isPaste()) {
      for (char c : input.pasted)
        if (!add(c)) break;
      continue;
    }
    const Key key = input.key;
    if (key.is(kEnter)) break;
    if (key.is(kBackspace)) {
      if (line.empty()) continue;
      line.pop_back();
      const Cursor at = screen.cursor();
      // Steps back, blanks the last character and steps back again so the next character
      // overwrites it.
      screen.locate(at.row, at.column - 1);
      screen.write(' ');
      screen.locate(at.row, at.column - 1);
      continue;
    }
    if (key.isExtended() || key.code < kFirstPrintable) {
      devices.bell();
      continue;
    }
    add(static_cast<char>(key.code));
  }
  screen.showCursor(false);
  screen.endLine();
  return line;
}

}  // namespace tembrola::platform
