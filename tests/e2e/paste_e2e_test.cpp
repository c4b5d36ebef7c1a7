// Pastes in a real terminal (tmux paste-buffer -p, which brackets the text while the program
// asks for it): typed into the field being edited as text, line ends as blanks; on every
// other screen one bell and nothing else, so a multi-line paste never runs a command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_support.h"

namespace tembrola::testing {
namespace {

class PasteInTerminal : public ProgramInTerminal {
 protected:
  // A past entry (Clean would take it) and one to come.
  void startOnACalendar() {
    prepareCalendars({{'1', "Work"}}, {{{1991, 6, 1, 'T', "Past entry"}, {1991, 7, 1, 'T', "Entry 1"}}});
    start("1991-06-15");
    waitFor("1-Work");
    keys({"1"});
    waitFor("Entry 1");
  }

  std::vector<std::string> textsOf(const std::string& file) {
    std::vector<std::string> out;
    for (const auto& record : entriesOf(file)) {
      std::string text = record.eventText();
      text.erase(text.find_last_not_of(' ') + 1);
      out.push_back(text);
    }
    return out;
  }

  bool shows(const std::string& text) const { return session->capture().find(text) != std::string::npos; }
};

TEST_F(PasteInTerminal, AMultiLinePasteIntoTheEventFieldIsOneLineOfText) {
  startOnACalendar();
  struct Case {
    std::string date;
    std::string pasted;
    std::string shown;
  };
  // The pastes that once saved their first line and ran the rest as commands (Clean,
  // Delete, Update).
  int entries = 2;
  for (const Case& c : {Case{"06/20", "Book flights\nCyprus trip", "Book flights Cyprus trip"},
                        Case{"06/21", "Vacuum cleaner\nDyson V8", "Vacuum cleaner Dyson V8"},
                        Case{"06/22", "Call\nLucy re: party\n", "Call Lucy re: party"}}) {
    SCOPED_TRACE(c.shown);
    keys({"a"});
    type(c.date);
    type("t");
    session->paste(c.pasted);
    waitFor(c.shown);
    EXPECT_EQ(session->query("#{window_bell_flag}"), "0") << "the text fitted";
    keys({"Enter"});
    const std::string count = "Entries: " + std::to_string(++entries);  // the past one is kept
    ASSERT_TRUE(TmuxSession::waitUntil([&] { return shows(count) && shows(c.shown); })) << session->capture();
  }
  leaveCalendarAndExit();
  EXPECT_EQ(textsOf("TEMBROL1.DTE"), (std::vector<std::string>{"Past entry", "Book flights Cyprus trip",
                                                               "Vacuum cleaner Dyson V8", "Call Lucy re: party",
                                                               "Entry 1"}));
}

TEST_F(PasteInTerminal, APasteLongerThanTheFieldStopsAtItsEndWithTheBell) {
  startOnACalendar();
  keys({"a"});
  type("06/20");
  type("t");
  const std::string longer = "Pick up the new passports at the town hall";  // 42 of 32 cells
  session->paste(longer);
  waitFor(longer.substr(0, 32));
  EXPECT_FALSE(shows(longer.substr(0, 34))) << "no more than the 32 cells";
  EXPECT_TRUE(session->waitForQuery("#{window_bell_flag}", "1"));
  keys({"Enter"});
  waitFor("Entries: 3");
  leaveCalendarAndExit();
  EXPECT_EQ(textsOf("TEMBROL1.DTE"),
            (std::vector<std::string>{"Past entry", longer.substr(0, 32), "Entry 1"}));
}

TEST_F(PasteInTerminal, TheDayCountTakesThePastedDigitsAndNothingAfterThem) {
  startOnACalendar();
  keys({"a"});
  type("06/20");
  type("d");
  type("Gym");
  keys({"Enter"});
  waitFor("Day Count:");
  session->paste("3\ny\n");  // once: 3, Enter, and "y" answering the weekend question
  EXPECT_TRUE(session->waitForQuery("#{window_bell_flag}", "1")) << "the field took only the digit";
  EXPECT_FALSE(shows("Weekend (y/N)")) << session->capture();
  keys({"Enter"});
  waitFor("Weekend (y/N)");
  session->paste("y");
  keys({"n"});
  waitFor("Entries: 5");
  leaveCalendarAndExit();
  EXPECT_EQ(textsOf("TEMBROL1.DTE"), (std::vector<std::string>{"Past entry", "Gym", "Gym", "Gym", "Entry 1"}))
      << "three weekdays: the pasted y answered nothing";
}

TEST_F(PasteInTerminal, ATitleTakesAPasteAsTypedText) {
  prepareCalendars({{'1', "Work"}}, {{}});
  start("1991-06-15");
  waitFor("Enter Calendar Number or Option:");
  keys({"c"});
  waitFor("Enter Title:");
  session->paste("Home\nx");
  waitFor("Home x");
  keys({"Enter"});
  waitFor("2-Home x");
  keys({"x"});
  waitForExit(0);
}

TEST_F(PasteInTerminal, OnEveryScreenOutsideAFieldAPasteIsIgnoredWithTheBell) {
  startOnACalendar();
  keys({"Escape"});
  waitFor("Continue...(y/N)");
  session->paste("y");  // the leave box
  EXPECT_TRUE(session->waitForQuery("#{window_bell_flag}", "1"));
  keys({"n"});
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return !shows("Continue...(y/N)"); })) << session->capture();

  session->paste("Cyprus\nCy\nDy\nUx");  // the entries screen: Clean, Delete, Update
  keys({"F2"});
  waitFor("June, 1991");
  session->paste("a");  // the month view closes on any other key
  keys({"Right"});
  waitFor("July, 1991");
  keys({"Escape"});
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return !shows("July, 1991"); })) << session->capture();
  EXPECT_TRUE(shows("Past entry")) << session->capture();

  keys({"Escape"});
  waitFor("Continue...(y/N)");
  keys({"y"});
  waitFor("Enter Calendar Number or Option:");
  session->paste("x\n");  // the directory: x would end the program
  keys({"1"});
  waitFor("Entry 1");
  leaveCalendarAndExit();
  EXPECT_EQ(textsOf("TEMBROL1.DTE"), (std::vector<std::string>{"Past entry", "Entry 1"}));
}

