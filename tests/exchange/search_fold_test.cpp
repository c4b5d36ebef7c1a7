// How search folds texts: the code page 437 table (case and accents), and what a typed text
// finds in an entry's text.
#include <gtest/gtest.h>

#include <string>

#include "exchange/search_fold.h"

namespace tembrola::exchange {
namespace {

TEST(SearchFold, EachCodePage437ByteFoldsToItsLowerCaseAsciiSpellingOrItself) {
  const struct {
    unsigned char byte;
    const char* folded;
  } cases[] = {
      {'A', "a"},  {'z', "z"},   {'7', "7"},           {0x80, "c"},  // Ç
      {0x82, "e"}, {0x90, "e"},  {0x92, "ae"},         {0xA5, "n"},  // é É Æ Ñ
      {0xE1, "ss"}, {0x9C, "gbp"}, {0xE0, "\xCE\xB1"}, {0xB3, "|"},  // ß £ α │
      {0x00, " "}, {0x20, " "},
  };
  for (const auto& c : cases) EXPECT_EQ(foldedCp437(c.byte), c.folded) << static_cast<int>(c.byte);
}

TEST(SearchFold, ATypedTextIsFoundWhateverItsCaseAndAccents) {
  const std::string entry = std::string("Caf\x82 with Zo\x89 at Stra\xE1" "e") + std::string(8, ' ');
  const struct {
    const char* typed;
    bool found;
  } cases[] = {
      {"cafe", true},          {"CAF\u00c9", true},  {"zo\u00eb", true},  {"ZOE AT", true},
      {"strasse", true},       {"stra\u00dfe", true}, {"with ", true},     {"h z", true},  // blanks at its end are dropped
      {"caf\u0151", false},    {"tea", false},      {"e  ", true},        {"ee", false},
  };
  for (const auto& c : cases) EXPECT_EQ(TextSearch(c.typed).isFoundIn(entry), c.found) << c.typed;
}

TEST(SearchFold, ATypedTextOfBlanksLooksForNothing) {
  EXPECT_EQ(TextSearch("   ").wanted().find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(TextSearch("\u0150rs\u00e9g").wanted(), "orseg");  // filed as an import would: Ő is O, é stays
}

}  // namespace
}  // namespace tembrola::exchange
