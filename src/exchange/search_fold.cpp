/*
 * Folds code page 437 text through one 256-entry table so that searches ignore case and accents.
 * The typed UTF-8 is filed by utf8ToEntryText and folded once into wanted_. Each entry is folded
 * into the buffer folded_ and searched by plain substring comparison. kFoldSlots repeats the table
 * as 8-byte slots built at compile time, so folding a byte is one fixed-size memcpy followed by an
 * advance of the slot's length.
 */
#include "exchange/search_fold.h"

#include <cstdint>
#include <cstring>

#include "exchange/event_text.h"

namespace tembrola::exchange {

namespace {
// Each code page 437 byte in lower-case ASCII where it has a spelling, else in UTF-8 (the C
// library's transliteration of the character, as `utf8ToEntryText` files a typed text).
constexpr std::array<std::string_view, 256> kFolded = {
    /* 00 */ " ", ":)", ":)", "\xE2\x99\xA5",
    /* 04 */ "\xE2\x99\xA6", "\xE2\x99\xA3", "\xE2\x99\xA0", "o",
    /* 08 */ "\xE2\x97\x98", "\xE2\x97\x8B", "\xE2\x97\x99", "\xE2\x99\x82",
    /* 0C */ "\xE2\x99\x80", "\xE2\x99\xAA", "\xE2\x99\xAB", "\xE2\x98\xBC",
    /* 10 */ "\xE2\x96\xBA", "\xE2\x97\x84", "\xE2\x86\x95", "!!",
    /* 14 */ "\xC2\xB6", "\xC2\xA7", "\xE2\x96\xAC", "\xE2\x86\xA8",
    /* 18 */ "\xE2\x86\x91", "\xE2\x86\x93", "->", "<-",
    /* 1C */ "\xE2\x88\x9F", "<->", "\xE2\x96\xB2", "\xE2\x96\xBC",
    /* 20 */ " ", "!", "\"", "#",
    /* 24 */ "$", "%", "&", "'",
    /* 28 */ "(", ")", "*", "+",
    /* 2C */ ",", "-", ".", "/",
    /* 30 */ "0", "1", "2", "3",
    /* 34 */ "4", "5", "6", "7",
    /* 38 */ "8", "9", ":", ";",
    /* 3C */ "<", "=", ">", "?",
    /* 40 */ "@", "a", "b", "c",
    /* 44 */ "d", "e", "f", "g",
    /* 48 */ "h", "i", "j", "k",
    /* 4C */ "l", "m", "n", "o",
    /* 50 */ "p", "q", "r", "s",
    /* 54 */ "t", "u", "v", "w",
    /* 58 */ "x", "y", "z", "[",
    /* 5C */ "\\", "]", "^", "_",
    /* 60 */ "`", "a", "b", "c",
    /* 64 */ "d", "e", "f", "g",
    /* 68 */ "h", "i", "j", "k",
    /* 6C */ "l", "m", "n", "o",
    /* 70 */ "p", "q", "r", "s",
    /* 74 */ "t", "u", "v", "w",
    /* 78 */ "x", "y", "z", "{",
    /* 7C */ "|", "}", "~", "\xE2\x8C\x82",
    /* 80 */ "c", "u", "e", "a",
    /* 84 */ "a", "a", "a", "c",
    /* 88 */ "e", "e", "e", "i",
    /* 8C */ "i", "i", "a", "a",
    /* 90 */ "e", "ae", "ae", "o",
    /* 94 */ "o", "o", "u", "u",
    /* 98 */ "y", "o", "u", "c",
    /* 9C */ "gbp", "jpy", "pts", "f",
    /* A0 */ "a", "i", "o", "u",
    /* A4 */ "n", "n", "a", "o",
    /* A8 */ "\xC2\xBF", "\xE2\x8C\x90", "!", " 1/2 ",
    /* AC */ " 1/4 ", "!", "<<", ">>",
    /* B0 */ "\xE2\x96\x91", "\xE2\x96\x92", "\xE2\x96\x93", "|",
    /* B4 */ "+", "\xE2\x95\xA1", "\xE2\x95\xA2", "\xE2\x95\x96",
    /* B8 */ "\xE2\x95\x95", "\xE2\x95\xA3", "\xE2\x95\x91", "\xE2\x95\x97",
    /* BC */ "\xE2\x95\x9D", "\xE2\x95\x9C", "\xE2\x95\x9B", "+",
    /* C0 */ "+", "+", "+", "+",
    /* C4 */ "-", "+", "\xE2\x95\x9E", "\xE2\x95\x9F",
    /* C8 */ "\xE2\x95\x9A", "\xE2\x95\x94", "\xE2\x95\xA9", "\xE2\x95\xA6",
    /* CC */ "\xE2\x95\xA0", "\xE2\x95\x90", "\xE2\x95\xAC", "\xE2\x95\xA7",
    /* D0 */ "\xE2\x95\xA8", "\xE2\x95\xA4", "\xE2\x95\xA5", "\xE2\x95\x99",
    /* D4 */ "\xE2\x95\x98", "\xE2\x95\x92", "\xE2\x95\x93", "\xE2\x95\xAB",
    /* D8 */ "\xE2\x95\xAA", "+", "+", "\xE2\x96\x88",
    /* DC */ "\xE2\x96\x84", "\xE2\x96\x8C", "\xE2\x96\x90", "\xE2\x96\x80",
    /* E0 */ "\xCE\xB1", "ss", "\xCE\x93", "\xCF\x80",
    /* E4 */ "\xCE\xA3", "\xCF\x83", "u", "\xCF\x84",
    /* E8 */ "\xCE\xA6", "\xCE\x98", "\xCE\xA9", "\xCE\xB4",
    /* EC */ "\xE2\x88\x9E", "\xCF\x86", "\xCE\xB5", "\xE2\x88\xA9",
    /* F0 */ "\xE2\x89\xA1", "+-", ">=", "<=",
    /* F4 */ "\xE2\x8C\xA0", "\xE2\x8C\xA1", "/", "\xE2\x89\x88",
    /* F8 */ "\xC2\xB0", "\xE2\x88\x99", ".", "\xE2\x88\x9A",
    /* FC */ "n", "2", "\xE2\x96\xA0", " ",
};

// The table again, each fold in a fixed slot: an entry is folded by whole-slot copies.
struct Fold {
  // The fold's bytes, padded after its end; bytes past length stay zero from the value-initialised
  // array.
  std::array<char, 7> bytes;
  // length fills the eighth byte, keeping a slot at exactly 8 bytes, as the assert below requires
  // and as kFoldSlot in the class assumes.
  std::uint8_t length;
};
static_assert(sizeof(Fold) == 8);

constexpr std::array<Fold, 256> foldSlots() {
  std::array<Fold, 256> slots{};
  for (std::size_t byte = 0; byte < slots.size(); ++byte) {
    // Every fold must fit the 7 bytes of a slot; the static_assert in isFoundIn holds each fold to
    // kLongestFold.
    for (std::size_t i = 0; i < kFolded[byte].size(); ++i) slots[byte].bytes[i] = kFolded[byte][i];
    slots[byte].length = static_cast<std::uint8_t>(kFolded[byte].size());
  }
  return slots;
}
constexpr std::array<Fold, 256> kFoldSlots = foldSlots();

constexpr std::size_t longestFold() {
  std::size_t longest = 0;
  // Computed at compile time for that static_assert, so adding a longer fold to kFolded stops the
  // build instead of overrunning folded_.
  for (std::string_view fold : kFolded) longest = fold.size() > longest ? fold.size() : longest;
  return longest;
}

// "ab  " gives "ab". An all-blank or empty text gives an empty view, because find_last_not_of
// returns npos.
std::string_view withoutTrailingBlanks(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return text.substr(0, end == std::string_view::npos ? 0 : end + 1);
}
}  // namespace

std::string_view foldedCp437(unsigned char byte) { return kFolded[byte]; }

TextSearch::TextSearch(std::string_view typed) {
  // The typed text is converted to the entry byte form first, so a typed character matches the
  // byte an import would have stored for it.
  const std::string filed = utf8ToEntryText(typed);
  // Trailing blanks are dropped before folding, so "x " looks for "x". A blank typed text leaves
  // wanted_ empty.
  for (char c : withoutTrailingBlanks(filed)) wanted_.append(foldedCp437(static_cast<unsigned char>(c)));
}

bool TextSearch::isFoundIn(std::string_view cp437Text) {
  static_assert(longestFold() <= kLongestFold && kLongestFold < kFoldSlot);
  // An empty wanted text counts as found in every entry.
  if (wanted_.empty()) return true;
  std::size_t length = 0;
  // Only the first kEventTextWidth bytes are searched; substr keeps a shorter text whole.
  for (char c : withoutTrailingBlanks(cp437Text.substr(0, shell::entry_layout::kEventTextWidth))) {
    const Fold& fold = kFoldSlots[static_cast<unsigned char>(c)];
    // Each copy writes a full 8-byte slot. folded_ holds kEventTextWidth * kLongestFold +
    // kFoldSlot bytes, so the last slot fits even when every earlier character had the longest
    // fold.
    std::memcpy(folded_.data() + length, &fold, sizeof fold);  // the slot's spare bytes are written over next
    length += fold.length;
  }
  const std::string_view folded(folded_.data(), length);
  // A wanted text longer than the folded entry cannot occur in it.
  if (wanted_.size() > length) return false;
  // The first byte is compared before the full compare, so most positions are skipped cheaply.
  for (std::size_t at = 0; at + wanted_.size() <= length; ++at)
    if (folded[at] == wanted_.front() && folded.compare(at, wanted_.size(), wanted_) == 0) return true;
  return false;
}

}  // namespace tembrola::exchange
