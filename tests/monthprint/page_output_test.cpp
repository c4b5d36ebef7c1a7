// The pieces behind printed pages: which destinations get PDF pages and on what paper,
// the typeface's coverage of code page 437, the printer's pages written once each, and
// printing without the screens (every overflow marked and reported).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monthprint/page_destination.h"
#include "monthprint/paper.h"
#include "monthprint/pdf_font.h"
#include "monthprint/pdf_reader.h"
#include "monthprint/print_fixture.h"
#include "monthprint/print_unattended.h"
#include "monthprint/printer_pages.h"
#include "platform/cp437.h"

namespace tembrola::monthprint {
namespace {

using testing::PlannedEntry;

// The ".pdf" ending is matched in any letter case. A name starting with a pipe sign is not a PDF
// destination even when it ends in ".pdf", and neither is an empty name.
TEST(PageDestination, OnlyFileNamesEndingInPdfGetPdfPages) {
  struct Case {
    const char* name;
    bool pdf;
  };
  for (const Case& c : {Case{"calendar.pdf", true}, Case{"/home/ann/CAL.PDF", true}, Case{"x.Pdf", true},
                        Case{"LPT1.PRN", false}, Case{"calendar.pdf.txt", false}, Case{"calendarpdf", false},
                        Case{"|lp -o raw out.pdf", false}, Case{"/dev/usb/lp0", false}, Case{"", false}}) {
    EXPECT_EQ(isPdfDestination(c.name), c.pdf) << c.name;
  }
}

// Only "letter", in any case, chooses Letter. A missing value, an empty one or any other word
// gives A4.
TEST(PageDestination, PaperIsA4UnlessLetterIsAskedFor) {
  struct Case {
    const char* value;
    const char* paper;
  };
  for (const Case& c : {Case{nullptr, "A4"}, Case{"letter", "Letter"}, Case{"LETTER", "Letter"}, Case{"a4", "A4"},
                        Case{"legal", "A4"}, Case{"letters", "A4"}, Case{"", "A4"}}) {
    EXPECT_EQ(paperNamed(c.value).name, c.paper) << (c.value ? c.value : "(not set)");
  }
  // Landscape sizes in points: A4 297 x 210 mm, Letter 11 x 8.5 inches.
  EXPECT_NEAR(kA4.width, 841.89, 0.01);
  // In points at 72 per inch: 297 mm / 25.4 * 72 ≈ 841.89, 210 mm ≈ 595.28, 11 in = 792, 8.5 in =
  // 612.
  EXPECT_NEAR(kA4.height, 595.28, 0.01);
  EXPECT_EQ(kLetter.width, 792);
  EXPECT_EQ(kLetter.height, 612);
}

TEST(PdfFont, IsDejaVuSansMonoWithAGlyphForEveryCharacterOfCodePage437) {
  const PdfFont font = PdfFont::load();
  EXPECT_NE(font.file().find("DejaVuSansMono"), std::string::npos) << font.file();
  constexpr int kBlank = 32;
  // Bytes 1 to 255 are checked and the blank is skipped, so the check covers every visible
  // character of the code page.
  for (int byte = 1; byte <= 255; ++byte) {
    if (byte == kBlank) continue;
    const char32_t c = platform::cp437ToUnicode(static_cast<std::uint8_t>(byte));
    EXPECT_TRUE(font.covers(c)) << "code page 437 byte " << byte << " (U+" << std::hex << static_cast<unsigned>(c) << ")";
  }
  // This case shows that covers can return false, so the loop above really tests coverage.
  EXPECT_FALSE(font.covers(U'\U0001F600'));  // a face without this emoji: the check can fail
}

// A port that counts its writes.
class CountingPort : public platform::CapturePrinter {
 public:
  // Counts each call, so a test can tell whether a page arrived in one write or in pieces.
  void write(std::string_view bytes) override {
    ++writes;
    CapturePrinter::write(bytes);
  }
  int writes = 0;
};

// A control that goes on after overflows and stops at the n-th keyboard check.
class StopAtCheck : public PrintControl {
 public:
  explicit StopAtCheck(int n) : stopAt_(n) {}
  OverflowChoice overflowed(const CellGrid&, int, const std::vector<ListedEntry>&, const PrintedDay&) override {
    return OverflowChoice::kContinue;
  }
  // Counting starts at 1, so StopAtCheck(0) never asks to stop, and StopAtCheck(n) stops at
  // exactly the n-th check.
  bool stopRequested() override { return ++checks_ == stopAt_; }
  // Runs the device statement at once, with no error handling around it.
  void deviceStatement(const std::function<void()>& statement) override { statement(); }

