// The headless backend of the tests: the same screen model, a scripted key queue, a
// settable clock, and the bells and printer bytes captured. When the program waits for a
// key and the script has run out, waiting raises ScriptEnded, which ends the run under test.
// Besides keys, the script may hold bytes as a terminal sends them in one read: they are
// decoded as the terminal backend decodes them, in the key context the program has set.
#pragma once

#include <deque>
#include <exception>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/printer.h"

namespace tembrola::platform {

struct ScriptEnded : std::exception {
  const char* what() const noexcept override { return "the key script ran out"; }
};

class HeadlessConsole : public Console, public Clock {
 public:
  // Keys to deliver, in order.
  void press(Key key) { script_.push_back({key, {}, false}); }
  void press(ScanCode scan) { press(Key::extended(scan)); }
  void press(std::uint8_t code) { press(Key::character(code)); }
  // Bytes a terminal sends in one read (Esc and a letter together, a key's sequence, UTF-8
  // text); what they decode to comes next, the bell for what the decoder refuses.
  void receive(std::string bytes) { script_.push_back({Key{}, std::move(bytes), true}); }
  // Each byte of the text as one key (code page 437 bytes; use utf8ToCp437 for others).
  void type(std::string_view text);
  // A paste of the text (code page 437, as the terminal backend hands it on) as the next key.
  void paste(std::string text) {
    press(ScanCode::kPaste);
    pastes_.push_back(std::move(text));
  }
  std::size_t pendingKeys() const { return script_.size(); }
  // Acts as a SIGHUP or SIGTERM arriving once the scripted keys before it are read.
  void endAfterKeys(int signal) {
    endAfter_ = consumed_ + script_.size();
    endSignal_ = signal;
  }

  void setDate(std::string mmddyyyy) { date_ = std::move(mmddyyyy); }
  void setTime(std::string hhmmss) { time_ = std::move(hhmmss); }

  int bells() const { return bells_; }
  int presents() const { return presents_; }

  void present(const Screen& screen) override;
  std::optional<Key> pollKey() override;
  std::optional<Key> waitKey(std::chrono::milliseconds timeout) override;
  void bell() override { ++bells_; }
  void setKeyContext(KeyContext context) override { reader_.setContext(context); }
  std::string takePaste() override;
  int endSignal() const override { return consumed_ >= endAfter_ ? endSignal_ : 0; }

  std::string dateText() override { return date_; }
  std::string timeText() override { return time_; }
  std::chrono::milliseconds untilNextMinute() override { return std::chrono::seconds(60); }

 private:
  struct Scripted {
    Key key;
    std::string bytes;  // of a read
    bool isRead = false;
  };
  std::optional<Key> decodedKey();  // the next key of the bytes received, if any

  std::deque<Scripted> script_;
  KeyReader reader_;
  std::deque<std::string> pastes_;  // the texts of the kPaste keys in keys_
  std::string date_ = "06-15-1991";
  std::string time_ = "09:30:00";
  int bells_ = 0;
  int presents_ = 0;
  std::size_t consumed_ = 0;  // keys and reads taken so far
  std::size_t endAfter_ = 0;  // the end signal counts once this many keys were read
  int endSignal_ = 0;
};

// Printer bytes kept in memory; failNext makes the next writes fail with an error number.
class CapturePrinter : public PrinterPort {
 public:
  void write(std::string_view bytes) override;
  void endRun() override { ++runs_; }
  void failNext(int errorNumber, int times = 1) {
    failNumber_ = errorNumber;
    failures_ = times;
  }
  const std::string& bytes() const { return bytes_; }
  void clear() { bytes_.clear(); }
  int runs() const { return runs_; }

 private:
  std::string bytes_;
  int failNumber_ = 0;
  int failures_ = 0;
  int runs_ = 0;
};

}  // namespace tembrola::platform
