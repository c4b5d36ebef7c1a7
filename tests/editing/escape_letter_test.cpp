// Esc and a letter as terminals send them, on each kind of screen: in one read (how most
// terminals send Alt + the letter) and in two reads (Esc typed, then the letter). While a
// field is being edited the read together is Alt + the letter: Alt+D the date, any other the
// bell, the typing kept. Everywhere else it is Esc and then the letter, as typed apart.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/key.h"
#include "support/program_run.h"
#include "support/screen_text.h"

namespace tembrola::testing {
namespace {

using platform::HeadlessConsole;
using platform::kEnter;
using platform::ScanCode;

// What the screen shows once the keys have run out.
struct Outcome {
  std::vector<std::string> shows;   // texts somewhere on the screen
  std::vector<std::string> absent;  // texts nowhere on the screen
  int bells = 0;                    // bells in the whole run
  std::optional<int> status;        // the program ended with this status
};

struct EscapeCase {
  std::string name;
  std::function<void(HeadlessConsole&)> reach;  // keys from the directory (calendar 1 "Work") to the screen
  std::string bytes;                            // Esc and a letter
  std::function<void(HeadlessConsole&)> after;  // keys after the bytes
  Outcome together;                             // the bytes in one read
  Outcome apart;                                // Esc in one read, the letter in the next
};

void none(HeadlessConsole&) {}
void keys(HeadlessConsole& console, const std::string& text) { console.type(text); }
// Typed into a field where one is open; the entries screen ignores these letters.
void typeZz(HeadlessConsole& console) { console.type("zz"); }

constexpr const char* kDirectoryPrompt = "Enter Calendar Number or Option:";
constexpr const char* kEntriesScreen = "Maximum: 500";
constexpr const char* kPrintDialog = "Enter the Starting Month & Year and Number of months to be printed.";

const std::vector<EscapeCase> kCases = {
    {"EntryFormAltC", [](HeadlessConsole& c) { keys(c, "1a"); }, "\033c", none,
     {{"░░░ │T│"}, {"CLEAN (y/N)"}, 1, {}},
     {{"CLEAN (y/N)"}, {}, 0, {}}},
    {"EntryFormAltD", [](HeadlessConsole& c) { keys(c, "1a06/20t"); }, "\033d", none,  // in the event field
     {{"06/15/91"}, {}, 0, {}},
     {{kEntriesScreen}, {"06/15/91"}, 0, {}}},
    {"EntryFormAltDigit", [](HeadlessConsole& c) { keys(c, "1a"); }, "\0335", typeZz,
     {{"zz"}, {}, 1, {}},
     {{kEntriesScreen}, {"zz"}, 0, {}}},
    {"TitlePromptAltQ", [](HeadlessConsole& c) { keys(c, "c"); }, "\033q", [](HeadlessConsole& c) { c.press(kEnter); },
     {{"2-                             │"}, {"2-q"}, 1, {}},
     {{"2-q"}, {}, 1, {}}},  // Esc on a title line is refused with the bell, then q is typed
    {"PrintDialogAltQ", [](HeadlessConsole& c) { keys(c, "1"); c.press(ScanCode::kF3); }, "\033q", none,
     {{kPrintDialog}, {}, 1, {}},
     {{kEntriesScreen}, {kPrintDialog}, 0, {}}},
    {"EntriesListEscY", [](HeadlessConsole& c) { keys(c, "1"); }, "\033y", none,
     {{kDirectoryPrompt}, {kEntriesScreen}, 0, {}},
     {{kDirectoryPrompt}, {kEntriesScreen}, 0, {}}},
    {"LeaveBoxEscY", [](HeadlessConsole& c) { keys(c, "1"); c.press(platform::kEscape); }, "\033y", none,
     {{kEntriesScreen}, {"Continue...(y/N)"}, 0, {}},
     {{kEntriesScreen}, {"Continue...(y/N)"}, 0, {}}},
    {"NumberPromptEsc1", [](HeadlessConsole& c) { keys(c, "d"); }, "\0331", none,
     {{kEntriesScreen}, {}, 0, {}},
     {{kEntriesScreen}, {}, 0, {}}},
    {"DirectoryPromptEscX", none, "\033x", none,
     {{}, {}, 0, 0},
     {{}, {}, 0, 0}},
};

struct Param {
  EscapeCase escape;
  bool together;
};

void PrintTo(const Param& param, std::ostream* out) {
  *out << param.escape.name << (param.together ? " in one read" : " apart");
}

class EscapeAndLetter : public ProgramFixture, public ::testing::WithParamInterface<Param> {
 protected:
  std::string screenText() {
    std::string text;
    for (int row = 1; row <= platform::kRows; ++row) text += rowText(screen(), row) + "\n";
    return text;
  }
};

TEST_P(EscapeAndLetter, IsAltLetterOnlyWhileAFieldIsEdited) {
  const EscapeCase& c = GetParam().escape;
  const bool together = GetParam().together;
  console.type("c");
  console.type("Work");
  console.press(kEnter);
  c.reach(console);  // no bell on the way
  if (together) {
    console.receive(c.bytes);
  } else {
    console.receive(c.bytes.substr(0, 1));
    console.receive(c.bytes.substr(1));
  }
  c.after(console);
  const std::optional<int> status = run();
  const Outcome& expected = together ? c.together : c.apart;

  EXPECT_EQ(status, expected.status);
  if (expected.status) return;  // the screen is gone
  const std::string shown = screenText();
  for (const std::string& text : expected.shows) EXPECT_NE(shown.find(text), std::string::npos) << text << "\n" << shown;
  for (const std::string& text : expected.absent) EXPECT_EQ(shown.find(text), std::string::npos) << text << "\n" << shown;
  EXPECT_EQ(console.bells(), expected.bells);
}

std::vector<Param> allParams() {
  std::vector<Param> params;
  for (const EscapeCase& c : kCases)
    for (const bool together : {true, false}) params.push_back({c, together});
  return params;
}

INSTANTIATE_TEST_SUITE_P(Screens, EscapeAndLetter, ::testing::ValuesIn(allParams()), [](const auto& info) {
  return info.param.escape.name + (info.param.together ? "InOneRead" : "Apart");
});

}  // namespace
}  // namespace tembrola::testing
