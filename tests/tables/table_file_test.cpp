// Creating, loading and saving table files: the exact bytes, the result codes
// of every failing step, and that a save never leaves a torn file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tables/table_engine.h"
#include "tables/table_file.h"
#include "tables/table_image.h"
#include "tables/table_test_support.h"

namespace tembrola::tables {
namespace {

using testing::Bytes;
using testing::makeFile;
using testing::makeImage;
using testing::putSlot;
using testing::readFile;
using testing::writeFile;

// The name as it lies on disk; loads find it from the lower-case padded form below, but a file
// stored under the lower-case name itself is not found.
const std::string kName = "CAL.DTE";
// Trimming the blanks and folding this to upper case must give kName, which the load and save
// tests rely on.
const std::string kPaddedName = "cal.dte        ";  // as the callers pass it: 15, blank-padded

// The calendar table file: 500 slots of 40 bytes, key length 6, 1255 paragraphs.
Bytes expectedCalendarFile() {
  // The listed bytes are 23 and the fill adds 20064, giving the 20087 bytes the test checks; index
  // 7 + 8 of these holds the dirty flag that a first save clears.
  Bytes file{0xFD, 0x00, 0x00, 0x00, 0x00, 0x70, 0x4E,
             0x06, 0x00, 0xF4, 0x01, 0xE7, 0x04, 0x28, 0x00, 0x01,
             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  file.insert(file.end(), 20064, 0xFF);
  return file;
}

TEST(CreateTableFile, CalendarFileIsExactlyTheListedBytes) {
  testing::TempDir dir;
  // createTableFile writes only into a TEMPKEY.KEY that already exists; without it the call gives
  // 2000 + ENOENT and creates nothing.
  writeFile(dir / "TEMPKEY.KEY", {});
  // TableShape takes key length, slot count, paragraphs and record length in that order, as the
  // UnusableShape cases confirm field by field.
  EXPECT_EQ(createTableFile(dir.path(), TableShape{6, 500, 1255, 40}), 0);
  const Bytes file = readFile(dir / "TEMPKEY.KEY");
  // Checking the size first makes a mismatch report two lengths instead of a diff of some twenty
  // thousand bytes.
  ASSERT_EQ(file.size(), 20087u);
  EXPECT_EQ(file, expectedCalendarFile());
}

// This form takes record length, paragraphs, key length and slot count by reference and writes its
// result code back into the key length.
TEST(CreateTableFile, ByReferenceFormReturnsTheCodeInTheKeyLength) {
  testing::TempDir dir;
  writeFile(dir / "TEMPKEY.KEY", {});
  std::int16_t recordLength = 40, paragraphs = 1255, keyLength = 6, slotCount = 500;
  createTableFile(dir.path(), recordLength, paragraphs, keyLength, slotCount);
  // A successful call leaves 0 in keyLength.
  EXPECT_EQ(keyLength, 0);
  EXPECT_EQ(readFile(dir / "TEMPKEY.KEY"), expectedCalendarFile());

  testing::TempDir empty;
  // The first call overwrote keyLength with 0, so it must be set to 6 again before the next call.
  keyLength = 6;
  createTableFile(empty.path(), recordLength, paragraphs, keyLength, slotCount);
  EXPECT_EQ(keyLength, 2000 + ENOENT);
}

TEST(CreateTableFile, NeverCreatesTheFileAndKeepsBytesBehindTheImage) {
  testing::TempDir dir;
  EXPECT_EQ(createTableFile(dir.path(), TableShape{6, 500, 1255, 40}), 2000 + ENOENT);
  EXPECT_TRUE(testing::filesIn(dir.path()).empty());

  // 20100 bytes is 13 more than the 20087-byte calendar file, so those 13 trailing bytes must
  // survive the create.
  Bytes longer(20100, 'x');
  writeFile(dir / "TEMPKEY.KEY", longer);
  EXPECT_EQ(createTableFile(dir.path(), TableShape{6, 500, 1255, 40}), 0);
  Bytes expected = expectedCalendarFile();
  expected.insert(expected.end(), 13, 'x');
  EXPECT_EQ(readFile(dir / "TEMPKEY.KEY"), expected);
}

// name only labels the generated test; shape is passed unchanged to createTableFile.
struct ShapeCase {
  const char* name;
  TableShape shape;
};

class UnusableShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(UnusableShape, IsRefusedBeforeTheFileIsTouched) {
  testing::TempDir dir;
  const Bytes old{1, 2, 3};
  writeFile(dir / "TEMPKEY.KEY", old);
  // Every case gives 1300 + EINVAL, and the unchanged three bytes show the refusal comes before
  // any write.
  EXPECT_EQ(createTableFile(dir.path(), GetParam().shape), 1300 + EINVAL);
  EXPECT_EQ(readFile(dir / "TEMPKEY.KEY"), old);
}

// SlotsDoNotFit asks for 5 slots of 4 bytes in 2 paragraphs, while the SizingRule case {5, 4, 3}
// shows that needs 3; 4096 paragraphs and a record length of 48 are also refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableShape,
    ::testing::Values(ShapeCase{"RecordLengthZero", {0, 1, 2, 0}},
                      ShapeCase{"RecordLength48", {1, 1, 5, 48}},
                      ShapeCase{"KeyLengthZero", {0, 1, 2, 4}},
                      ShapeCase{"KeyLongerThanRecord", {5, 1, 2, 4}},
                      ShapeCase{"OneParagraph", {1, 0, 1, 4}},
                      ShapeCase{"ParagraphsAboveLimit", {1, 1, 4096, 4}},
                      ShapeCase{"SlotsDoNotFit", {1, 5, 2, 4}},
                      ShapeCase{"NegativeSlots", {1, -1, 2, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

struct SizingCase {
  int slots;
  int recordLength;
  int paragraphs;
};

// paragraphsFor takes the slot count first and the record length second; its 500-by-40 case gives
// the 1255 paragraphs of the calendar shape.
class SizingRule : public ::testing::TestWithParam<SizingCase> {};

TEST_P(SizingRule, RoundsHalfToEvenAndAddsOne) {
  EXPECT_EQ(paragraphsFor(GetParam().slots, GetParam().recordLength), GetParam().paragraphs);
}

INSTANTIATE_TEST_SUITE_P(Cases, SizingRule,
                         ::testing::Values(SizingCase{500, 40, 1255},  // 1253.5 -> 1254 -> 1255
                                           SizingCase{11, 30, 25},     // 23.5 -> 24 -> 25
                                           SizingCase{2, 8, 3},        // 2.5 -> 2 -> 3
                                           SizingCase{5, 4, 3},        // 2.5 -> 2 -> 3
                                           SizingCase{3, 4, 3},        // 2.0 -> 2 -> 3
                                           SizingCase{4, 6, 4},        // 2.875 -> 3 -> 4
                                           SizingCase{1, 5, 3}));      // 1.625 -> 2 -> 3

// --- load ---------------------------------------------------------------

struct LoadFailureCase {
  const char* name;
  // Fills the temporary directory with whatever the case needs before the engine is built on it.
  std::function<void(const testing::TempDir&)> makeFile;
  int code;
};

// Slots of this image are written and read as 4 bytes long by the putSlot and slotText calls
// below.
Bytes smallImage() { return makeImage(1, 5, 3, 4); }

// Overwrites one 16-bit field of the image header before wrapping the image, so every other field
// stays as in the valid small image.
Bytes withHeaderField(std::size_t at, int value) {
  Bytes image = smallImage();
  testing::putU16(image, at, value);
  return makeFile(image);
}

class LoadFailure : public ::testing::TestWithParam<LoadFailureCase> {};

TEST_P(LoadFailure, GivesTheCodeOfTheFailingStepAndLeavesTheTableClosed) {
  testing::TempDir dir;
  GetParam().makeFile(dir);
  TableEngine engine(dir.path());
  // A missing file gives the 1000 base, a file too short for its leading bytes the 1100 base, and
  // a file that reads but fails a check the 1200 base, each plus an errno or library error value.
  EXPECT_EQ(engine.load(kCalendarTable, kPaddedName), GetParam().code);
  EXPECT_FALSE(engine.isOpen(kCalendarTable));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadFailure,
    ::testing::Values(
        LoadFailureCase{"MissingFile", [](const auto&) {}, 1000 + ENOENT},
        LoadFailureCase{"NameIsADirectory",
                        [](const auto& d) { std::filesystem::create_directory(d / kName); },
                        1100 + EISDIR},
        LoadFailureCase{"EmptyFile", [](const auto& d) { writeFile(d / kName, {}); },
                        1100 + kShortFileError},
        LoadFailureCase{"ShortHeader",
                        [](const auto& d) { writeFile(d / kName, {0xFD, 0, 0, 0, 0, 48}); },
                        1100 + kShortFileError},
        LoadFailureCase{"ShorterThanItsImage",
                        [](const auto& d) {
                          // Dropping the last byte leaves the header readable but the file one
                          // byte shorter than the image it announces, which reports under the 1200
                          // base rather than 1100.
                          Bytes file = makeFile(smallImage());
                          file.resize(file.size() - 1);
                          writeFile(d / kName, file);
                        },
                        1200 + kShortFileError},
        LoadFailureCase{"ImageLengthZero",
                        [](const auto& d) { writeFile(d / kName, {0xFD, 0, 0, 0, 0, 0, 0}); },
                        1200 + kBadTableError},
        LoadFailureCase{"ImageOnlyAHeader",
                        [](const auto& d) {
                          // The 16 bytes are wrapped by makeFile like a whole image, so only the
                          // table check can refuse it.
                          Bytes image = smallImage();
                          image.resize(16);
                          writeFile(d / kName, makeFile(image));
                        },
                        1200 + kBadTableError},
        LoadFailureCase{"RecordLengthZero",
                        [](const auto& d) { writeFile(d / kName, withHeaderField(6, 0)); },
                        1200 + kBadTableError},
        LoadFailureCase{"RecordLength48",
                        [](const auto& d) { writeFile(d / kName, withHeaderField(6, 48)); },
                        1200 + kBadTableError},
        LoadFailureCase{"KeyLengthZero",
                        [](const auto& d) { writeFile(d / kName, withHeaderField(0, 0)); },
                        1200 + kBadTableError},
        LoadFailureCase{"KeyLongerThanRecord",
                        [](const auto& d) { writeFile(d / kName, withHeaderField(0, 5)); },
                        1200 + kBadTableError},
        LoadFailureCase{"SlotsDoNotFit",
                        [](const auto& d) { writeFile(d / kName, withHeaderField(2, 9)); },
                        1200 + kBadTableError},
        LoadFailureCase{"HugeSlotCount",
                        [](const auto& d) { writeFile(d / kName, withHeaderField(2, 0xFFFF)); },
                        1200 + kBadTableError},
        LoadFailureCase{"SizeFieldDisagrees",
                        [](const auto& d) { writeFile(d / kName, withHeaderField(4, 4)); },
                        1200 + kBadTableError},
        LoadFailureCase{"LowerCaseFileName",
                        [](const auto& d) { writeFile(d / "cal.dte", makeFile(smallImage())); },
                        1000 + ENOENT}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoadTableFile, NameIsFoldedAndTrimmedAndMarkerByteIsNotChecked) {
  testing::TempDir dir;
  Bytes file = makeFile(smallImage());
  // The first byte, 0xFD in every file built here, is overwritten to show that load accepts any
  // value in it.
  file[0] = 0x00;
  writeFile(dir / kName, file);
  TableEngine engine(dir.path());
  EXPECT_EQ(engine.load(kCalendarTable, kPaddedName), 0);
  ASSERT_TRUE(engine.isOpen(kCalendarTable));
  const auto image = engine.image(kCalendarTable);
  // The loaded image equals the bytes after the file's leading part, unchanged.
  EXPECT_EQ(Bytes(image.begin(), image.end()), smallImage());
}

TEST(LoadTableFile, BlankNameIsAMissingFile) {
  testing::TempDir dir;
  writeFile(dir / kName, makeFile(smallImage()));
  TableEngine engine(dir.path());
  const std::string blanks(15, ' ');
  // Fifteen blanks trim to an empty name, which load reports as a missing file.
  EXPECT_EQ(engine.load(kCalendarTable, blanks), 1000 + ENOENT);
  // An unpadded name loads as well.
  ASSERT_EQ(engine.load(kCalendarTable, kName), 0);
  // writeSlot gives back the slot number it wrote.
  ASSERT_EQ(engine.writeSlot(kCalendarTable, 1, "Axxx"), 1);
  // A blank name on save fails like a missing file and leaves the real file as it was.
  EXPECT_EQ(engine.save(kCalendarTable, blanks), 2000 + ENOENT);
  EXPECT_EQ(readFile(dir / kName), makeFile(smallImage()));
}

TEST(LoadTableFile, FailedLoadClosesATableThatWasOpen) {
  testing::TempDir dir;
  writeFile(dir / kName, makeFile(smallImage()));
  TableEngine engine(dir.path());
  ASSERT_EQ(engine.load(kCalendarTable, kName), 0);
  // The failing load does not leave the earlier, successful load of the same table open.
  EXPECT_EQ(engine.load(kCalendarTable, "GONE.DTE"), 1000 + ENOENT);
  EXPECT_FALSE(engine.isOpen(kCalendarTable));
}

// --- save ---------------------------------------------------------------

class SaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Bytes image = smallImage();
    // Slot 1 holds Axxx so the mark and key tests have a record to find.
    putSlot(image, 1, 4, "Axxx");
    oldFile = makeFile(image);
    writeFile(dir / kName, oldFile);
    ASSERT_EQ(engine.load(kCalendarTable, kPaddedName), 0);
  }
  // The file a dirty save of the loaded table is expected to leave.
  Bytes fileAfterWriting(const std::string& record, int slot) const {
    Bytes image = smallImage();
    putSlot(image, 1, 4, "Axxx");
    putSlot(image, slot, 4, record);
    return makeFile(image);
  }
  // Copies the engine's view of the open image into Bytes so tests can index and compare it.
  Bytes image() const {
    auto view = engine.image(kCalendarTable);
    return Bytes(view.begin(), view.end());
  }

  // dir must stay declared before engine, since members are built in declaration order and engine
  // is constructed from dir.path().
  testing::TempDir dir;
  TableEngine engine{dir.path()};
  Bytes oldFile;
};

TEST_F(SaveTest, DirtySaveWritesTheImageWithTheFlagClearedAndCloses) {
  ASSERT_EQ(engine.writeSlot(kCalendarTable, 2, "Bxxx"), 2);
  EXPECT_EQ(engine.save(kCalendarTable, kPaddedName), 0);
  EXPECT_FALSE(engine.isOpen(kCalendarTable));
  EXPECT_EQ(readFile(dir / kName), fileAfterWriting("Bxxx", 2));
  // Only kName remains in the directory, so no temporary file is left behind by the save.
  EXPECT_EQ(testing::filesIn(dir.path()), std::vector<std::string>{kName});
}

TEST_F(SaveTest, UnchangedSaveLeavesTheFileUntouchedAndCloses) {
  // Setting the time a day back and recording the inode lets the test notice a rewrite or a
  // replaced file even when the bytes are equal.
  const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
  std::filesystem::last_write_time(dir / kName, past);
  struct stat before {};
  ASSERT_EQ(::stat((dir / kName).c_str(), &before), 0);
  std::string s(4, ' ');
  engine.nextSmallest(kCalendarTable, s);  // marks alone do not make it dirty
  EXPECT_EQ(engine.save(kCalendarTable, kPaddedName), 0);
  EXPECT_FALSE(engine.isOpen(kCalendarTable));
  struct stat after {};
  ASSERT_EQ(::stat((dir / kName).c_str(), &after), 0);
  EXPECT_EQ(readFile(dir / kName), oldFile);
  EXPECT_EQ(std::filesystem::last_write_time(dir / kName), past);
  // The same inode shows the file was not replaced by another one.
  EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST_F(SaveTest, SaveToAMissingFileFailsAndKeepsTheTableDirty) {
  ASSERT_EQ(engine.writeSlot(kCalendarTable, 2, "Bxxx"), 2);
  // Save does not create a missing target; it fails with 2000 + ENOENT.
  EXPECT_EQ(engine.save(kCalendarTable, "OTHER.DTE"), 2000 + ENOENT);
  EXPECT_FALSE(std::filesystem::exists(dir / "OTHER.DTE"));
  ASSERT_TRUE(engine.isOpen(kCalendarTable));
  EXPECT_NE(image()[8], 0) << "a retried save must still write the change";
  EXPECT_EQ(testing::slotText(image(), 2, 4), "Bxxx");
  EXPECT_EQ(readFile(dir / kName), oldFile);
}

// Marks set by nextSmallest are written out with the image and read back by the next load.
TEST_F(SaveTest, MarksAreSavedAndStillSetAfterTheNextLoad) {
  std::string s(4, ' ');
  ASSERT_EQ(engine.nextSmallest(kCalendarTable, s), 1);
  ASSERT_EQ(engine.writeSlot(kCalendarTable, 2, "Bxxx"), 2);
  ASSERT_EQ(engine.save(kCalendarTable, kName), 0);
  ASSERT_EQ(engine.load(kCalendarTable, kName), 0);
  std::string key = "A???";
  EXPECT_EQ(engine.findKey(kCalendarTable, 1, key), 0);
  // nextSmallest passes over the marked slot 1 and gives slot 2; clearMarks then gives 2, matching
  // the two slots handed out.
  EXPECT_EQ(engine.nextSmallest(kCalendarTable, s), 2);
  EXPECT_EQ(engine.clearMarks(kCalendarTable), 2);
  EXPECT_EQ(engine.findKey(kCalendarTable, 1, key), 1);
}

TEST_F(SaveTest, BytesBehindTheImageAreKept) {
  const Bytes tail{'t', 'a', 'i', 'l'};
  Bytes longer = oldFile;
  longer.insert(longer.end(), tail.begin(), tail.end());
  writeFile(dir / kName, longer);
  // This second load reads the longer file in place of the one loaded in SetUp.
  ASSERT_EQ(engine.load(kCalendarTable, kName), 0);
  ASSERT_EQ(engine.writeSlot(kCalendarTable, 3, "Cxxx"), 3);
  ASSERT_EQ(engine.save(kCalendarTable, kName), 0);
  Bytes expected = fileAfterWriting("Cxxx", 3);
  expected.insert(expected.end(), tail.begin(), tail.end());
  EXPECT_EQ(readFile(dir / kName), expected);
}

TEST_F(SaveTest, FileHeaderBytesCarryOverFromTheLatestLoad) {
  // Bytes 1 and 4 lie in the seven bytes before the image.
  Bytes other = makeFile(smallImage());
  other[1] = 0x11;
  other[4] = 0x44;
  writeFile(dir / "OTHER.DTE", other);
  // Loading another table from this file makes its leading bytes the ones the next save writes,
  // even for a different table.
  ASSERT_EQ(engine.load(kMergeTable, "OTHER.DTE"), 0);
  ASSERT_EQ(engine.writeSlot(kCalendarTable, 2, "Bxxx"), 2);
  ASSERT_EQ(engine.save(kCalendarTable, kName), 0);
  Bytes expected = fileAfterWriting("Bxxx", 2);
  expected[1] = 0x11;
  expected[4] = 0x44;
  EXPECT_EQ(readFile(dir / kName), expected);
}

// The save must keep these permission bits although it replaces the file.
TEST_F(SaveTest, PermissionsOfTheFileSurviveTheReplacement) {
  std::filesystem::permissions(dir / kName, std::filesystem::perms::owner_read |
                                                std::filesystem::perms::owner_write |
                                                std::filesystem::perms::group_read);
  ASSERT_EQ(engine.writeSlot(kCalendarTable, 2, "Bxxx"), 2);
  ASSERT_EQ(engine.save(kCalendarTable, kName), 0);
  EXPECT_EQ(std::filesystem::status(dir / kName).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
}

// The created file carries a set dirty flag, so even an unchanged first save rewrites it with the
// flag cleared.
TEST(SaveTableFile, NewFileIsWrittenOnTheFirstSaveEvenUnchanged) {
  testing::TempDir dir;
  writeFile(dir / "TEMPKEY.KEY", {});
  ASSERT_EQ(createTableFile(dir.path(), TableShape{6, 500, 1255, 40}), 0);
  TableEngine engine(dir.path());
  ASSERT_EQ(engine.load(kCalendarTable, "TEMPKEY.KEY"), 0);
  ASSERT_EQ(engine.save(kCalendarTable, "TEMPKEY.KEY"), 0);
  Bytes expected = expectedCalendarFile();
  expected[7 + 8] = 0;  // the dirty flag, cleared on the way out
  EXPECT_EQ(readFile(dir / "TEMPKEY.KEY"), expected);
}

TEST(SaveTableFile, SaveOfAClosedTableDoesNothing) {
  testing::TempDir dir;
  TableEngine engine(dir.path());
  // A table that is not open saves as 0 and touches no file.
  EXPECT_EQ(engine.save(kCalendarTable, "NONE.DTE"), 0);
  EXPECT_TRUE(testing::filesIn(dir.path()).empty());
}

// --- interrupted saves --------------------------------------------------

// Thrown by a file call to stand for the process dying at that point.
struct Crash : std::runtime_error {
  Crash() : std::runtime_error("crash") {}
};

// File calls whose writes stop after `budget` bytes in total, failing with
// ENOSPC (a full disk) or throwing Crash.
FileCalls stoppingAfter(std::size_t budget, bool crash) {
  // The counter sits behind a shared_ptr so every copy of these calls draws on one budget.
  FileCalls calls = FileCalls::system();
  auto left = std::make_shared<std::size_t>(budget);
  auto write = calls.write;
  // The original write is captured so bytes within the budget really reach the file.
  calls.write = [left, crash, write](int fd, const void* data, std::size_t size) -> ssize_t {
    if (*left == 0) {
      if (crash) throw Crash();
      errno = ENOSPC;
      return -1;
    }
    // Cutting a request to the bytes left makes the engine handle short writes before the stop.
    const std::size_t n = std::min(size, *left);
    const ssize_t put = write(fd, data, n);
    // A failed write returns a negative value, which must not be subtracted from the unsigned
    // counter.
    if (put > 0) *left -= static_cast<std::size_t>(put);
    return put;
  };
  return calls;
}

class InterruptedSave : public SaveTest {
 protected:
  // Saves a change with the given file calls; gives the result code.
  int saveWith(FileCalls calls) {
    // The calls are installed first, then the table is reloaded from disk, so each loop pass
    // starts from a clean load even after a failed save left the table dirty.
    engine.setFileCalls(std::move(calls));
    EXPECT_EQ(engine.load(kCalendarTable, kName), 0);
    EXPECT_EQ(engine.writeSlot(kCalendarTable, 2, "Bxxx"), 2);
    return engine.save(kCalendarTable, kName);
  }
};

TEST_F(InterruptedSave, FullDiskAtAnyByteLeavesTheOldFileWhole) {
  const Bytes newFile = fileAfterWriting("Bxxx", 2);
  for (std::size_t budget = 0; budget < newFile.size(); ++budget) {
    SCOPED_TRACE(budget);
    const int code = saveWith(stoppingAfter(budget, false));
    // A stop within the first 7 bytes reports under the 2100 base, any later stop under 2200.
    EXPECT_EQ(code, (budget < 7 ? 2100 : 2200) + ENOSPC);
    EXPECT_TRUE(engine.isOpen(kCalendarTable));
    EXPECT_EQ(readFile(dir / kName), oldFile);
    // Only kName remains, so an aborted save also removes its temporary file.
    EXPECT_EQ(testing::filesIn(dir.path()), std::vector<std::string>{kName});
  }
  // A budget of exactly the new file's size succeeds, so the save writes no more bytes than the
  // file holds.
  EXPECT_EQ(saveWith(stoppingAfter(newFile.size(), false)), 0);
  EXPECT_EQ(readFile(dir / kName), newFile);
}

TEST_F(InterruptedSave, CrashAtAnyByteLeavesTheOldOrTheNewFileWhole) {
  const Bytes newFile = fileAfterWriting("Bxxx", 2);
  // The loop runs up to the full size, where no crash happens and the save must succeed.
  for (std::size_t budget = 0; budget <= newFile.size(); ++budget) {
    SCOPED_TRACE(budget);
    try {
      EXPECT_EQ(saveWith(stoppingAfter(budget, true)), 0);
      EXPECT_EQ(readFile(dir / kName), newFile);
      // The old file is put back so the next budget starts from the same bytes.
      writeFile(dir / kName, oldFile);
    } catch (const Crash&) {
      // A crash at any byte leaves the old bytes readable under kName.
      EXPECT_EQ(readFile(dir / kName), oldFile);
    }
  }
}

struct LateFailureCase {
  const char* name;
  // Replaces one of the system calls with a failing one before the save runs.
  std::function<void(FileCalls&)> breakCall;
  int code;
};

class LateFailure : public InterruptedSave,
                    public ::testing::WithParamInterface<LateFailureCase> {};

TEST_P(LateFailure, LeavesTheOldFileWhole) {
  FileCalls calls = FileCalls::system();
  GetParam().breakCall(calls);
  EXPECT_EQ(saveWith(calls), GetParam().code);
  EXPECT_EQ(readFile(dir / kName), oldFile);
  EXPECT_EQ(testing::filesIn(dir.path()), std::vector<std::string>{kName});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LateFailure,
    ::testing::Values(
        LateFailureCase{"FlushFails",
                        [](FileCalls& c) { c.sync = [](int) { errno = EIO; return -1; }; },
                        2200 + EIO},
        LateFailureCase{"RenameFails",
                        [](FileCalls& c) {
                          // A rename that fails after the data is written and flushed still leaves
                          // the old file and reports under the 2200 base.
                          c.rename = [](const char*, const char*) { errno = EXDEV; return -1; };
                        },
                        2200 + EXDEV},
        LateFailureCase{"WriteGivesZero",
                        [](FileCalls& c) {
                          // A write that stores nothing is reported as a short file under the 2100
                          // base rather than retried.
                          c.write = [](int, const void*, std::size_t) -> ssize_t { return 0; };
                        },
                        2100 + kShortFileError}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tembrola::tables
