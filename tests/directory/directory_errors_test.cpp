#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/colour.h"
#include "shell/error_recovery.h"
#include "support/program_run.h"
#include "support/screen_text.h"

namespace tembrola::directory {
namespace {

using testing::rowText;

class DirectoryErrors : public testing::ProgramFixture {};

TEST_F(DirectoryErrors, DeletingACalendarWhoseFileIsMissingEndsAsAFileProblem) {
  console.type("c");
  console.type("Lost");
  console.press(platform::kEnter);
  ASSERT_FALSE(run().has_value());
  std::filesystem::remove(file("TEMBROL1.DTE"));
  const auto stamp = std::filesystem::last_write_time(file("TEMBROLA.DIR"));

  console.type("d1y");
  console.press(platform::kEnter);  // answers the file problem
  EXPECT_EQ(run(program::stepTable(), shell::Step::kDirectoryPrompt), std::optional<int>(1));
  EXPECT_EQ(rowText(screen(), 24, 2, 29), "** ERROR  53  - File Problem");
  EXPECT_EQ(testing::colourAt(screen(), 24, 2), (testing::CellColour{platform::kBlinkingYellow, platform::kBlack}));
  EXPECT_GE(console.bells(), 1);
  EXPECT_EQ(std::filesystem::last_write_time(file("TEMBROLA.DIR")), stamp);  // the directory is unchanged
  EXPECT_TRUE(std::filesystem::exists(file("WORK.DAT")));                     // the work file stays
}

TEST_F(DirectoryErrors, RenamingOntoAnExistingCalendarFileIsAnUnrecognisedError) {
  std::ofstream(file("TEMBROL1.DTE")) << "left over";
  console.type("c");
  try {
    run();
    FAIL() << "the program went on";
  } catch (const shell::FatalError& error) {
    EXPECT_EQ(error.number, 58);
  }
  EXPECT_EQ(testing::fileSize(file("TEMBROL1.DTE")), 9u);  // nothing was overwritten
}

}  // namespace
}  // namespace tembrola::directory