 private:
  int stopAt_;
  int checks_ = 0;
};

std::size_t lineEnds(const std::string& bytes) {
  std::size_t n = 0;
  // Moving on by 2 after each match counts every CR LF pair once.
  for (std::size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos; at += 2) ++n;
  return n;
}

using PrinterPagesTest = testing::PrintFixture;

TEST_F(PrinterPagesTest, EachPageGoesToThePrinterInOneWrite) {
  openCalendarWith({{1991, 6, 3, 'T', "Dentist"}});
  CountingPort port;
  platform::PrinterOutput output(port);
  PrinterPages pages(output);
  StopAtCheck never(0);
  const PageSource source{"\x1B" "E", app->calendarTitle, [] { return std::string("06-15-1991"); }};
  // Three months from June 1991: one write per page and 66 lines per page. The printer codes come
  // first in the byte stream.
  runPrint(*engine, {6, 1991, 3}, source, pages, never);
  EXPECT_EQ(port.writes, 3);
  EXPECT_EQ(lineEnds(port.bytes()), 3u * 66);
  EXPECT_EQ(port.bytes().rfind("\x1B" "E", 0), 0u);
}

TEST_F(PrinterPagesTest, EscDuringAPageWritesTheLinesBeforeItOnce) {
  openCalendarWith({});
  // June 1991: checks 1 to 32 while composing, 33 after the first grid line (page line 5).
  CountingPort port;
  platform::PrinterOutput output(port);
  PrinterPages pages(output);
  StopAtCheck stop(34);
  const PageSource source{"", app->calendarTitle, [] { return std::string("06-15-1991"); }};
  runPrint(*engine, {6, 1991, 2}, source, pages, stop);
  EXPECT_EQ(port.writes, 1);
  EXPECT_EQ(lineEnds(port.bytes()), 6u);
}

TEST_F(PrinterPagesTest, WithoutScreensEveryOverflowingDayIsMarkedAndReported) {
  std::vector<PlannedEntry> entries;
  for (int n = 1; n <= 9; ++n) entries.push_back({1991, 6, 1, 'T', "Item " + std::to_string(n)});
  // Nine one-line items overflow the eight entry lines of 1 June. Each long text is over 21
  // characters and takes two lines, so five of them need ten and overflow 31 July too.
  for (int n = 1; n <= 5; ++n) entries.push_back({1991, 7, 31, 'T', "Long entry number " + std::to_string(n) + " goes on"});
  openCalendarWith(entries);
  const UnattendedPrint job{{6, 1991, 3}, app->calendarTitle, "\x1B" "E", "06-15-1991"};
  const auto printout = folder.path() / "printout.prn";
  const std::vector<PrintedDay> overflowed = printUnattendedTo(*engine, job, printout.string());
  // The result lists the overflowing days in print order, and printing continues past each one to
  // all three pages.
  EXPECT_EQ(overflowed, (std::vector<PrintedDay>{{1991, 6, 1}, {1991, 7, 31}}));
  const std::string bytes = testing::fileBytes(printout);
  EXPECT_EQ(lineEnds(bytes), 3u * 66);
  // 1 June 1991 is a Saturday (cell 7); 31 July a Wednesday in the fifth week row.
  EXPECT_NE(bytes.find("\xB3 01   <OVERFLOW>       \xB3\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("\xB3 31   <OVERFLOW>       \xB3"), std::string::npos);
  // The ninth item on 1 June did not fit, so it appears nowhere in the output.
  EXPECT_EQ(bytes.find("Item 9"), std::string::npos);

  // The PDF half needs pdftotext and pdfinfo; without them, only the printer half above runs.
  if (!testing::popplerToolsPresent()) GTEST_SKIP() << "pdftotext or pdfinfo missing (poppler-utils)";
  const auto pdf = folder.path() / "printout.PDF";
  // The same job to a ".PDF" name on Letter paper reports the same days and gives three pages, 792
  // points wide.
  EXPECT_EQ(printUnattendedTo(*engine, job, pdf.string(), kLetter), overflowed);
  EXPECT_EQ(testing::pdfInfoField(pdf, "Pages"), "3");
  EXPECT_NEAR(testing::pdfPageSize(pdf).width, 792, 0.1);
  EXPECT_NE(testing::pdfPageText(pdf, 1).find("01   <OVERFLOW>"), std::string::npos);
  EXPECT_NE(testing::pdfPageText(pdf, 2).find("31   <OVERFLOW>"), std::string::npos);
  EXPECT_EQ(testing::pdfPageText(pdf, 3).find("<OVERFLOW>"), std::string::npos);
}

}  // namespace
}  // namespace tembrola::monthprint
