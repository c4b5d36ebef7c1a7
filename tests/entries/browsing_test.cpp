// Browsing the entries screen with the cursor keys: which slots the list shows, where the
// bar stands and what stands in the arrow's place, after a run of keys.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "entries_fixture.h"

namespace tembrola::entries {
namespace {

using platform::ScanCode;
constexpr ScanCode kDown = ScanCode::kDown, kUp = ScanCode::kUp, kHome = ScanCode::kHome, kEnd = ScanCode::kEnd,
                   kPgUp = ScanCode::kPageUp, kPgDn = ScanCode::kPageDown;

struct BrowseCase {
  const char* name;
  int entries;
  std::vector<ScanCode> keys;
  int firstShown;  // "Entry firstShown" on row 8 ...
  int lastShown;   // ... to "Entry lastShown", then empty rows (none shown when last < first)
  int barRow;
  const char* atBarRow;  // the arrow, "Top" or "End"; every other row blank there
};

// Parameters show by name in test output.
void PrintTo(const BrowseCase& c, std::ostream* os) { *os << c.name; }

std::vector<ScanCode> repeat(ScanCode key, int times) { return std::vector<ScanCode>(static_cast<std::size_t>(times), key); }
std::vector<ScanCode> then(std::vector<ScanCode> keys, const std::vector<ScanCode>& more) {
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

const std::vector<BrowseCase> kCases{
    // An empty calendar.
    {"EmptyShowsNothing", 0, {}, 1, 0, 8, "══►"},
    {"EmptyDownShowsEndOnRow8", 0, {kDown}, 1, 0, 8, "End"},
    {"EmptyUpShowsTopOnRow8", 0, {kUp}, 1, 0, 8, "Top"},
    {"EmptyEndLeavesTheBarOnRow8", 0, {kEnd}, 1, 0, 8, "══►"},
    {"EmptyPgDnLeavesTheBarOnRow8", 0, {kPgDn}, 1, 0, 8, "══►"},
    // Three entries.
    {"ThreeDownToTheThird", 3, {kDown, kDown}, 1, 3, 10, "══►"},
    {"ThreeDownPastTheThirdShowsEnd", 3, {kDown, kDown, kDown}, 1, 3, 10, "End"},
    {"ThreeEndGoesToTheLastEntry", 3, {kEnd}, 1, 3, 10, "══►"},
    {"ThreeUpAfterEndReplacesIt", 3, {kDown, kDown, kDown, kUp}, 1, 3, 9, "══►"},
    {"ThreeUpAtTheTopShowsTop", 3, {kUp}, 1, 3, 8, "Top"},
    {"ThreeDownAfterTopReplacesIt", 3, {kUp, kDown}, 1, 3, 9, "══►"},
    // Twenty entries.
    {"TwentyPgDnShowsTheLastFive", 20, {kPgDn}, 16, 20, 8, "══►"},
    {"TwentySecondPgDnDoesAsEnd", 20, {kPgDn, kPgDn}, 6, 20, 22, "══►"},
    {"TwentyDownBelowTheLastAfterPgDnShowsEnd", 20, then({kPgDn}, repeat(kDown, 5)), 16, 20, 12, "End"},
    {"TwentyPgUpFromTheTopDoesAsHome", 20, {kDown, kPgUp}, 1, 15, 8, "══►"},
    // Forty entries.
    {"FortyEndShowsTheLastFifteen", 40, {kEnd}, 26, 40, 22, "══►"},
    {"FortyDownAtTheEndShowsEnd", 40, {kEnd, kDown}, 26, 40, 22, "End"},
    {"FortyPgUpFromTheEnd", 40, {kEnd, kPgUp}, 11, 25, 8, "══►"},
    {"FortyDownToRow22", 40, repeat(kDown, 14), 1, 15, 22, "══►"},
    {"FortyDownBelowRow22MovesTheList", 40, repeat(kDown, 15), 2, 16, 22, "══►"},
    {"FortyUpAboveRow8MovesTheList", 40, then(repeat(kDown, 18), repeat(kUp, 15)), 4, 18, 8, "══►"},
    {"FortyUpAtSlot1ShowsTop", 40, then(repeat(kDown, 15), repeat(kUp, 16)), 1, 15, 8, "Top"},
    {"FortyHomeFromTheEnd", 40, {kEnd, kHome}, 1, 15, 8, "══►"},
    {"FortyPgDnTwice", 40, {kPgDn, kPgDn}, 31, 40, 8, "══►"},
    {"FortyPgDnThriceDoesAsEnd", 40, {kPgDn, kPgDn, kPgDn}, 26, 40, 22, "══►"},
    {"FortyPgUpBelowSlot1DoesAsHome", 40, then(repeat(kDown, 16), {kPgUp}), 1, 15, 8, "══►"},
};

class BrowsingTest : public testing::EntriesFixture, public ::testing::WithParamInterface<BrowseCase> {};

TEST_P(BrowsingTest, ListBarAndIndicatorAfterTheKeys) {
  const BrowseCase& c = GetParam();
  withCalendar(testing::dailyEntries(c.entries));
  for (ScanCode key : c.keys) console.press(key);
  runFrom(shell::Step::kEntriesFromTop);

  ASSERT_EQ(console.pendingKeys(), 0u);
  EXPECT_FALSE(leftTo.has_value());
  EXPECT_EQ(shownTexts(), entryTexts(c.firstShown, c.lastShown));
  EXPECT_EQ(app->entries.barRow, c.barRow);
  EXPECT_EQ(app->entries.firstShownSlot, c.firstShown);
  for (int row = 7; row <= 23; ++row) EXPECT_EQ(arrowPlace(row), row == c.barRow ? c.atBarRow : "   ") << "row " << row;
  EXPECT_TRUE(testing::runHasColour(screen(), c.barRow, 13, 15, {platform::kYellow, platform::kBlack}));
}

INSTANTIATE_TEST_SUITE_P(Keys, BrowsingTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BrowseCase>& info) { return std::string(info.param.name); });

// The list's rows come from the shown slots only: reading a slot marks nothing and the
// table stays clean, so leaving a browsed calendar writes nothing.
using BrowsingTableTest = testing::EntriesFixture;

TEST_F(BrowsingTableTest, BrowsingLeavesTheTableClean) {
  withCalendar(testing::dailyEntries(40));
  for (ScanCode key : {kEnd, kPgUp, kDown, kUp, kHome, kPgDn}) console.press(key);
  runFrom(shell::Step::kEntriesFromTop);
  EXPECT_EQ(engine->image(shell::kCalendarTable)[8], 0) << "dirty flag";
}

}  // namespace
}  // namespace tembrola::entries
