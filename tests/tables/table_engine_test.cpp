// Edge cases of the in-memory table operations, each on a table laid out by
// hand and loaded from a file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tables/table_engine.h"
#include "tables/table_test_support.h"

namespace tembrola::tables {
namespace {

using testing::Bytes;
using testing::makeFile;
using testing::makeImage;
using testing::putSlot;
using testing::slotText;

// Four 0xFF bytes; a never-used slot's first byte is the end marker, so the first such slot ends
// every scan.
const std::string kNever(4, '\xFF');    // a never-used slot of the small shape
// First byte 0xFA marks a deleted slot; the other three bytes keep whatever they held.
const std::string kDeletedSlot = "\xFA" "old";

// Small shape: key length 1, record length 4, 5 slots, 3 paragraphs (48
// bytes): slots 1..5, the spare slot 6, and slots 7 and 8 in the filler.
constexpr int kKey = 1;
constexpr int kRec = 4;
constexpr int kSlots = 5;
constexpr int kParagraphs = 3;
// (48 - 16) / 4 = 8 whole slots fit in the image.
constexpr int kSlotsInImage = 8;

class EngineTest : public ::testing::Test {
 protected:
  // Loads table `table` from a file holding `image`.
  void open(int table, const Bytes& image) {
    // The file is named after the table number, so table 3 reads and writes "T3.TBL".
    const std::string name = "T" + std::to_string(table) + ".TBL";
    testing::writeFile(dir / name, makeFile(image));
    ASSERT_EQ(engine.load(table, name), 0);
  }
  // Loads the small shape with the given slot contents (clean).
  void openSmall(const std::vector<std::string>& records, int table = kCalendarTable) {
    // Slots past the given records keep the never-used bytes makeImage wrote, so the first of them
    // is the end marker.
    Bytes image = makeImage(kKey, kSlots, kParagraphs, kRec);
    for (std::size_t i = 0; i < records.size(); ++i)
      putSlot(image, static_cast<int>(i) + 1, kRec, records[i]);
    open(table, image);
  }
  Bytes image(int table = kCalendarTable) const {
    auto view = engine.image(table);
    return Bytes(view.begin(), view.end());
  }
  std::string slot(int n, int table = kCalendarTable) const {
    return slotText(image(table), n, kRec);
  }
  // Byte 8 of the image is the dirty flag.
  int dirty(int table = kCalendarTable) const { return image(table)[8]; }
  std::vector<int> smallestOrder() {
    std::vector<int> order;
    std::string s(kRec, ' ');
    // Each call marks the record it hands out, so successive calls give slots in key order; the
    // loop ends at 0 or after kSlotsInImage + 1 calls, so an engine that never returns 0 can't
    // keep the test spinning.
    for (int i = 0; i < kSlotsInImage + 1; ++i) {
      const int found = engine.nextSmallest(kCalendarTable, s);
      order.push_back(found);
      if (found == 0) break;
    }
    return order;
  }

