// Texts from outside quoted in messages never act on the terminal: controls and the
// direction controls are written visibly, everything else stays as it is.
#include "exchange/visible_text.h"

#include <gtest/gtest.h>

namespace tembrola::exchange {
namespace {

TEST(VisibleText, ControlsAndDirectionControlsAreWrittenVisibly) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Work", "Work"},
      {"Caf\u00e9 \u00fcber", "Caf\u00e9 \u00fcber"},
      {"a\tb\x1b[31m", "a\\x09b\\x1b[31m"},
      {"\xc2\x9b" "31m", "\\u009b31m"},
      {"Cal \u202eevil\u200f.", "Cal \\u202eevil\\u200f."},
      {"\u202a\u202b\u202c\u202d\u202e", "\\u202a\\u202b\\u202c\\u202d\\u202e"},
      {"\u2066\u2067\u2068\u2069", "\\u2066\\u2067\\u2068\\u2069"},
      {"\u200e\u200f\u061c", "\\u200e\\u200f\\u061c"},
      {"\u2028\u2029", "\\u2028\\u2029"},
      {"\u200d\u2065\u206a\u202f", "\u200d\u2065\u206a\u202f"},  // neighbours that turn nothing
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(visibleText(text, 300), shown) << text;
}

}  // namespace
}  // namespace tembrola::exchange
