// Printing and printer setup reached the way a user reaches them, through the whole
// program flow on the headless backend: P at the directory prompt, F3 on the entries
// screen. Keys typed ahead are read by printing's keyboard checks, as on a real keyboard.
#include <gtest/gtest.h>

#include <string>

#include "support/program_run.h"
#include "support/screen_text.h"

namespace tembrola::monthprint {
namespace {

using platform::ScanCode;
using testing::rowText;

class PrintProgramTest : public testing::ProgramFixture {
 protected:
  // A new calendar "Garden Club", opened from the directory.
  void createAndOpenCalendar() {
    console.type("c");
    console.type("Garden Club");
    console.press(platform::kEnter);
    console.type("1");
  }

  std::size_t lineCount() const {
    std::size_t count = 0;
    for (std::size_t at = 0; (at = printer.bytes().find("\r\n", at)) != std::string::npos; at += 2) ++count;
    return count;
  }
};

TEST_F(PrintProgramTest, PAtTheDirectoryPromptChoosesAPrinterForTheNextPrint) {
  console.type("p");
  console.type("2");
  createAndOpenCalendar();
  console.press(ScanCode::kF3);
  console.press(platform::kEnter);  // June 1991, one month
  EXPECT_FALSE(run().has_value());  // the keys ran out on the entries screen
  EXPECT_EQ(app->settings.printerCodes, "\x0F\x1B" "0");
  ASSERT_EQ(lineCount(), 66u);
  // Of the three codes only "0" takes a print position: 48 blanks bring the title to 50.
  EXPECT_EQ(printer.bytes().substr(0, 3 + 48 + 11), "\x0F\x1B" "0" + std::string(48, ' ') + "Garden Club");
  EXPECT_NE(printer.bytes().find("**** June, 1991 ****"), std::string::npos);
}

TEST_F(PrintProgramTest, EscTypedAheadStopsPrintingAtTheFirstCheck) {
  createAndOpenCalendar();
  console.press(ScanCode::kF3);
  console.press(platform::kEnter);
  console.press(platform::kEscape);  // read after the first day: nothing is sent
  EXPECT_FALSE(run().has_value());
  EXPECT_EQ(printer.bytes(), "");
  EXPECT_EQ(printer.runs(), 1);
  // Back on the entries screen, which took no Esc of its own (no leave box).
  EXPECT_EQ(rowText(screen(), 2, 4, 14), "Garden Club");
}

}  // namespace
}  // namespace tembrola::monthprint
