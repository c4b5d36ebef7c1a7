// A print run's command still at work when the program is told to end (the terminal closed,
// a kill): it is ended as Esc at the wait ends it, never left running behind the program.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "monthprint/printer_wait.h"
#include "platform/devices.h"
#include "platform/headless.h"
#include "platform/printer.h"
#include "shell/app.h"
#include "shell/main_flow.h"
#include "shell/today.h"
#include "support/temp_folder.h"
#include "tables/table_engine.h"

namespace tembrola::monthprint {
namespace {

// The process id the command wrote, once it did (0 after the time allowed).
pid_t pidWritten(const std::filesystem::path& file) {
  for (int look = 0; look < 500; ++look) {
    const std::string text = testing::fileBytes(file);
    if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::stol(text));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return 0;
}

class EndSignalWhilePrinting : public ::testing::TestWithParam<int> {};

TEST_P(EndSignalWhilePrinting, EndsThePrinterCommandAsEscDoes) {
  testing::TempFolder folder;
  const auto pidFile = folder.path() / "command.pid";
  platform::DestinationPrinter port("|echo $$ > '" + pidFile.string() + "'; exec sleep 60");
  platform::HeadlessConsole console;
  platform::Devices devices(console, console, port, folder.path());
  tables::TableEngine engine(folder.path());
  shell::App app(devices, engine, shell::makeToday("06-15-1991"));

  port.write("page\r\n");
  port.endRun();
  const pid_t command = pidWritten(pidFile);
  ASSERT_GT(command, 0);
  console.endAfterKeys(GetParam());
  shell::StepTable steps;
  steps.on(shell::Step::kCommandLoop, [](shell::App& app) {
    waitForPrinterCommand(app);
    return shell::Step::kEnd;
  });

  EXPECT_EQ(shell::runMainFlow(app, shell::Step::kCommandLoop, steps), 128 + GetParam());
  EXPECT_FALSE(port.commandRunning());
  EXPECT_NE(::kill(command, 0), 0) << "the printer command still runs";
  port.stopCommand();  // whatever the outcome, nothing is left behind by the test
}

INSTANTIATE_TEST_SUITE_P(HangUpAndTerminate, EndSignalWhilePrinting, ::testing::Values(SIGHUP, SIGTERM));

}  // namespace
}  // namespace tembrola::monthprint
