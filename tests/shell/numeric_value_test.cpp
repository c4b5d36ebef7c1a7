/*
 * Checks how integerValue reads typed text: blanks anywhere are skipped, reading stops at the
 * first other character (so "x12" is 0), and halves round to even, as 2.5 to 2 and 3.5 to 4.
 */
#include "shell/numeric_value.h"

#include <gtest/gtest.h>

namespace tembrola::shell {
namespace {

TEST(NumericValue, ReadsTypedNumbersLikeTheScreensDo) {
  struct Case {
    const char* text;
    long expected;
  };
  const Case cases[] = {
      {" 3", 3},  {"3 ", 3},   {"03", 3},   {"  ", 0},  {"", 0},     {"abc", 0},  {"12x", 12},
      {"2.5", 2}, {"3.5", 4},  {"-1", -1},  {"-0.4", 0}, {"1 2", 12}, {"027", 27}, {"999", 999},
      {"0.5", 0}, {"1.5", 2},  {"-1.5", -2}, {"x12", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(integerValue(c.text), c.expected) << '"' << c.text << '"';
}

}  // namespace
}  // namespace tembrola::shell
