// The error handler of device and file statements, and the ways the program ends.
//
// A statement that can fail runs inside guarded(): when it raises a DeviceError the
// handler tells the user on row 24 and then retries the statement, halts the running
// operation (HaltRequested unwinds to the flow loop) or ends the program (ProgramEnds).
// An error number the handler does not recognise ends the program with FatalError.
#pragma once

#include <string>
#include <utility>

#include "platform/device_error.h"
#include "shell/app.h"

namespace tembrola::shell {

// The user chose "H": abandon the running operation.
struct HaltRequested {};

// The program ends with this exit status; the terminal is restored on the way out.
struct ProgramEnds {
  int status;
};

// An error the handler does not recognise: the program ends and says so on standard error.
struct FatalError {
  int number;
  std::string message;
};

enum class ErrorClass { kPrinter, kFile, kDisk, kUnrecognised };
ErrorClass classify(int errorNumber);

// Reports the error on row 24 and returns when the statement is to be tried again;
// otherwise throws HaltRequested, ProgramEnds or FatalError.
void handleDeviceError(App& app, const platform::DeviceError& error);

// Runs a device or file statement under the error handler.
template <class Statement>
decltype(auto) guarded(App& app, Statement&& statement) {
  for (;;) {
    try {
      return std::forward<Statement>(statement)();
    } catch (const platform::DeviceError& error) {
      handleDeviceError(app, error);
    }
  }
}

// Exit status of the ways out.
inline constexpr int kStatusNormal = 0;
inline constexpr int kStatusError = 1;

// "Exit Error:", the 15 characters of the current file name, "-" and the result code; waits
// for a key and ends the program.
[[noreturn]] void exitError(App& app, int resultCode);
// Closes and deletes the work file, then ends the program.
[[noreturn]] void endProgram(App& app, int status);
// The directory's exit command: save the directory, then end the program.
[[noreturn]] void exitProgram(App& app);

}  // namespace tembrola::shell
