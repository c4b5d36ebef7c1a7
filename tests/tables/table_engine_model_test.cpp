// Long random sequences of table operations, each checked against a small
// model of the table rules written for this test alone: every result, every
// returned string and every byte of the images must agree.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tables/table_engine.h"
#include "tables/table_test_support.h"

namespace tembrola::tables {
namespace {

using testing::Bytes;

// The model: tables as plain byte vectors, rules spelled out one by one.
class Model {
 public:
  // Bytes 0-1, 2-3 and 6-7 of an image hold key length, slot count and record length as
  // little-endian 16-bit numbers; byte 8 is the dirty flag and slot 1 starts at byte 16.
  struct Table {
    bool open = false;
    int keyLen = 0, recLen = 0, count = 0;
    Bytes img;   // the image in memory
    Bytes file;  // the image as it stands in its file
  };

  void open(int t, const Bytes& image) {
    Table& tb = tables[t - 1];
    tb.open = true;
    tb.img = image;
    // file keeps the image as loaded, so persist knows what a reload gives back.
    tb.file = image;
    tb.keyLen = image[0] | image[1] << 8;
    tb.count = image[2] | image[3] << 8;
    tb.recLen = image[6] | image[7] << 8;
  }

  // Op numbers follow the engine's; a table outside 1..8 or not open gives 0 and leaves s alone.
  int call(int op, int t, int slot, std::string& s) {
    if (t < 1 || t > 8) return 0;
    Table& tb = tables[t - 1];
    if (!tb.open) return 0;
    // Ops 2, 3, 4, 7, 9, 10, 11 and any code outside 1..11 need a string of 1 to 47 bytes; write
    // also needs one at least a record long, find key and mark below key one at least a key long.
    const bool takesString = op == 2 || op == 3 || op == 4 || op == 7 || op == 9 || op == 10 ||
                             op == 11 || op < 1 || op > 11;
    if (takesString && (s.empty() || s.size() > 47)) return 0;
    if (op == 3 && s.size() < static_cast<std::size_t>(tb.recLen)) return 0;
    if ((op == 4 || op == 7) && s.size() < static_cast<std::size_t>(tb.keyLen)) return 0;
    // The folded string goes into the 48-byte key buffer with a zero behind it; "ab" becomes 'A',
    // 'B', 0.
    if (takesString) {
      for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        key[i] = (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
      }
      key[s.size()] = 0;
    }
    auto byteAt = [&](int j) -> std::uint8_t& {
      // Slot j's first byte sits at 16 + (j - 1) * recLen.
      return tb.img[16 + static_cast<std::size_t>((j - 1) * tb.recLen)];
    };
    // whole means slot j lies wholly inside the image: an 80-byte image of 4-byte records has
    // whole slots 1..16, since 16 + 16 * 4 = 80. live also stops at the first slot whose first
    // byte is 0xFF, the end marker.
    auto whole = [&](int j) { return j >= 1 && 16 + j * tb.recLen <= static_cast<int>(tb.img.size()); };
    auto live = [&](int j) { return whole(j) && byteAt(j) != 0xFF; };  // before the end marker
    // Compares only keyLen bytes, each as a signed value, so 0x90 (-112) is below 0x10.
    auto less = [&](int j) {  // slot j's key below the key buffer, bytes signed
      for (int i = 0; i < tb.keyLen; ++i) {
        const int a = static_cast<std::int8_t>((&byteAt(j))[i]);
        const int b = static_cast<std::int8_t>(key[static_cast<std::size_t>(i)]);
        if (a != b) return a < b;
      }
      return false;
    };
    // Copies at most recLen bytes and never more than s holds, so a longer s keeps its tail and a
    // shorter one is not overrun.
    auto give = [&](int j) {
      for (int i = 0; i < tb.recLen && i < static_cast<int>(s.size()); ++i)
        s[static_cast<std::size_t>(i)] = static_cast<char>((&byteAt(j))[i]);
    };
    switch (op) {
      // Clear marks drops bit 7 on every live slot except deleted ones (0xFA) and counts each of
      // them, marked or not.
      case 1: {
        int n = 0;
        for (int j = 1; live(j); ++j)
          if (byteAt(j) != 0xFA) {
            byteAt(j) &= 0x7F;
            ++n;
          }
        return n;
      }
      case 2:
        // Free slot looks only at slots 1..count and takes the first deleted slot or end marker.
        for (int j = 1; j <= tb.count; ++j)
          if (byteAt(j) == 0xFA || byteAt(j) == 0xFF) return j;
        return 0;
      case 3:
        // The dirty flag is set before the range check, so a write to slot 0 or the spare slot
        // stores nothing yet still dirties the table.
        tb.img[8] = 1;
        if (slot < 1 || slot > tb.count) return 0;
        // The key part comes from the folded buffer, the rest of the record from s as given.
        for (int i = 0; i < tb.recLen; ++i)
          (&byteAt(slot))[i] = i < tb.keyLen ? key[static_cast<std::size_t>(i)]
                                             : static_cast<std::uint8_t>(s[static_cast<std::size_t>(i)]);
        return slot;
      case 4:
        // Find key starts at `slot`, even behind an end marker, skips deleted slots and needs an
        // exact byte match, so a marked slot doesn't match its unmarked key; the record is copied
        // out only when it is longer than its key.
        for (int j = slot; live(j); ++j) {
          if (byteAt(j) == 0xFA) continue;
          bool same = true;
          for (int i = 0; i < tb.keyLen; ++i) same = same && (&byteAt(j))[i] == key[static_cast<std::size_t>(i)];
          if (!same) continue;
          if (tb.recLen != tb.keyLen) give(j);
          return j;
        }
        return 0;
      case 5:
        tb.img[8] = 1;
        if (slot < 1 || slot > tb.count) return 0;
        // Delete overwrites only the first byte, with 0xFA.
        byteAt(slot) = 0xFA;
        return slot;
      case 6:
        // Next unmarked takes the first live slot whose first byte is below 0x80; 0xFA and any
        // other high first byte count as marked.
        for (int j = 1; live(j); ++j)
          if (byteAt(j) < 0x80) {
            give(j);
            byteAt(j) |= 0x80;
            return j;
          }
        return 0;
      case 7:
        // Every unmarked live slot with a key below the buffer gets marked; the result is always
        // 0.
        for (int j = 1; live(j); ++j)
          if (byteAt(j) < 0x80 && less(j)) byteAt(j) |= 0x80;
        return 0;
      case 8: {
        // Only the first bound byte is reset, to 0x7F, the highest signed value; the other bytes
        // stay as earlier calls left them. Each hit narrows the bound to that slot's key, and
        // strict less keeps the lowest slot among equal keys.
        key[0] = 0x7F;
        int best = 0;
        for (int j = 1; live(j); ++j)
          if (byteAt(j) < 0x80 && less(j)) {
            best = j;
            for (int i = 0; i < tb.keyLen; ++i) key[static_cast<std::size_t>(i)] = (&byteAt(j))[i];
          }
        if (best != 0) {
          give(best);
          byteAt(best) |= 0x80;
        }
        return best;
      }
      case 11:
        // Read slot accepts any whole slot, end marker, spare and filler slots included.
        if (!whole(slot)) return 0;
        give(slot);
        return slot;
      // Ops 9, 10, 12 and codes outside 1..11 do nothing beyond the string check above.
      default:
        return 0;
    }
  }

