// Pastes at the devices' key routines: only the places that take typed text take one; every
// other key wait drops it with one bell, so a paste is never a command.
#include <gtest/gtest.h>

#include <string>

#include "platform/devices.h"
#include "platform/headless.h"
#include "support/screen_text.h"
#include "support/temp_folder.h"

namespace tembrola::platform {
namespace {

// Each test gets a fresh folder, a headless console used in both console roles, and a capture
// printer. `devices` is declared last so that the members it is built from are constructed before
// it.
class DevicesPasteTest : public ::testing::Test {
 protected:
  testing::TempFolder folder;
  HeadlessConsole console;
  CapturePrinter printer;
  Devices devices{console, console, printer, folder.path()};
};

// The paste holds a carriage return, yet `waitKey` drops all of it with a single bell and returns
// the following key, 'x'. The bell count rises by one per paste, not one per pasted character.
TEST_F(DevicesPasteTest, AKeyWaitDropsAPasteWithOneBellAndReturnsTheNextKey) {
  console.paste("C\rDyson V8");
  console.press('x');
  EXPECT_EQ(devices.waitKey(), Key::character('x'));
  EXPECT_EQ(console.bells(), 1);

  console.paste("y");
  console.press('n');
  EXPECT_EQ(devices.waitKeyFor(std::chrono::seconds(60)), Key::character('n'));
  EXPECT_EQ(console.bells(), 2);

  // `pollKey` with only a paste pending returns nothing but still rings. The key pressed
  // afterwards comes back on the next poll.
  console.paste("q");
  EXPECT_EQ(devices.pollKey(), std::nullopt);
  EXPECT_EQ(console.bells(), 3);
  console.press('z');
  EXPECT_EQ(devices.pollKey(), Key::character('z'));
}

// Unlike the key waits, `waitInput` passes the paste on whole and rings no bell. A keypress after
// it comes back as an ordinary key.
TEST_F(DevicesPasteTest, WaitInputHandsOnThePasteWithItsText) {
  console.paste("Book flights Cyprus trip");
  const Input input = devices.waitInput();
  EXPECT_TRUE(input.isPaste());
  EXPECT_EQ(input.pasted, "Book flights Cyprus trip");
  EXPECT_EQ(console.bells(), 0);
  console.press('a');
  EXPECT_FALSE(devices.waitInput().isPaste());
}

TEST_F(DevicesPasteTest, ATypedLineTakesAPasteAsTypedTextUpToItsLimit) {
  struct Case {
    std::string pasted;
    std::size_t maxLength;
    std::string line;
    int bells;
  };
  // With limit 9, "Call Lucy re: party" keeps its first nine characters, "Call Lucy", and the cut
  // rings once. An empty paste gives an empty line and no bell.
  for (const Case& c : {Case{"Home Work", 20, "Home Work", 0}, Case{"Call Lucy re: party", 9, "Call Lucy", 1},
                        Case{"", 5, "", 0}}) {
    SCOPED_TRACE(c.pasted);
    const int bellsBefore = console.bells();
    // The screen is cleared and the cursor placed at row 5, column 1, so the prompt starts the
    // row. `rowText` then reads 7 columns for "Title: " plus the line's length.
    devices.screen.clear();
    devices.screen.locate(5, 1);
    console.paste(c.pasted);
    console.press(kEnter);
    EXPECT_EQ(readLine(devices, "Title: ", c.maxLength), c.line) << "Enter ended the line, not the paste";
    EXPECT_EQ(console.bells() - bellsBefore, c.bells);
    EXPECT_EQ(testing::rowText(devices.screen, 5, 1, 7 + static_cast<int>(c.line.size())), "Title: " + c.line);
  }
}

TEST_F(DevicesPasteTest, ATypedLineStopsAPasteAtTheRowsEnd) {
  // The prompt "> " takes columns 70 and 71. The line then takes only "01234567" from the paste,
  // and the rest is dropped with one bell.
  devices.screen.locate(3, 70);
  console.paste("0123456789ABCDEF");
  console.press(kEnter);
  EXPECT_EQ(readLine(devices, "> "), "01234567");
  EXPECT_EQ(console.bells(), 1);
}

}  // namespace
}  // namespace tembrola::platform
