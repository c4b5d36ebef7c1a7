#include "platform/headless.h"

#include "platform/device_error.h"

namespace tembrola::platform {

void HeadlessConsole::type(std::string_view text) {
  for (char c : text) press(Key::character(static_cast<std::uint8_t>(c)));
}

std::string HeadlessConsole::takePaste() {
  if (pastes_.empty()) return {};
  std::string text = std::move(pastes_.front());
  pastes_.pop_front();
  return text;
}

void HeadlessConsole::present(const Screen&) { ++presents_; }

std::optional<Key> HeadlessConsole::pollKey() {
  if (endSignal() != 0 || keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  ++consumed_;
  return key;
}

std::optional<Key> HeadlessConsole::waitKey(std::chrono::milliseconds) {
  if (endSignal() != 0) return std::nullopt;
  if (keys_.empty()) throw ScriptEnded();
  return pollKey();
}

void CapturePrinter::write(std::string_view bytes) {
  if (failures_ > 0) {
    --failures_;
    throw DeviceError(failNumber_, "printer problem (scripted)");
  }
  bytes_.append(bytes);
}

}  // namespace tembrola::platform