  // save followed by load under the same name.
  void persist(int t, const std::string& name) {
    // The name passes through the key buffer unfolded, as a save string does.
    Table& tb = tables[t - 1];
    for (std::size_t i = 0; i < name.size(); ++i) key[i] = static_cast<std::uint8_t>(name[i]);
    key[name.size()] = 0;
    // Only a dirty table is written; the image is then reread from the file, so marks, which never
    // dirty a table, vanish from a clean table on reload.
    if (tb.img[8] != 0) {
      tb.img[8] = 0;
      tb.file = tb.img;
    }
    tb.img = tb.file;
  }

  std::array<Table, 8> tables;
  std::array<std::uint8_t, 48> key{};
};

struct Shape {
  int keyLength, recordLength, slots, paragraphs;
};

class RandomSequences : public ::testing::TestWithParam<Shape> {};

TEST_P(RandomSequences, EngineAgreesWithTheModelAtEveryStep) {
  const Shape shape = GetParam();
  // Whole slots after the 16-byte header: (80 - 16) / 4 = 16 for the first shape.
  const int inImage = (shape.paragraphs * 16 - 16) / shape.recordLength;
  const std::string name = "RAND.TBL";
  // First bytes include lower-case letters to fold, 0x7F, the end marker 0xFF, the deleted byte
  // 0xFA and a marked 'A' (0xC1).
  const std::array<unsigned char, 10> firstBytes{'A', 'B', 'C', 'a', 'b', 'z', 0x7F, 0xFF, 0xFA, 0xC1};
  const std::array<unsigned char, 8> otherBytes{'A', 'a', 'z', 'Z', 0x10, 0x90, '0', 0xFF};

  for (unsigned seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // A fixed seed per round makes a failing step repeatable from the traced seed and step number.
    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

    testing::TempDir dir;
    TableEngine engine(dir.path());
    FileCalls noFlush = FileCalls::system();
    noFlush.sync = [](int) { return 0; };  // durability is not under test here
    engine.setFileCalls(noFlush);
    Model model;
    const Bytes image = testing::makeImage(shape.keyLength, shape.slots, shape.paragraphs,
                                           shape.recordLength);
    testing::writeFile(dir / name, testing::makeFile(image));
    ASSERT_EQ(engine.load(kCalendarTable, name), 0);
    model.open(kCalendarTable, image);
    std::string lastRecord(static_cast<std::size_t>(shape.recordLength), 'A');

    auto randomString = [&]() {
      // One string in 20 repeats the last record read, putting markers and marked bytes back into
      // slots; one in 20 has a refused length (0 or 48), one in 20 a length of 1..47, the rest one
      // record; a first byte comes from all ten choices one time in six, else from the first five.
      const int kind = pick(20);
      if (kind == 0) return lastRecord;  // moves markers and marks around
      std::size_t length = static_cast<std::size_t>(shape.recordLength);
      if (kind == 1) length = static_cast<std::size_t>(pick(3) == 0 ? 0 : 48);
      if (kind == 2) length = static_cast<std::size_t>(1 + pick(47));
      std::string s(length, ' ');
      for (std::size_t i = 0; i < length; ++i)
        s[i] = static_cast<char>(i == 0 ? (pick(6) == 0 ? firstBytes[static_cast<std::size_t>(pick(10))]
                                                        : firstBytes[static_cast<std::size_t>(pick(5))])
                                        : otherBytes[static_cast<std::size_t>(pick(8))]);
      return s;
    };
    auto randomSlot = [&]() {
      // One slot in 12 is negative, one in 12 just past the image, the rest 0..inImage.
      const int kind = pick(12);
      if (kind == 0) return -1 - pick(3);
      if (kind == 1) return inImage + 1 + pick(3);
      return pick(inImage + 1);
    };

    for (int step = 0; step < 4000; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      const int roll = pick(100);
      // Two steps in 100 save and reload the table, in the engine and the model alike.
      if (roll < 2) {
        ASSERT_EQ(engine.save(kCalendarTable, name), 0);
        ASSERT_EQ(engine.load(kCalendarTable, name), 0);
        model.persist(kCalendarTable, name);
      } else {
        // Repeats weight the draw toward writes and next smallest; 12 is no operation and must do
        // nothing.
        static constexpr std::array<int, 20> kOps{3, 3, 3, 3, 3, 8, 8, 8, 4, 4,
                                                  11, 11, 5, 1, 1, 6, 7, 7, 2, 12};
        const int op = kOps[static_cast<std::size_t>(pick(20))];
        // Table 4 is never opened, so one call in 40 must return 0 and touch nothing.
        const int table = pick(40) == 0 ? 4 : kCalendarTable;
        const int slot = randomSlot();
        std::string s = randomString();
        std::string expectedString = s;
        const int expected = model.call(op, table, slot, expectedString);
        int got = 0;
        // Half the calls go through the numbered entry, which hands its result back in the slot
        // argument.
        if (pick(2) == 0) {
          auto code = static_cast<std::int16_t>(op);
          auto number = static_cast<std::int16_t>(table);
          auto slotNumber = static_cast<std::int16_t>(slot);
          engine.call(code, number, slotNumber, s);
          got = slotNumber;
        } else {
          switch (op) {
            case 1: got = engine.clearMarks(table); break;
            case 2: got = engine.findFreeSlot(table, s); break;
            case 3: got = engine.writeSlot(table, slot, s); break;
            case 4: got = engine.findKey(table, slot, s); break;
            case 5: got = engine.deleteSlot(table, slot); break;
            case 6: got = engine.nextUnmarked(table, s); break;
            case 7: got = engine.markBelowKey(table, s); break;
            case 8: got = engine.nextSmallest(table, s); break;
            case 11: got = engine.readSlot(table, slot, s); break;
            default: {
              auto code = static_cast<std::int16_t>(op);
              auto number = static_cast<std::int16_t>(table);
              auto slotNumber = static_cast<std::int16_t>(slot);
              engine.call(code, number, slotNumber, s);
              got = slotNumber;
            }
          }
        }
        ASSERT_EQ(got, expected) << "op " << op << " slot " << slot;
        ASSERT_EQ(s, expectedString) << "op " << op;
        // A successful read supplies the next repeated string.
        if (op == 11 && got != 0) lastRecord = s;
      }
      const auto view = engine.image(kCalendarTable);
      // After every step the engine's image must equal the model's first table byte for byte.
      ASSERT_EQ(Bytes(view.begin(), view.end()), model.tables[0].img);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, RandomSequences,
                         ::testing::Values(Shape{2, 4, 12, 5},   // 80 bytes, 16 whole slots
                                           Shape{3, 3, 9, 4},    // key is the whole record
                                           Shape{1, 6, 6, 5},    // 80 bytes, 10 whole slots
                                           Shape{1, 5, 3, 2}));  // one filler byte only
}  // namespace
}  // namespace tembrola::tables
