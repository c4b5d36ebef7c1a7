// The first parallel printer: a byte sink, and the output layer above it that ends every
// line with CR LF and starts a new line by itself after 178 printable characters.
//
// The destination is "LPT1.PRN" in the data folder (bytes appended), or what the
// environment variable TEMBROLA_PRINTER names: a path (a file or a device), or "|command"
// to pipe each print run into a command. Failures are raised as DeviceError 68 (cannot
// open), 25 (a write failed) or 24 (a write blocked for more than 10 seconds).
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace tembrola::platform {

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Sends bytes unchanged; opens the destination first if this run has not yet done so.
  virtual void write(std::string_view bytes) = 0;
  // Ends a print run: the destination is closed (a pipe's command then finishes).
  virtual void endRun() = 0;

  // After endRun: true while the command of a piped run still works on what it was sent.
  virtual bool commandRunning() { return false; }
  // Waits up to `timeout` for that command to end; true once it has ended.
  virtual bool awaitCommand(std::chrono::milliseconds /*timeout*/) { return true; }
  // Stops that command: asked to end, then killed if it lingers.
  virtual void stopCommand() {}
  // The destination as named (a path or "|command"); empty for a port without a name.
  virtual std::string destinationName() const { return {}; }
};

// The destination named by TEMBROLA_PRINTER, or LPT1.PRN in the data folder.
std::string printerDestination(const std::filesystem::path& dataFolder);

class DestinationPrinter : public PrinterPort {
 public:
  explicit DestinationPrinter(std::string destination,
                              std::chrono::milliseconds writeTimeout = std::chrono::seconds(10));
  ~DestinationPrinter() override;
  DestinationPrinter(const DestinationPrinter&) = delete;
  DestinationPrinter& operator=(const DestinationPrinter&) = delete;

  void write(std::string_view bytes) override;
  // Closes the destination without waiting for a command to finish its work.
  void endRun() override;
  bool commandRunning() override { return child_ > 0; }
  bool awaitCommand(std::chrono::milliseconds timeout) override;
  void stopCommand() override;
  std::string destinationName() const override { return destination_; }
  // The exit status of the last command that ended (128 + the signal's number for one a
  // signal ended), so that a printer command that failed is not taken for a print; 0 when
  // none has ended yet.
  int lastCommandStatus() const { return lastCommandStatus_; }

 private:
  void open();
  // Waits until the destination takes bytes again: true when it may, false on a poll
  // failure; raises error 24 after writeTimeout_.
  bool waitForRoom();
  std::string destination_;
  std::chrono::milliseconds writeTimeout_;
  int fd_ = -1;
  int child_ = -1;  // the command of a "|command" destination
  int lastCommandStatus_ = 0;
};

// The output layer: print positions advance on characters from code 32 up; a carriage
// return resets them, a backspace steps back one. After the position `width` is filled a
// CR LF goes out by itself.
class PrinterOutput {
 public:
  static constexpr int kLineWidth = 178;
  explicit PrinterOutput(PrinterPort& port, int width = kLineWidth) : port_(port), width_(width) {}

  // Sends text and then CR LF. A failed line can be sent again whole.
  void printLine(std::string_view text);
  PrinterPort& port() { return port_; }
  // Adds text and CR LF to the bytes kept for the next sendCollected(), so that a whole
  // page goes out in one write.
  void collectLine(std::string_view text);
  // Sends the collected bytes in one write; after a failure they stay collected, to be
  // sent again whole.
  void sendCollected();
  // Ends the run; bytes collected but not sent are dropped.
  void endRun() {
    collected_.clear();
    port_.endRun();
    position_ = 0;
  }
  std::string destinationName() const { return port_.destinationName(); }

 private:
  // Appends text with the line ends the output layer adds, counting from position_.
  void appendLine(std::string& bytes, std::string_view text) const;
  PrinterPort& port_;
  int width_;
  int position_ = 0;  // printable characters since the last line end
  std::string collected_;
};

}  // namespace tembrola::platform
