// Printing into a PDF document: a destination whose name ends in ".pdf" gets one landscape
// page per month, read back with poppler's pdftotext and pdfinfo; runs halted at the
// overflow dialog or by Esc keep the months finished before and never leave a torn file;
// a destination that cannot be written goes through the error handler.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "monthprint/page_destination.h"
#include "monthprint/paper.h"
#include "monthprint/pdf_font.h"
#include "monthprint/predefined_printers.h"
#include "monthprint/print_dialog.h"
#include "monthprint/print_fixture.h"
#include "monthprint/pdf_reader.h"
#include "platform/cp437.h"
#include "support/screen_text.h"

namespace tembrola::monthprint {
namespace {

namespace fs = std::filesystem;
using testing::PlannedEntry;
using testing::rowText;

// A printer port with a destination name, as TEMBROLA_PRINTER gives one.
class NamedPrinter : public platform::CapturePrinter {
 public:
  std::string name;
  std::string destinationName() const override { return name; }
};

class ScopedPaper {
 public:
  explicit ScopedPaper(const char* value) {
    if (const char* old = std::getenv(kName)) old_ = old;
    ::setenv(kName, value, 1);
  }
  ~ScopedPaper() {
    if (old_) ::setenv(kName, old_->c_str(), 1);
    else ::unsetenv(kName);
  }
  ScopedPaper(const ScopedPaper&) = delete;
  ScopedPaper& operator=(const ScopedPaper&) = delete;

 private:
  static constexpr const char* kName = "TEMBROLA_PAPER";
  std::optional<std::string> old_;
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Files in the folder other than the calendar: a temporary file left behind shows here.
std::vector<std::string> otherFiles(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename() != "TEMBROL1.DTE") names.push_back(entry.path().filename().string());
  return names;
}

class PdfPrintingTest : public testing::PrintFixture {
 protected:
  PdfPrintingTest() {
    port.name = pdf.string();
    pdfDevices.screen.selectPages(2, 2);
    app = std::make_unique<shell::App>(pdfDevices, *engine, shell::makeToday("06-15-1991"));
  }

  std::optional<shell::Step> print(const std::string& month, const std::string& year, const std::string& months,
                                   std::vector<platform::Key> afterEnter = {}) {
    keyboard.type(month + year + months);
    keyboard.press(platform::kEnter);
    for (const platform::Key& key : afterEnter) keyboard.press(key);
    return runUntilEntries(shell::Step::kPrintDialog, printDialog);
  }

  // November 1991 to January 1992: a day that overflows (the 14th), accented texts, a
  // two-line entry, a year marker.
  void openThreeMonthCalendar() {
    std::vector<PlannedEntry> entries{{1991, 11, 5, 'T', "Dentist 9:30"}};
    for (int n = 1; n <= 9; ++n) entries.push_back({1991, 11, 14, 'T', "Item " + std::to_string(n)});
    entries.push_back({1991, 12, 8, 'T', platform::utf8ToCp437("Café crème with Zoë")});
    entries.push_back({1991, 12, 20, 'T', "Team lunch at the Riverside Cafe"});
    entries.push_back({1992, 1, 1, '*', "----- 1992 -----"});
    entries.push_back({1992, 1, 10, 'T', platform::utf8ToCp437("Zürich ½ ß ñ ╔═╗ ▒")});
    openCalendarWith(entries, platform::utf8ToCp437("Famille Müller-Éclair"));
  }

  platform::Screen& pdfScreen() { return pdfDevices.screen; }

