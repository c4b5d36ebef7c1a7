/*
 * Reports device errors on the bottom row and ends the program. classify sorts an error number
 * into printer, file and disk troubles; handleDeviceError throws FatalError for any other number,
 * otherwise rings the bell, shows a blinking message and waits for a key. Printer and disk
 * messages are then erased and the call returns unless the key folds to 'H'; a file error ends the
 * program. exitError, exitProgram and endProgram all finish by throwing ProgramEnds, so none of
 * them returns.
 */
#include "shell/error_recovery.h"

#include "platform/colour.h"
#include "shell/key_routines.h"
#include "shell/save_problem.h"
#include "tables/table_engine.h"

namespace tembrola::shell {

namespace {
constexpr int kMessageRow = 24;
constexpr int kMessageColumn = 2;
constexpr int kMessageWidth = 78;

void startMessage(App& app) {
  platform::Screen& screen = app.io.screen;
  screen.locate(kMessageRow, kMessageColumn, false);
  screen.setColour(platform::kBlinkingYellow, platform::kBlack);
  app.io.bell();
}

// Blanks the message while its colour is still set, and only then restores white on black for what
// is written next.
void eraseMessage(App& app) {
  platform::Screen& screen = app.io.screen;
  screen.locate(kMessageRow, kMessageColumn, false);
  screen.write(std::string(kMessageWidth, ' '));
  screen.setColour(platform::kWhite, platform::kBlack);
}
}  // namespace

ErrorClass classify(int errorNumber) {
  using namespace platform::error_number;
  switch (errorNumber) {
    case kDeviceTimeout: case kDeviceFault: case kDeviceUnavailable: return ErrorClass::kPrinter;
    case kFileNotFound: case kBadFileName: case kPathNotFound: return ErrorClass::kFile;
    case kDiskNotReady: return ErrorClass::kDisk;
    default: return ErrorClass::kUnrecognised;
  }
}

void handleDeviceError(App& app, const platform::DeviceError& error) {
  platform::Screen& screen = app.io.screen;
  const ErrorClass kind = classify(error.number());
  if (kind == ErrorClass::kUnrecognised) throw FatalError{error.number(), error.what()};

  startMessage(app);
  switch (kind) {
    case ErrorClass::kPrinter:
      screen.write("PRINTER Problem ");
      screen.writeNumber(error.number());
      screen.write(" - Hit Enter to Continue OR 'H' to Halt");
      break;
    case ErrorClass::kFile:
      screen.write("** ERROR ");
      screen.writeNumber(error.number());
      screen.write(" - File Problem");
      screen.endLine();
      // The message stays on screen until a key comes; the program then ends with the error status
      // instead of returning.
      app.io.waitKey();
      // Files close as the program unwinds; the work file stays on disk.
      throw ProgramEnds{kStatusError};
    default:
      screen.write("DISK DRIVE Not Ready ");
      screen.writeNumber(error.number());
      screen.write(" - Ready & Hit Enter");
      break;
  }
  const platform::Key key = app.io.waitKey();
  eraseMessage(app);
  if (foldKey(key) == 'H') throw HaltRequested{};
}

void exitError(App& app, int resultCode) {
  platform::Screen& screen = app.io.screen;
  screen.write("Exit Error:");
  screen.write(App::padded(app.currentFileName, kFileNameWidth));
  screen.write("-");
  screen.writeNumber(resultCode);
  screen.endLine();
  app.io.waitKey();
  endProgram(app, kStatusError);
}

void endProgram(App& app, int status) {
  // The work file is closed and deleted inside guarded before the pointer is released, and
  // ProgramEnds is thrown whether or not a work file was open.
  if (app.workFile) {
    guarded(app, [&] { app.workFile->closeAndDelete(); });
    app.workFile.reset();
  }
  throw ProgramEnds{status};
}

void exitProgram(App& app) {
  app.currentFileName = App::padded("TEMBROLA.DIR", kFileNameWidth);
  std::string name = app.currentFileName;
  saveOrAsk(app, kDirectoryTable, name, false);
  endProgram(app, kStatusNormal);
}

}  // namespace tembrola::shell