TEST_F(PasteInTerminal, ThePrintFieldsAndTheHighlightPromptTakeOnlyWhatFits) {
  startOnACalendar();
  keys({"F3"});
  waitFor("# Months:");
  session->paste("12\n1992");  // the month field: two digits, then a blank it refuses
  waitFor("   Month: 12");
  EXPECT_TRUE(session->waitForQuery("#{window_bell_flag}", "1"));
  EXPECT_TRUE(shows("    Year: 1991")) << session->capture();
  keys({"Escape"});
  waitFor("Entry 1");
  keys({"Escape"});
  waitFor("Continue...(y/N)");
  keys({"y"});
  waitFor("Enter Calendar Number or Option:");

  keys({"p"});
  waitFor("Enter Option:");
  session->paste("0\n");  // the printer menu: 0 would open the code entry
  keys({"Escape"});
  waitFor("Enter Calendar Number or Option:");
  keys({"p"});
  waitFor("Enter Option:");
  keys({"0"});
  waitFor("Dec.");
  session->paste("27\n69");  // a code field: the digits only
  waitFor("Dec. \u2502" "27");
  keys({"Escape"});
  waitFor("Enter Option:");
  keys({"Escape"});
  waitFor("Enter Calendar Number or Option:");

  keys({"s"});
  waitFor("Enter Definition:");
  session->paste("14\n");
  type("5");  // still typing the same line: the line end was a blank
  waitFor("Enter Definition: 14 5");
  keys({"BSpace", "BSpace", "Enter"});
  waitFor("Enter Calendar Number or Option:");
  keys({"x"});
  waitForExit(0);
}

TEST_F(PasteInTerminal, BracketedPasteIsOffOnceTheProgramHasEnded) {
  prepareCalendars({{'1', "Work"}}, {{}});
  removeStaleFakeClockFiles();
  session = std::make_unique<TmuxSession>(
      TmuxOptions{{"'" + programPath() + "'; echo \"[exit status $?]\"; exec cat -v"}, folder.path(), {}});
  waitFor("Enter Calendar Number or Option:");
  keys({"x"});
  waitForExit(0);
  session->paste("after the end\n");
  waitFor("after the end");
  EXPECT_EQ(session->capture().find("200~"), std::string::npos) << session->capture();
}

}  // namespace
}  // namespace tembrola::testing
