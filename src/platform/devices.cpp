#include "platform/devices.h"

namespace tembrola::platform {

namespace {
constexpr std::chrono::milliseconds kNoLimit{-1};
constexpr std::uint8_t kFirstPrintable = 32;
}  // namespace

void Devices::checkEndSignal() const {
  if (const int signal = console.endSignal(); signal != 0) throw EndRequested{signal};
}

Key Devices::waitKey() {
  for (;;) {
    checkEndSignal();
    console.present(screen);
    if (auto key = console.waitKey(kNoLimit)) return *key;
  }
}

std::optional<Key> Devices::waitKeyFor(std::chrono::milliseconds timeout) {
  checkEndSignal();
  console.present(screen);
  auto key = console.waitKey(timeout);
  checkEndSignal();
  return key;
}

std::optional<Key> Devices::pollKey() {
  checkEndSignal();
  console.present(screen);
  auto key = console.pollKey();
  checkEndSignal();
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
  for (;;) {
    const Key key = devices.waitKey();
    if (key.is(kEnter)) break;
    if (key.is(kBackspace)) {
      if (line.empty()) continue;
      line.pop_back();
      const Cursor at = screen.cursor();
      screen.locate(at.row, at.column - 1);
      screen.write(' ');
      screen.locate(at.row, at.column - 1);
      continue;
    }
    const bool roomOnRow = screen.cursor().column < kColumns;
    if (key.isExtended() || key.code < kFirstPrintable || !roomOnRow || line.size() >= maxLength) {
      devices.bell();
      continue;
    }
    line.push_back(static_cast<char>(key.code));
    screen.write(static_cast<char>(key.code));
  }
  screen.showCursor(false);
  screen.endLine();
  return line;
}

}  // namespace tembrola::platform
