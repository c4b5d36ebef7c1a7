// Printing from the entries screen in a real terminal, into a file named by TEMBROLA_PRINTER.
#include <gtest/gtest.h>

#include <sstream>

#include "e2e_support.h"
#include "monthprint/pdf_reader.h"

namespace tembrola::testing {
namespace {

using PrintingInTerminal = ProgramInTerminal;

// Lines of printer output, split at CR LF.
std::vector<std::string> printedLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Each CR LF closes one line, and start jumps past its two bytes. Bytes after the last CR LF are
  // not pushed, and they leave start short of the size, which the check below reports. Empty
  // output gives no lines and passes.
  for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  EXPECT_EQ(start, bytes.size()) << "bytes after the last line end";
  return lines;
}

TEST_F(PrintingInTerminal, TwoMonthsGoToTheNamedFile) {
  prepareCalendars({{'1', "Household"}}, {{{1991, 6, 20, 'T', "Dentist"}, {1991, 7, 4, 'P', "Independence Day"}}});
  const auto output = folder.path() / "printout.prn";
  // TEMBROLA_PRINTER names the output file, so the printout lands in the test's folder, where it
  // can be read back.
  start("1991-06-15", {{"TEMBROLA_PRINTER", output.string()}});
  waitFor("1-Household");
  keys({"1"});
  waitFor("Dentist");
  keys({"F3"});
  waitFor("# Months:");
  keys({"Tab", "Tab"});  // month and year keep their presets: June 1991
  type("02");
  keys({"Enter"});
  waitFor("Entries: 2");
  leaveCalendarAndExit();

  const std::vector<std::string> lines = printedLines(fileBytes(output));
  ASSERT_EQ(lines.size(), 132u);  // two pages of 66 lines, no form feed
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE(page);
    const auto& first = lines[static_cast<std::size_t>(66 * page)];
    // The calendar's title sits at column 49, padded to 29 characters, and from column 139 to the
    // line's end comes the month banner.
    EXPECT_EQ(first.substr(49, 29), "Household                    ");
    EXPECT_EQ(first.substr(139), page == 0 ? "**** June, 1991 ****" : "**** July, 1991 ****");
    EXPECT_EQ(lines[static_cast<std::size_t>(66 * page + 3)], "   " + std::string(169, '\xC4'));
    for (int row = 4; row < 64; ++row) EXPECT_EQ(lines[static_cast<std::size_t>(66 * page + row)].size(), 172u);
    // The last line of each page, 65, holds today's date after 152 blanks.
    EXPECT_EQ(lines[static_cast<std::size_t>(66 * page + 65)], std::string(152, ' ') + "06-15-1991");
  }
  const std::string all = fileBytes(output);
  // In the printed bytes, each entry's text follows a 0xFE byte and a blank.
  EXPECT_NE(all.find("\xFE Dentist"), std::string::npos);
  EXPECT_NE(all.find("\xFE Independence Day"), std::string::npos);
}

TEST_F(PrintingInTerminal, APrinterThatCannotBeOpenedIsReportedAndHaltReturnsToTheList) {
  prepareCalendars({{'1', "Household"}}, {{{1991, 6, 20, 'T', "Dentist"}}});
  // The printer path lies in a folder that does not exist, so every attempt to open it fails the
  // same way.
  start("1991-06-15", {{"TEMBROLA_PRINTER", (folder.path() / "no-such-folder" / "printer").string()}});
  waitFor("1-Household");
  keys({"1"});
  waitFor("Dentist");
  keys({"F3"});
  waitFor("# Months:");
  keys({"Enter"});
  waitFor("PRINTER Problem  68  - Hit Enter to Continue OR 'H' to Halt");
  keys({"Enter"});  // retried: the same problem again
  waitFor("PRINTER Problem  68 ");
  keys({"h"});
  // Halt has worked once the problem line is gone from the screen, whatever replaces it.
  ASSERT_TRUE(TmuxSession::waitUntil([&] { return session->capture().find("PRINTER Problem") == std::string::npos; }))
      << session->capture();
  leaveCalendarAndExit();  // back at the command loop, where Esc opens the leave box
}

TEST_F(PrintingInTerminal, APrinterCommandThatNeverEndsIsWaitedForUntilEsc) {
  prepareCalendars({{'1', "Household"}}, {{{1991, 6, 20, 'T', "Dentist"}}});
  // A leading bar makes the value a command. tail -f /dev/null never ends, so only Esc can end the
  // wait.
  start("1991-06-15", {{"TEMBROLA_PRINTER", "|tail -f /dev/null"}});
  waitFor("1-Household");
  keys({"1"});
  waitFor("Dentist");
  keys({"F3"});
  waitFor("# Months:");
  keys({"Enter"});
  waitFor("Waiting for the printer command - Esc stops it");
  keys({"Escape"});
  waitFor("Entries: 1");
  leaveCalendarAndExit();  // the keys are read again: the program did not hang
}

TEST_F(PrintingInTerminal, ANamedPdfGetsOneLandscapePagePerMonth) {
  // The PDF is checked with poppler's pdfinfo and pdftotext, so the test is skipped without them.
  if (!popplerToolsPresent()) GTEST_SKIP() << "pdftotext or pdfinfo missing (poppler-utils)";
  prepareCalendars({{'1', "Household"}}, {{{1991, 6, 20, 'T', "Dentist"}, {1991, 7, 4, 'P', "Independence Day"}}});
  const auto pdf = folder.path() / "Calendar.PDF";
  // TEMBROLA_PAPER picks letter paper, so a landscape page is 792 by 612 points.
  start("1991-06-15", {{"TEMBROLA_PRINTER", pdf.string()}, {"TEMBROLA_PAPER", "letter"}});
  waitFor("1-Household");
  keys({"1"});
  waitFor("Dentist");
  keys({"F3"});
  waitFor("# Months:");
  keys({"Tab", "Tab"});  // June 1991, two months
  type("02");
  keys({"Enter"});
  waitFor("Entries: 2");
  leaveCalendarAndExit();

  EXPECT_EQ(pdfInfoField(pdf, "Pages"), "2");
  const PageSize size = pdfPageSize(pdf);
  EXPECT_NEAR(size.width, 792, 0.1);
  EXPECT_NEAR(size.height, 612, 0.1);
  const std::string june = pdfPageText(pdf, 1);
  const std::string july = pdfPageText(pdf, 2);
  EXPECT_NE(june.find("**** June, 1991 ****"), std::string::npos) << june;
  // In the PDF's text the 0xFE byte of the printer output comes back as ■.
  EXPECT_NE(june.find("■ Dentist"), std::string::npos) << june;
  EXPECT_NE(june.find("Household"), std::string::npos) << june;
  EXPECT_NE(july.find("■ Independence Day"), std::string::npos) << july;
  EXPECT_NE(july.find("06-15-1991"), std::string::npos) << july;
  // With a PDF named, nothing is written to LPT1.PRN in the folder.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "LPT1.PRN"));
}

}  // namespace
}  // namespace tembrola::testing
