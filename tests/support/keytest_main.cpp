// The key test program: shows line-drawing characters and colours through the terminal
// backend, then reports each key it receives, so that the terminal tests (tmux) and the idle
// benchmark can watch a real terminal. Row 12 shows the last key ("KEY 13", "KEY 0+59"),
// row 13 how many keys came, row 14 the key's character as the screen shows it.
//
// With --typing it reads keys as a field being edited does (KeyContext::kTyping: Esc and a
// letter in one read are Alt + the letter); without, as lists and prompts do.
//
// A letter pressed twice in a row acts: "qq" ends normally (restoring the terminal twice),
// "xx" ends through std::exit, "ff" ends through TerminalConsole::endFatally, "cc" shows or
// hides the cursor. An end signal (SIGTERM, SIGHUP, SIGINT) ends it as the program does:
// the terminal given back, "tembrola_keytest: ended by signal N" on standard output, exit
// status 128 + N.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "platform/colour.h"
#include "platform/screen.h"
#include "platform/terminal_console.h"

namespace {

using namespace tembrola::platform;

constexpr int kTitleRow = 1;
constexpr int kBoxTop = 3;
constexpr int kBoxBottom = 5;
constexpr int kBoxLeft = 1;
constexpr int kBoxRight = 20;
constexpr int kColourRow = 7;
constexpr int kBlinkRow = 8;
constexpr int kGlyphRow = 9;
constexpr int kKeyRow = 12;
constexpr int kCountRow = 13;
constexpr int kCharacterRow = 14;
constexpr int kCursorRow = 15;
constexpr int kCursorColumn = 5;
constexpr int kHintRow = 20;

// Code page 437 frame characters.
constexpr char kTopLeft = '\xDA';      // 218
constexpr char kHorizontal = '\xC4';   // 196
constexpr char kTopRight = '\xBF';     // 191
constexpr char kVertical = '\xB3';     // 179
constexpr char kBottomLeft = '\xC0';   // 192
constexpr char kBottomRight = '\xD9';  // 217
// Arrows up, down, right, left; light, medium, dark shade, full block; bullet; square.
constexpr std::string_view kGlyphs = "\x18\x19\x1A\x1B\xB0\xB1\xB2\xDB\x07\xFE";

constexpr auto kIdleWait = std::chrono::hours(1);
constexpr int kStdExitStatus = 3;
constexpr int kSignalExitBase = 128;
constexpr unsigned char kFirstPrintable = 32;

void drawBox(Screen& screen) {
  const int inner = kBoxRight - kBoxLeft - 1;
  screen.locate(kBoxTop, kBoxLeft);
  screen.write(kTopLeft + std::string(inner, kHorizontal) + kTopRight);
  for (int row = kBoxTop + 1; row < kBoxBottom; ++row) {
    screen.locate(row, kBoxLeft);
    screen.write(kVertical + std::string(inner, ' ') + kVertical);
  }
  screen.locate(kBoxTop + 1, kBoxLeft + 2);
  screen.write("Box");
  screen.locate(kBoxBottom, kBoxLeft);
  screen.write(kBottomLeft + std::string(inner, kHorizontal) + kBottomRight);
}

void drawTemplate(Screen& screen) {
  screen.setColour(kWhite, kBlack);
  screen.clear();
  screen.locate(kTitleRow, 1);
  screen.write("Tembrola key test");
  drawBox(screen);
  screen.setColour(kYellow, kBlue);
  screen.locate(kColourRow, 1);
  screen.write("Yellow on blue");
  screen.setColour(kBlinkingWhite, kRed);
  screen.locate(kBlinkRow, 1);
  screen.write("Blink");
  screen.setColour(kWhite, kBlack);
  screen.locate(kGlyphRow, 1);
  screen.write(kGlyphs);
  screen.locate(kHintRow, 1);
  screen.write("Press q twice to end.");
  // The last cell of the screen, which terminals make awkward to draw.
  screen.putCell(screen.activePage(), kRows, kColumns, static_cast<std::uint8_t>(kBottomRight),
                 makeAttribute(kBrightWhite, kBlack));
  screen.locate(kCursorRow, kCursorColumn, true);
}

std::string describe(const Key& key) {
  if (key.isExtended()) return "KEY 0+" + std::to_string(static_cast<int>(key.scan));
  return "KEY " + std::to_string(key.code);
}

void writeRow(Screen& screen, int row, const std::string& text) {
  screen.locate(row, 1);
  screen.write(text + std::string(kColumns - text.size(), ' '));
}

void showKey(Screen& screen, const Key& key, int count) {
  const Cursor cursor = screen.cursor();
  writeRow(screen, kKeyRow, describe(key));
  writeRow(screen, kCountRow, "COUNT " + std::to_string(count));
  std::string character = "CHAR ";
  if (!key.isExtended() && key.code >= kFirstPrintable) character.push_back(static_cast<char>(key.code));
  writeRow(screen, kCharacterRow, character);
  screen.locate(cursor.row, cursor.column, cursor.visible);
}

int run(KeyContext context) {
  TerminalConsole console;
  console.setKeyContext(context);
  Screen screen;
  drawTemplate(screen);
  int count = 0;
  Key previous{};  // no key arrives as 0 + kNone, so this matches none
  for (;;) {
    console.present(screen);
    const std::optional<Key> key = console.waitKey(kIdleWait);
    if (const int signal = console.endSignal(); signal != 0) {
      console.restore();
      std::printf("tembrola_keytest: ended by signal %d\n", signal);
      return kSignalExitBase + signal;
    }
    if (!key) continue;
    showKey(screen, *key, ++count);
    const bool twice = previous == *key;
    previous = twice ? Key{} : *key;  // a third press starts a new pair
    if (!twice) continue;
    if (key->is('q')) {
      console.restore();  // and the destructor restores once more, harmlessly
      return EXIT_SUCCESS;
    }
    if (key->is('x')) std::exit(kStdExitStatus);
    if (key->is('f')) TerminalConsole::endFatally("the key test was asked to end fatally");
    if (key->is('c')) screen.showCursor(!screen.cursor().visible);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool typing = argc > 1 && std::string_view(argv[1]) == "--typing";
  if (!TerminalConsole::stdioIsTerminal()) {
    std::fputs("tembrola_keytest: needs a terminal\n", stderr);
    return EXIT_FAILURE;
  }
  try {
    return run(typing ? KeyContext::kTyping : KeyContext::kCommands);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tembrola_keytest: %s\n", e.what());
    return EXIT_FAILURE;
  }
}