  testing::TempDir dir;
  TableEngine engine{dir.path()};
};

TEST_F(EngineTest, EmptyTableGivesNothingButAFreeFirstSlot) {
  // Slot 1 is the end marker, so every scan ends at once and the first free slot is 1; s is left
  // as it was.
  openSmall({});
  std::string s = "zzzz";
  EXPECT_EQ(engine.clearMarks(kCalendarTable), 0);
  EXPECT_EQ(engine.nextSmallest(kCalendarTable, s), 0);
  EXPECT_EQ(engine.nextUnmarked(kCalendarTable, s), 0);
  EXPECT_EQ(engine.findKey(kCalendarTable, 1, s), 0);
  EXPECT_EQ(engine.findFreeSlot(kCalendarTable, s), 1);
  EXPECT_EQ(s, "zzzz");
}

TEST_F(EngineTest, FullTableHasNoFreeSlotAndScansStopAtTheFiller) {
  // Five records fill slots 1..5, leaving the end marker only in spare slot 6, which free slot
  // searches never consider.
  openSmall({"Eaaa", "Dbbb", "Cccc", "Bddd", "Aeee"});
  std::string s(kRec, ' ');
  EXPECT_EQ(engine.findFreeSlot(kCalendarTable, s), 0);
  // Keys E, D, C, B, A in slots 1..5 come out from slot 5 down.
  EXPECT_EQ(smallestOrder(), (std::vector<int>{5, 4, 3, 2, 1, 0}));
  // Every record is marked now; marked slots are not free either.
  EXPECT_EQ(engine.findFreeSlot(kCalendarTable, s), 0);
  // All five records were marked by the walk above, so clear marks counts five.
  EXPECT_EQ(engine.clearMarks(kCalendarTable), kSlots);
  EXPECT_EQ(engine.nextUnmarked(kCalendarTable, s), 1);
  EXPECT_EQ(s, "Eaaa");
  EXPECT_EQ(slot(1), "\xC5" "aaa");  // 'E' | 0x80
}

struct OrderCase {
  const char* name;
  int keyLength;
  std::vector<std::string> records;  // slots 1.. as raw bytes (record length 4)
  std::vector<int> order;            // successive next smallest results, ending in 0
  int count;                         // clear marks afterwards
};

class NextSmallestOrder : public EngineTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(NextSmallestOrder, HandsOutRecordsInKeyOrder) {
  const OrderCase& c = GetParam();
  Bytes image = makeImage(c.keyLength, kSlots, kParagraphs, kRec);
  for (std::size_t i = 0; i < c.records.size(); ++i)
    putSlot(image, static_cast<int>(i) + 1, kRec, c.records[i]);
  open(kCalendarTable, image);
  EXPECT_EQ(smallestOrder(), c.order);
  EXPECT_EQ(engine.clearMarks(kCalendarTable), c.count);
  EXPECT_EQ(engine.image(kCalendarTable)[8], 0) << "marks alone never make a table dirty";
}

// TiesGoToTheLowestSlot hands out A in slot 2 before A in slot 3. KeyBytesCompareSigned uses key
// length 2, so second bytes 0x90 (-112), 0x10 and 0x7F give slots 2, 1, 3. The count covers every
// live slot not deleted, a record marked before the test included.
INSTANTIATE_TEST_SUITE_P(
    Cases, NextSmallestOrder,
    ::testing::Values(
        OrderCase{"TiesGoToTheLowestSlot", 1, {"Bxxx", "Axxx", "Axxx"}, {2, 3, 1, 0}, 3},
        OrderCase{"OnlyTheKeyDecides", 1, {"A999", "A111"}, {1, 2, 0}, 2},
        OrderCase{"KeyBytesCompareSigned", 2, {"A\x10xx", "A\x90xx", "A\x7Fxx"}, {2, 1, 3, 0}, 3},
        OrderCase{"DeletedSlotsAreSkipped", 1, {"Bxxx", "\xFA" "Axx", "Cxxx"}, {1, 3, 0}, 2},
        OrderCase{"EndMarkerHidesLaterSlots", 1, {"Bxxx", "\xFF\xFF\xFF\xFF", "Axxx"}, {1, 0}, 1},
        OrderCase{"MarkedRecordsAreSkipped", 1, {"Bxxx", "\xC1xxx", "Cxxx"}, {1, 3, 0}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

struct MarkBelowCase {
  const char* name;
  std::vector<std::string> records;
  std::string probe;
  int expected;  // first next smallest after mark below key
};

class MarkBelowKey : public EngineTest, public ::testing::WithParamInterface<MarkBelowCase> {};

// markBelowKey marks every record whose key is below the folded probe; next smallest then gives
// the lowest slot holding the smallest key left. In EqualKeysLowestSlot the probe key "B" marks A
// in slot 2, leaving C, B, B, so slot 3.
TEST_P(MarkBelowKey, NextSmallestThenGivesTheFirstKeyNotBelow) {
  const MarkBelowCase& c = GetParam();
  openSmall(c.records);
  std::string probe = c.probe;
  EXPECT_EQ(engine.markBelowKey(kCalendarTable, probe), 0);
  std::string s(kRec, ' ');
  EXPECT_EQ(engine.nextSmallest(kCalendarTable, s), c.expected);
}

// NoKeyBelow: 0x01 is below every letter, nothing is marked and A in slot 2 comes first;
// EveryKeyBelow marks all, so 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkBelowKey,
    ::testing::Values(
        MarkBelowCase{"EqualKeysLowestSlot", {"Cxxx", "Axxx", "Bxxx", "Bxxx"}, "Bzzz", 3},
        MarkBelowCase{"EveryKeyBelow", {"Cxxx", "Axxx", "Bxxx"}, "Dzzz", 0},
        MarkBelowCase{"ProbeIsCaseFolded", {"Cxxx", "Axxx", "Bxxx"}, "azzz", 2},
        MarkBelowCase{"NoKeyBelow", {"Cxxx", "Axxx", "Bxxx"}, "\x01zzz", 2},
        MarkBelowCase{"BetweenKeys", {"Dxxx", "Axxx", "Fxxx"}, "Ezzz", 3}),
    [](const auto& info) { return std::string(info.param.name); });

struct FoldCase {
  const char* name;
  unsigned char in;
  unsigned char stored;
};

class KeyFolding : public EngineTest, public ::testing::WithParamInterface<FoldCase> {};

// Folding subtracts 32 only from 0x61..0x7A; 0x60 and 0x7B just outside that range and high bytes
// such as 0xE1 are stored unchanged.
TEST_P(KeyFolding, OnlyLowerCaseLettersOfTheKeyLoseBitFive) {
  openSmall({});
  const std::string record = std::string(1, static_cast<char>(GetParam().in)) + "abc";
  EXPECT_EQ(engine.writeSlot(kCalendarTable, 1, record), 1);
  EXPECT_EQ(static_cast<unsigned char>(slot(1)[0]), GetParam().stored);
  EXPECT_EQ(slot(1).substr(1), "abc") << "the data part is stored as it came";
}

INSTANTIATE_TEST_SUITE_P(Cases, KeyFolding,
                         ::testing::Values(FoldCase{"Backquote", 0x60, 0x60},
                                           FoldCase{"SmallA", 0x61, 0x41},
                                           FoldCase{"SmallZ", 0x7A, 0x5A},
                                           FoldCase{"Brace", 0x7B, 0x7B},
                                           FoldCase{"Capital", 0x41, 0x41},
                                           FoldCase{"HighByte", 0xE1, 0xE1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, LowerCaseKeyIsStoredAndFoundInUpperCase) {
  // Key length 2 here, so "ab" is folded and "cd" kept as data.
  Bytes image = makeImage(2, kSlots, kParagraphs, kRec);
  open(kCalendarTable, image);
  EXPECT_EQ(engine.writeSlot(kCalendarTable, 2, "abcd"), 2);
  EXPECT_EQ(slotText(this->image(), 2, kRec), "ABcd");
  std::string s = "ab..";
  EXPECT_EQ(engine.findKey(kCalendarTable, 1, s), 0) << "slot 1 is the end marker";
  // From slot 2 the scan begins behind the end marker and finds the record, copying the stored,
  // folded record into s.
  EXPECT_EQ(engine.findKey(kCalendarTable, 2, s), 2);
  EXPECT_EQ(s, "ABcd");
}

TEST_F(EngineTest, FindKeyWalksEveryMatchAndResumesBehindTheEndMarker) {
  // Slot 4 is never used, so an end marker stands between slot 3 and slot 5.
  openSmall({"Axx1", "Bxx2", "Axx3", kNever, "Axx5"});
  struct Step {
    int from;
    int found;
    std::string record;
  };
  // From slot 4 the scan stops at once and returns 0 with s as the previous search left it; from 5
  // it starts behind the marker and finds slot 5; from 6, the spare slot, it meets another end
  // marker.
  const std::vector<Step> steps{{1, 1, "Axx1"}, {2, 3, "Axx3"}, {4, 0, "Axx3"},
                                {5, 5, "Axx5"}, {6, 0, "Axx5"}};
  // The lower-case probe is folded to 'A' before comparing.
  std::string s = "a???";
  for (const Step& step : steps) {
    SCOPED_TRACE(step.from);
    EXPECT_EQ(engine.findKey(kCalendarTable, step.from, s), step.found);
    EXPECT_EQ(s, step.record);
  }
}

TEST_F(EngineTest, MarkedRecordIsNotFoundUntilMarksAreCleared) {
  openSmall({"Axxx"});
  std::string s(kRec, ' ');
  // Next unmarked sets bit 7 on slot 1's key byte, turning 'A' into 0xC1, which no longer equals
  // the folded probe.
  ASSERT_EQ(engine.nextUnmarked(kCalendarTable, s), 1);
  std::string key = "A...";
  EXPECT_EQ(engine.findKey(kCalendarTable, 1, key), 0);
  EXPECT_EQ(engine.clearMarks(kCalendarTable), 1);
  EXPECT_EQ(engine.findKey(kCalendarTable, 1, key), 1);
}

TEST_F(EngineTest, FindKeyLeavesTheStringWhenRecordIsAllKey) {
  // Key length 3 equals record length 3.
  Bytes image = makeImage(3, 2, kParagraphs, 3);
  putSlot(image, 1, 3, "ABC");
  open(kCalendarTable, image);
  std::string s = "abc";
  // The match is found through the folded key, yet s keeps its lower-case letters because there is
  // no data part to copy.
  EXPECT_EQ(engine.findKey(kCalendarTable, 1, s), 1);
  EXPECT_EQ(s, "abc");
}

struct SlotNumberCase {
  const char* name;
  int slot;
  int expected;
  std::string out;  // string after read slot (starts as "????")
};

class ReadSlotNumbers : public EngineTest, public ::testing::WithParamInterface<SlotNumberCase> {};

TEST_P(ReadSlotNumbers, ReadsOnlySlotsInsideTheImage) {
  openSmall({"Axxx", "Bxxx"});
  // Reading must not mark or change anything, even for slots past the records.
  const Bytes before = image();
  std::string s = "????";
  EXPECT_EQ(engine.readSlot(kCalendarTable, GetParam().slot, s), GetParam().expected);
  EXPECT_EQ(s, GetParam().out);
  EXPECT_EQ(image(), before);
}

// Slots 3 to 8 are never used and read back as kNever, whether end marker, spare slot 6 or slots 7
// and 8 in the filler; slot 9 would end past byte 48 and is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadSlotNumbers,
    ::testing::Values(SlotNumberCase{"Zero", 0, 0, "????"},
                      SlotNumberCase{"Negative", -1, 0, "????"},
                      SlotNumberCase{"Live", 2, 2, "Bxxx"},
                      SlotNumberCase{"EndMarker", 3, 3, kNever},
                      SlotNumberCase{"SpareSlot", kSlots + 1, kSlots + 1, kNever},
                      SlotNumberCase{"LastWholeSlotOfImage", kSlotsInImage, kSlotsInImage, kNever},
                      SlotNumberCase{"BeyondImage", kSlotsInImage + 1, 0, "????"},
                      SlotNumberCase{"FarBeyond", 32767, 0, "????"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, FindKeyFromOutsideTheImageFindsNothing) {
  openSmall({"Axxx"});
  // Zero, negative and past-the-image starts return 0 and leave s untouched.
  for (int from : {0, -5, kSlotsInImage + 1, 32767}) {
    std::string s = "A???";
    EXPECT_EQ(engine.findKey(kCalendarTable, from, s), 0) << from;
    EXPECT_EQ(s, "A???");
  }
}

TEST_F(EngineTest, CopyingTheEndMarkerDownShortensTheTable) {
  openSmall({"Axxx", "Bxxx"});
  std::string s(kRec, ' ');
  // Slot 3 is the end marker, readable like any other slot.
  ASSERT_EQ(engine.readSlot(kCalendarTable, 3, s), 3);
  EXPECT_EQ(static_cast<unsigned char>(s[0]), 0xFF);
  // Writing it over slot 2 moves the end marker down, so only slot 1 stays live; 0xFF is no
  // lower-case letter and is stored as it is.
  ASSERT_EQ(engine.writeSlot(kCalendarTable, 2, s), 2);
  EXPECT_EQ(engine.clearMarks(kCalendarTable), 1);
  EXPECT_EQ(smallestOrder(), (std::vector<int>{1, 0}));
}

TEST_F(EngineTest, ShiftingUpFromTheSpareSlotMovesTheEndMarker) {
  openSmall({"Axxx", "Cxxx"});
  // Make room at slot 2 the way an insert does: copy slots up from the top.
  std::string s(kRec, ' ');
  // Top-down, so each slot is copied before it is overwritten: the end marker goes from 3 to 4
  // first, then "Cxxx" from 2 to 3.
  for (int j = 3; j >= 2; --j) {
    ASSERT_EQ(engine.readSlot(kCalendarTable, j, s), j);
    ASSERT_EQ(engine.writeSlot(kCalendarTable, j + 1, s), j + 1);
  }
  ASSERT_EQ(engine.writeSlot(kCalendarTable, 2, "Bxxx"), 2);
  EXPECT_EQ(engine.clearMarks(kCalendarTable), 3);
  // The end marker now sits in slot 4, behind A, B and C.
  EXPECT_EQ(slot(4), kNever);
}

struct OutOfRangeCase {
  const char* name;
  std::function<int(TableEngine&)> op;
};

class OutOfRangeWrites : public EngineTest, public ::testing::WithParamInterface<OutOfRangeCase> {};

TEST_P(OutOfRangeWrites, StoreNothingButSetTheDirtyFlag) {
  openSmall({"Axxx", "Bxxx"});
  Bytes expected = image();
  expected[8] = 1;
  // Slot 0, a negative slot and spare slot 6 lie outside 1..5, so nothing is stored, yet byte 8
  // still becomes 1.
  EXPECT_EQ(GetParam().op(engine), 0);
  EXPECT_EQ(image(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutOfRangeWrites,
    ::testing::Values(
        OutOfRangeCase{"DeleteZero", [](TableEngine& e) { return e.deleteSlot(kCalendarTable, 0); }},
        OutOfRangeCase{"DeleteSpare",
                       [](TableEngine& e) { return e.deleteSlot(kCalendarTable, kSlots + 1); }},
        OutOfRangeCase{"DeleteNegative",
                       [](TableEngine& e) { return e.deleteSlot(kCalendarTable, -3); }},
        OutOfRangeCase{"WriteZero",
                       [](TableEngine& e) { return e.writeSlot(kCalendarTable, 0, "Zzzz"); }},
        OutOfRangeCase{"WriteSpare", [](TableEngine& e) {
                         return e.writeSlot(kCalendarTable, kSlots + 1, "Zzzz");
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, DeletingANeverUsedSlotMakesItFreeAndMovesTheEndMarker) {
  openSmall({"Axxx"});
  // The deleted never-used slot keeps its other 0xFF bytes but stops being an end marker, so slot
  // 3 now ends the table.
  EXPECT_EQ(engine.deleteSlot(kCalendarTable, 2), 2);
  EXPECT_EQ(slot(2), "\xFA\xFF\xFF\xFF");
  std::string s(kRec, ' ');
  EXPECT_EQ(engine.findFreeSlot(kCalendarTable, s), 2);
  // Only slot 1 counts; the deleted slot 2 is skipped.
  EXPECT_EQ(engine.clearMarks(kCalendarTable), 1);
}

struct BadStringCase {
  const char* name;
  std::function<int(TableEngine&, std::string&)> op;
};

class RefusedStrings : public EngineTest, public ::testing::WithParamInterface<BadStringCase> {};

TEST_P(RefusedStrings, EmptyOrLongerThan47DoesNothing) {
  openSmall({"Axxx", kDeletedSlot});
  const Bytes before = image();
  // Both refused lengths, 0 and 48, are tried on each operation, save included, where the string
  // is the file name.
  for (std::string s : {std::string(), std::string(48, 'A')}) {
    const std::string original = s;
    EXPECT_EQ(GetParam().op(engine, s), 0) << s.size();
    EXPECT_EQ(s, original);
    EXPECT_EQ(image(), before) << "nothing stored, no mark, dirty flag unchanged";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedStrings,
    ::testing::Values(
        BadStringCase{"FindFreeSlot",
                      [](TableEngine& e, std::string& s) { return e.findFreeSlot(kCalendarTable, s); }},
        BadStringCase{"WriteSlot",
                      [](TableEngine& e, std::string& s) { return e.writeSlot(kCalendarTable, 1, s); }},
        BadStringCase{"FindKey",
                      [](TableEngine& e, std::string& s) { return e.findKey(kCalendarTable, 1, s); }},
        BadStringCase{"ReadSlot",
                      [](TableEngine& e, std::string& s) { return e.readSlot(kCalendarTable, 1, s); }},
        BadStringCase{"MarkBelowKey",
                      [](TableEngine& e, std::string& s) { return e.markBelowKey(kCalendarTable, s); }},
        BadStringCase{"Save",
                      [](TableEngine& e, std::string& s) { return e.save(kCalendarTable, s); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, StringLongerThanTheRecordKeepsItsTail) {
  openSmall({"Axxx"});
  // Only the first four bytes are stored; the rest of the string is ignored.
  EXPECT_EQ(engine.writeSlot(kCalendarTable, 2, "Bbbb-tail-"), 2);
  EXPECT_EQ(slot(2), "Bbbb");
  std::string s = "0123456789";
  EXPECT_EQ(engine.readSlot(kCalendarTable, 1, s), 1);
  // Read copies four bytes into s and leaves "456789" behind them; next smallest does the same.
  EXPECT_EQ(s, "Axxx456789");
  s = "0123456789";
  EXPECT_EQ(engine.nextSmallest(kCalendarTable, s), 1);
  EXPECT_EQ(s, "Axxx456789");
}

TEST_F(EngineTest, StringShorterThanTheRecordIsNeverOverrun) {
  openSmall({"Axxx"});
  const Bytes before = image();
  // Write refuses a string shorter than the record, and the image stays as it was, dirty flag
  // included.
  EXPECT_EQ(engine.writeSlot(kCalendarTable, 2, "Bb"), 0);
  EXPECT_EQ(image(), before);
  std::string s = "??";
  EXPECT_EQ(engine.readSlot(kCalendarTable, 1, s), 1);
  // Read and next unmarked copy only as many bytes as s holds, here two.
  EXPECT_EQ(s, "Ax");
  s = "??";
  EXPECT_EQ(engine.nextUnmarked(kCalendarTable, s), 1);
  EXPECT_EQ(s, "Ax");
}

struct DirtyCase {
  const char* name;
  std::function<void(TableEngine&)> op;
  int dirty;
};

class DirtyFlag : public EngineTest, public ::testing::WithParamInterface<DirtyCase> {};

TEST_P(DirtyFlag, OnlyWritesAndDeletesMakeATableDirty) {
  // Slots 1 and 2 hold B and A; only a stored write or delete sets byte 8.
  openSmall({"Bxxx", "Axxx"});
  GetParam().op(engine);
  EXPECT_EQ(dirty(), GetParam().dirty);
}

// RefusedWrite's 48-byte string is turned away before the flag is set, unlike the out-of-range
// writes above, which still set it.
INSTANTIATE_TEST_SUITE_P(
    Cases, DirtyFlag,
    ::testing::Values(
        DirtyCase{"NextSmallest", [](TableEngine& e) { std::string s(4, ' '); e.nextSmallest(kCalendarTable, s); }, 0},
        DirtyCase{"NextUnmarked", [](TableEngine& e) { std::string s(4, ' '); e.nextUnmarked(kCalendarTable, s); }, 0},
        DirtyCase{"MarkBelowKey", [](TableEngine& e) { e.markBelowKey(kCalendarTable, "Czzz"); }, 0},
        DirtyCase{"ClearMarks", [](TableEngine& e) { e.clearMarks(kCalendarTable); }, 0},
        DirtyCase{"ReadSlot", [](TableEngine& e) { std::string s(4, ' '); e.readSlot(kCalendarTable, 1, s); }, 0},
        DirtyCase{"FindKey", [](TableEngine& e) { std::string s = "Axxx"; e.findKey(kCalendarTable, 1, s); }, 0},
        DirtyCase{"FindFreeSlot", [](TableEngine& e) { e.findFreeSlot(kCalendarTable, "Axxx"); }, 0},
        DirtyCase{"WriteSlot", [](TableEngine& e) { e.writeSlot(kCalendarTable, 3, "Cxxx"); }, 1},
        DirtyCase{"DeleteSlot", [](TableEngine& e) { e.deleteSlot(kCalendarTable, 1); }, 1},
        DirtyCase{"RefusedWrite", [](TableEngine& e) { e.writeSlot(kCalendarTable, 3, std::string(48, 'C')); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, ClosedOrInvalidTableNumbersDoNothing) {
  openSmall({"Axxx"});
  const Bytes before = image();
  // Table 4 is valid but not open; 0, 9, -1 and 1000 lie outside 1..8.
  for (std::int16_t table : {std::int16_t{0}, std::int16_t{4}, std::int16_t{9}, std::int16_t{-1},
                             std::int16_t{1000}}) {
    for (std::int16_t op = 1; op <= 12; ++op) {
      // Load is skipped; every other code, 12 included, must give slot 0.
      if (op == static_cast<std::int16_t>(TableOp::Load)) continue;
      std::int16_t code = op;
      std::int16_t number = table;
      std::int16_t slot = 1;
      std::string s = "Axxx";
      engine.call(code, number, slot, s);
      // The result comes back through slot; code, number and s must stay as they were.
      EXPECT_EQ(slot, 0) << "table " << table << " op " << op;
      EXPECT_EQ(s, "Axxx");
      EXPECT_EQ(code, op);
      EXPECT_EQ(number, table);
    }
  }
  EXPECT_EQ(image(), before);
  EXPECT_FALSE(engine.isOpen(4));
  EXPECT_FALSE(engine.isOpen(9));
}

TEST_F(EngineTest, NumberedEntryPointReturnsThroughTheSlotNumber) {
  openSmall({"Bxxx", "Axxx"});
  struct Call {
    TableOp op;
    std::int16_t slotIn;
    std::string in;
    std::int16_t slotOut;
    std::string out;
  };
  // Each row goes through call, the slot argument carrying the input in and the result out. The
  // write to slot 3 stores "Cxxx" but leaves s as "cxxx"; mark below "Z" marks B and C, with A
  // already marked, so next unmarked finds none until clear marks counts three.
  const std::vector<Call> calls{
      {TableOp::FindFreeSlot, 9, "....", 3, "...."},
      {TableOp::WriteSlot, 3, "cxxx", 3, "cxxx"},
      {TableOp::WriteSlot, 6, "Dxxx", 0, "Dxxx"},
      {TableOp::FindKey, 1, "c...", 3, "Cxxx"},
      {TableOp::NextSmallest, 7, "....", 2, "Axxx"},
      {TableOp::MarkBelowKey, 5, "Z...", 0, "Z..."},
      {TableOp::NextUnmarked, 7, "....", 0, "...."},
      {TableOp::ClearMarks, 7, "....", 3, "...."},
      {TableOp::NextUnmarked, 7, "....", 1, "Bxxx"},
      {TableOp::ReadSlot, 3, "....", 3, "Cxxx"},
      {TableOp::DeleteSlot, 2, "....", 2, "...."},
      {TableOp::DeleteSlot, 6, "....", 0, "...."},
      {static_cast<TableOp>(12), 2, "....", 0, "...."},
      {static_cast<TableOp>(0), 2, "....", 0, "...."},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(static_cast<int>(c.op));
    auto op = static_cast<std::int16_t>(c.op);
    std::int16_t table = kCalendarTable;
    std::int16_t slot = c.slotIn;
    std::string s = c.in;
    engine.call(op, table, slot, s);
    EXPECT_EQ(slot, c.slotOut);
    EXPECT_EQ(s, c.out);
  }
}

TEST_F(EngineTest, ImageWithoutEndMarkerIsScannedToItsLastWholeSlot) {
  // 3 slots of 5 bytes in 32 bytes: one filler byte, which this file sets
  // to a live-looking value, and no end marker anywhere.
  Bytes image = makeImage(1, 3, 2, 5);
  // 16 + 3 * 5 = 31 bytes of header and slots, so byte 31 is the only filler byte.
  putSlot(image, 1, 5, "Caaaa");
  putSlot(image, 2, 5, "Bbbbb");
  putSlot(image, 3, 5, "Acccc");
  image[31] = 'Q';
  open(kCalendarTable, image);
  std::string s(5, ' ');
  EXPECT_EQ(engine.nextSmallest(kCalendarTable, s), 3);
  EXPECT_EQ(engine.nextSmallest(kCalendarTable, s), 2);
  EXPECT_EQ(engine.nextSmallest(kCalendarTable, s), 1);
  // With no end marker the scans stop after slot 3, the last whole slot.
  EXPECT_EQ(engine.nextSmallest(kCalendarTable, s), 0);
  EXPECT_EQ(engine.clearMarks(kCalendarTable), 3);
  EXPECT_EQ(engine.nextUnmarked(kCalendarTable, s), 1);
  // "Z" is above every key, so all three records are marked; the result is 0 anyway.
  EXPECT_EQ(engine.markBelowKey(kCalendarTable, "Zzzzz"), 0);
  std::string key = "Q????";
  // The filler byte 'Q' is never taken for a slot, so the key Q is not found, and slot 4, which
  // would end past the image, can't be read.
  EXPECT_EQ(engine.findKey(kCalendarTable, 1, key), 0);
  EXPECT_EQ(engine.readSlot(kCalendarTable, 4, key), 0);
  EXPECT_EQ(engine.image(kCalendarTable)[31], 'Q');
}

TEST_F(EngineTest, TablesAreIndependentAndLoadReplacesAnOpenTable) {
  openSmall({"Axxx"}, kCalendarTable);
  // Loading over an open table replaces its records; the other table keeps its own.
  openSmall({"Bxxx", "Cxxx"}, kMergeTable);
  EXPECT_EQ(engine.clearMarks(kCalendarTable), 1);
  EXPECT_EQ(engine.clearMarks(kMergeTable), 2);
  openSmall({"Dxxx", "Exxx", "Fxxx"}, kCalendarTable);
  EXPECT_EQ(engine.clearMarks(kCalendarTable), 3);
  EXPECT_EQ(engine.clearMarks(kMergeTable), 2);
}

TEST_F(EngineTest, ReleaseClosesATableWithoutWritingItsFile) {
  Bytes dirtyImage = makeImage(kKey, kSlots, kParagraphs, kRec);
  putSlot(dirtyImage, 1, kRec, "Axxx");
  dirtyImage[8] = 1;  // the file says the table changed
  open(kMergeTable, dirtyImage);
  openSmall({"Bxxx"}, kCalendarTable);
  // T3.TBL is the merge table's file, named by open after its number.
  const Bytes fileBefore = testing::readFile(dir / "T3.TBL");
  // A change made in memory only.
  ASSERT_EQ(engine.writeSlot(kMergeTable, 2, "Cxxx"), 2);

  engine.release(kMergeTable);
  EXPECT_FALSE(engine.isOpen(kMergeTable));
  // Release must neither write the pending change nor touch the file's own dirty flag.
  EXPECT_EQ(testing::readFile(dir / "T3.TBL"), fileBefore);
  EXPECT_EQ(engine.clearMarks(kCalendarTable), 1) << "other tables stay open";

  engine.release(kMergeTable);  // closed already, and numbers outside 1..8: nothing happens
  engine.release(0);
  engine.release(9);
  EXPECT_TRUE(engine.isOpen(kCalendarTable));
}

}  // namespace
}  // namespace tembrola::tables
