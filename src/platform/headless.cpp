/*
 * Implements the scripted console and the capturing printer. pollKey first hands out keys decoded
 * from received bytes, then takes script entries one at a time, counting each in consumed_, which
 * also decides when endSignal starts reporting. waitKey throws ScriptEnded only when neither the
 * script nor the reader holds anything.
 */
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

std::optional<Key> HeadlessConsole::decodedKey() {
  // Every read is whole: what it holds is decided as it stands.
  while (auto decoded = reader_.next(true)) {
    switch (decoded->kind) {
      case DecodedKey::Kind::kKey: return decoded->key;
      case DecodedKey::Kind::kPaste:
        // Texts from paste() are queued as soon as they are scripted, so this one goes in front,
        // where the next takePaste finds it.
        pastes_.push_front(std::move(decoded->text));
        return decoded->key;
      case DecodedKey::Kind::kRefused: bell(); break;
      case DecodedKey::Kind::kIgnored:
      case DecodedKey::Kind::kIncomplete: break;
    }
  }
  return std::nullopt;
}

std::optional<Key> HeadlessConsole::pollKey() {
  if (endSignal() != 0) return std::nullopt;
  for (;;) {
    if (auto key = decodedKey()) return key;
    if (script_.empty()) return std::nullopt;
    Scripted next = std::move(script_.front());
    script_.pop_front();
    ++consumed_;
    if (!next.isRead) return next.key;
    reader_.add(next.bytes);
  }
}

std::optional<Key> HeadlessConsole::waitKey(std::chrono::milliseconds) {
  if (endSignal() != 0) return std::nullopt;
  if (script_.empty() && !reader_.waiting()) throw ScriptEnded();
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