  fs::path pdf = folder.path() / "calendar.pdf";
  NamedPrinter port;
  platform::Devices pdfDevices{keyboard, keyboard, port, folder.path()};
};

TEST_F(PdfPrintingTest, ThreeMonthsBecomeThreeLandscapePagesWithEveryText) {
  if (!testing::popplerToolsPresent()) GTEST_SKIP() << "pdftotext or pdfinfo missing (poppler-utils)";
  openThreeMonthCalendar();
  app->settings.printerCodes = std::string(printer_codes::kLaserJet);
  EXPECT_EQ(print("11", "1991", "03", {platform::Key::character('c')}), shell::Step::kEntriesFromTop);
  EXPECT_EQ(port.bytes(), "");  // nothing went to the printer's byte stream

  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_EQ(testing::pdfInfoField(pdf, "Pages"), "3");
  const testing::PageSize size = testing::pdfPageSize(pdf);
  EXPECT_NEAR(size.width, 841.89, 0.1);  // A4, landscape
  EXPECT_NEAR(size.height, 595.28, 0.1);

  struct PageCase {
    int page;
    const char* title;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const PageCase pages[] = {
      {1, "**** November, 1991 ****",
       {"■ Dentist 9:30", "■ Item 1", "■ Item 8", "14   <OVERFLOW>", "*** October, 1991 ***", "*** December, 1991 ***",
        " 30"},
       {"Item 9", "Riverside", "Zürich", "&l1o2e5.647c66F"}},
      {2, "**** December, 1991 ****",
       {"■ Café crème with Zoë", "■ Team lunch at the", "Riverside Cafe", "*** November, 1991 ***",
        "*** January, 1992 ***", " 31"},
       {"Dentist", "<OVERFLOW>", "Team lunch at the Riverside"}},
      {3, "**** January, 1992 ****",
       {"■ ----- 1992 -----", "■ Zürich ½ ß ñ ╔═╗ ▒", "*** December, 1991 ***", "*** February, 1992 ***"},
       {"Café", "<OVERFLOW>"}},
  };
  for (const PageCase& c : pages) {
    SCOPED_TRACE(c.title);
    const std::string text = testing::pdfPageText(pdf, c.page);
    EXPECT_TRUE(contains(text, c.title)) << text;
    EXPECT_TRUE(contains(text, "Famille Müller-Éclair"));
    EXPECT_TRUE(contains(text, "06-15-1991"));  // the print date at the foot
    for (const char* day : {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"})
      EXPECT_TRUE(contains(text, day)) << day;
    EXPECT_TRUE(contains(text, "Su Mo Tu We Th Fr Sa"));
    for (const std::string& part : c.present) EXPECT_TRUE(contains(text, part)) << part << "\n" << text;
    for (const std::string& part : c.absent) EXPECT_FALSE(contains(text, part)) << part << "\n" << text;
  }
  EXPECT_EQ(otherFiles(folder.path()), std::vector<std::string>{"calendar.pdf"});
}

TEST_F(PdfPrintingTest, LetterPaperWhenTheEnvironmentAsksForIt) {
  if (!testing::popplerToolsPresent()) GTEST_SKIP() << "pdftotext or pdfinfo missing (poppler-utils)";
  const ScopedPaper letter("Letter");
  openCalendarWith({{1991, 6, 3, 'T', "Dentist"}});
  print("06", "1991", "01");
  const testing::PageSize size = testing::pdfPageSize(pdf);
  EXPECT_NEAR(size.width, 792, 0.1);
  EXPECT_NEAR(size.height, 612, 0.1);
  EXPECT_TRUE(contains(testing::pdfPageText(pdf, 1), "■ Dentist"));
}

// June 1991 then July: June makes keyboard checks 1 to 30 after its days, 31 and 32 after
// the small calendars and 33 to 86 after the grid lines of its page; July's days start at
// check 87 and its page's lines at 120.
struct EscapeCase {
  int check;
  int pages;  // 0: no document written
};

TEST_F(PdfPrintingTest, EscKeepsTheMonthsFinishedBeforeIt) {
  if (!testing::popplerToolsPresent()) GTEST_SKIP() << "pdftotext or pdfinfo missing (poppler-utils)";
  openCalendarWith({{1991, 6, 3, 'T', "Dentist"}, {1991, 7, 4, 'P', "Independence Day"}});
  for (const EscapeCase& c : {EscapeCase{1, 0}, EscapeCase{86, 0}, EscapeCase{87, 1}, EscapeCase{120, 1},
                              EscapeCase{173, 1}, EscapeCase{174, 2}}) {
    SCOPED_TRACE("Esc at check " + std::to_string(c.check));
    fs::remove(pdf);
    keyboard.escapeAtCheck(keyboard.checks() + c.check);
    EXPECT_EQ(print("06", "1991", "02"), shell::Step::kEntriesFromTop);
    if (c.pages == 0) {
      EXPECT_FALSE(fs::exists(pdf));
    } else {
      EXPECT_EQ(testing::pdfInfoField(pdf, "Pages"), std::to_string(c.pages));
      EXPECT_TRUE(contains(testing::pdfPageText(pdf, 1), "**** June, 1991 ****"));
    }
    EXPECT_TRUE(otherFiles(folder.path()) == std::vector<std::string>{} ||
                otherFiles(folder.path()) == std::vector<std::string>{"calendar.pdf"});
    EXPECT_EQ(pdfScreen().windowTop(), 1);
  }
}

TEST_F(PdfPrintingTest, AHaltedRunLeavesThePreviousDocumentWhole) {
  std::vector<PlannedEntry> entries{{1991, 5, 2, 'T', "Earlier run"}};
  for (int n = 1; n <= 9; ++n) entries.push_back({1991, 6, 1, 'T', "Item " + std::to_string(n)});
  openCalendarWith(entries);
  print("05", "1991", "01");
  ASSERT_TRUE(fs::exists(pdf));
  const std::string previous = testing::fileBytes(pdf);
  ASSERT_EQ(previous.rfind("%PDF-", 0), 0u);

  // H in the overflow dialog of the first month; C there and Esc at the check after it.
  EXPECT_EQ(print("06", "1991", "02", {platform::Key::character('h')}), shell::Step::kEntriesFromTop);
  EXPECT_EQ(testing::fileBytes(pdf), previous);
  keyboard.escapeAtCheck(keyboard.checks() + 1);
  EXPECT_EQ(print("06", "1991", "02", {platform::Key::character('c')}), shell::Step::kEntriesFromTop);
  EXPECT_EQ(testing::fileBytes(pdf), previous);
  EXPECT_EQ(otherFiles(folder.path()), std::vector<std::string>{"calendar.pdf"});
}

TEST_F(PdfPrintingTest, ADestinationThatCannotBeMadeGoesThroughTheErrorHandler) {
  openCalendarWith({{1991, 6, 3, 'T', "Dentist"}});
  port.name = (folder.path() / "no-such-folder" / "calendar.pdf").string();
  print("06", "1991", "01", {platform::Key::character(platform::kEnter)});
  EXPECT_TRUE(scriptRanOut);  // asked again after the retry
  EXPECT_EQ(rowText(pdfScreen(), 24, 2, 60), "PRINTER Problem  68  - Hit Enter to Continue OR 'H' to Halt");
  EXPECT_EQ(keyboard.bells(), 2);

  scriptRanOut = false;
  print("06", "1991", "01", {platform::Key::character('h')});
  EXPECT_EQ(reached, shell::Step::kCommandLoop);
  EXPECT_EQ(pdfScreen().windowBottom(), 25);
  EXPECT_EQ(otherFiles(folder.path()), std::vector<std::string>{});
}

// A named pipe is never replaced by a document: error 68 before any page is drawn. Row 24
// then reads "P" and the message from column 2: the handler writes over "PRINTING" from its
// second character on, as the printing screen and the handler place them.
TEST_F(PdfPrintingTest, ANamedPipeIsRefusedThroughTheErrorHandlerAndStaysAPipe) {
  openCalendarWith({{1991, 6, 3, 'T', "Dentist"}});
  port.name = (folder.path() / "pipe.pdf").string();
  ASSERT_EQ(::mkfifo(port.name.c_str(), 0600), 0);
  print("06", "1991", "01");
  EXPECT_TRUE(scriptRanOut);  // waiting for the answer
  EXPECT_EQ(rowText(pdfScreen(), 24, 1, 60), "PPRINTER Problem  68  - Hit Enter to Continue OR 'H' to Halt");
  EXPECT_TRUE(testing::runHasColour(pdfScreen(), 24, 1, 60, {platform::kBlinkingYellow, platform::kBlack}));
  EXPECT_TRUE(fs::is_fifo(port.name));
  EXPECT_EQ(otherFiles(folder.path()), std::vector<std::string>{"pipe.pdf"});
}

// A link to a document not yet there: the document is made where the link points.
TEST_F(PdfPrintingTest, ALinkToADocumentNotYetThereIsWrittenThrough) {
  if (!testing::popplerToolsPresent()) GTEST_SKIP() << "pdftotext or pdfinfo missing (poppler-utils)";
  openCalendarWith({{1991, 6, 3, 'T', "Dentist"}});
  fs::create_symlink("real.pdf", pdf);
  print("06", "1991", "01");
  EXPECT_TRUE(fs::is_symlink(pdf));
  EXPECT_EQ(testing::pdfInfoField(folder.path() / "real.pdf", "Pages"), "1");
}

TEST_F(PdfPrintingTest, ADocumentThatCannotReplaceTheOldNameLeavesNoTemporaryFile) {
  openCalendarWith({{1991, 6, 3, 'T', "Dentist"}});
  fs::create_directory(pdf);  // a folder of that name: the rename over it fails
  EXPECT_EQ(print("06", "1991", "01", {platform::Key::character('h')}), shell::Step::kCommandLoop);
  EXPECT_EQ(keyboard.bells(), 1);  // the printer problem, answered with H
  EXPECT_TRUE(fs::is_directory(pdf));
  EXPECT_EQ(otherFiles(folder.path()), std::vector<std::string>{"calendar.pdf"});
}

}  // namespace
}  // namespace tembrola::monthprint
