// The key reader: the bytes terminals send, whatever TERM says, against the PC keys the
// screens expect.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/key_decoder.h"

namespace tembrola::platform {
namespace {

using Kind = DecodedKey::Kind;

struct SequenceCase {
  std::string bytes;
  Key key;
  std::string name;
};

constexpr Key extended(int code) { return Key::extended(static_cast<ScanCode>(code)); }
constexpr Key character(int code) { return Key::character(static_cast<std::uint8_t>(code)); }

// PC scan codes written out, not taken from the code under test.
const Key kHome = extended(71), kUp = extended(72), kPageUp = extended(73), kLeft = extended(75),
          kRight = extended(77), kEnd = extended(79), kDown = extended(80), kPageDown = extended(81),
          kInsert = extended(82), kDelete = extended(83), kCtrlHome = extended(119), kCtrlEnd = extended(117),
          kUnknown = extended(255);

const std::vector<SequenceCase> kSequences = {
    // Cursor keys: CSI (normal mode) and SS3 (keypad mode).
    {"\033[A", kUp, "CsiUp"}, {"\033[B", kDown, "CsiDown"}, {"\033[C", kRight, "CsiRight"},
    {"\033[D", kLeft, "CsiLeft"}, {"\033OA", kUp, "Ss3Up"}, {"\033OB", kDown, "Ss3Down"},
    {"\033OC", kRight, "Ss3Right"}, {"\033OD", kLeft, "Ss3Left"},
    // Home and End in every form: xterm, keypad mode, VT220 / screen / tmux, rxvt.
    {"\033[H", kHome, "CsiH"}, {"\033[F", kEnd, "CsiF"}, {"\033OH", kHome, "Ss3H"}, {"\033OF", kEnd, "Ss3F"},
    {"\033[1~", kHome, "Tilde1"}, {"\033[4~", kEnd, "Tilde4"}, {"\033[7~", kHome, "Tilde7"},
    {"\033[8~", kEnd, "Tilde8"},
    {"\033[2~", kInsert, "Insert"}, {"\033[3~", kDelete, "Delete"}, {"\033[5~", kPageUp, "PageUp"},
    {"\033[6~", kPageDown, "PageDown"},
    // F1-F4 in SS3, CSI letter, VT220 and Linux console forms; F5-F12.
    {"\033OP", extended(59), "Ss3F1"}, {"\033OQ", extended(60), "Ss3F2"}, {"\033OR", extended(61), "Ss3F3"},
    {"\033OS", extended(62), "Ss3F4"}, {"\033[P", extended(59), "CsiF1"}, {"\033[S", extended(62), "CsiF4"},
    {"\033[11~", extended(59), "Tilde11"}, {"\033[12~", extended(60), "Tilde12"},
    {"\033[13~", extended(61), "Tilde13"}, {"\033[14~", extended(62), "Tilde14"},
    {"\033[[A", extended(59), "LinuxF1"}, {"\033[[D", extended(62), "LinuxF4"}, {"\033[[E", extended(63), "LinuxF5"},
    {"\033[15~", extended(63), "F5"}, {"\033[17~", extended(64), "F6"}, {"\033[18~", extended(65), "F7"},
    {"\033[19~", extended(66), "F8"}, {"\033[20~", extended(67), "F9"}, {"\033[21~", extended(68), "F10"},
    {"\033[23~", extended(133), "F11"}, {"\033[24~", extended(134), "F12"},
    {"\033[Z", extended(15), "ShiftTab"},
    // Modifiers: xterm's parameter, rxvt's final byte.
    {"\033[1;5H", kCtrlHome, "XtermCtrlHome"}, {"\033[1;5F", kCtrlEnd, "XtermCtrlEnd"},
    {"\033[7;5~", kCtrlHome, "TildeCtrlHome"}, {"\033[4;5~", kCtrlEnd, "TildeCtrlEnd"},
    {"\033[7^", kCtrlHome, "RxvtCtrlHome"}, {"\033[8^", kCtrlEnd, "RxvtCtrlEnd"},
    {"\033O5H", kCtrlHome, "OldXtermCtrlHome"},
    {"\033[1;2A", kUp, "ShiftUp"}, {"\033[a", kUp, "RxvtShiftUp"}, {"\033[2$", kInsert, "RxvtShiftInsert"},
    {"\033[1;5D", extended(115), "CtrlLeft"}, {"\033Od", extended(115), "RxvtCtrlLeft"},
    {"\033[6;5~", extended(118), "CtrlPageDown"}, {"\033[1;2P", extended(84), "ShiftF1"},
    {"\033[1;3H", extended(151), "AltHome"}, {"\033[15;5~", extended(98), "CtrlF5"},
    // Sequences that name no PC key: one unknown key each, never Esc.
    {"\033[1;6H", kUnknown, "CtrlShiftHome"}, {"\033[E", kUnknown, "KeypadBegin"}, {"\033OE", kUnknown, "Ss3Begin"},
    {"\033[99~", kUnknown, "UnknownTilde"}, {"\033[<0;3;4M", kUnknown, "PrivateForm"},
    {"\033[1 q", kUnknown, "Intermediates"},
    // The keypad in application mode types its characters.
    {"\033Op", character('0'), "KeypadZero"}, {"\033Oy", character('9'), "KeypadNine"},
    {"\033Ok", character('+'), "KeypadPlus"}, {"\033OM", character(13), "KeypadEnter"},
    // Alt + letters.
    {"\033d", extended(32), "AltD"}, {"\033C", extended(46), "AltShiftC"}, {"\033a", extended(30), "AltA"},
    // Characters.
    {"a", character('a'), "Letter"}, {"\r", character(13), "Enter"}, {"\n", character(10), "CtrlJ"},
    {"\t", character(9), "Tab"}, {"\x7f", character(8), "DeleteIsBackspace"}, {"\b", character(8), "CtrlH"},
    {"\x1a", character(26), "CtrlZ"}, {"\xc3\xa9", character(130), "EAcute"}, {"\xc2\xa3", character(156), "Pound"},
    {"\xe2\x96\x91", character(176), "LightShade"},
};

class KnownSequences : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(KnownSequences, AWholeSequenceIsOneKey) {
  const SequenceCase& c = GetParam();
  // Whole, and with a letter typed right after it, which stays for the next key.
  for (const std::string& input : {c.bytes, c.bytes + "x"}) {
    const DecodedKey decoded = decodeKey(input, false);
    EXPECT_EQ(decoded.kind, Kind::kKey) << input;
    EXPECT_EQ(decoded.key, c.key) << "code " << int(decoded.key.code) << " scan " << int(decoded.key.scan);
    EXPECT_EQ(decoded.length, c.bytes.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, KnownSequences, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return info.param.name; });

TEST(KeyDecoding, TheStartOfASequenceWaitsForTheRestUntilTheDelayHasPassed) {
  for (const std::string start : {"\033", "\033[", "\033[1", "\033[1;5", "\033O", "\033[[", "\xc3", "\xe2\x96"}) {
    EXPECT_EQ(decodeKey(start, false).kind, Kind::kIncomplete) << start;
    const DecodedKey late = decodeKey(start, true);
    EXPECT_NE(late.kind, Kind::kIncomplete) << start;
    EXPECT_EQ(late.length, start.size()) << start;
  }
  EXPECT_EQ(decodeKey("\033", true).key, character(27)) << "a lone Esc";
  EXPECT_EQ(decodeKey("\033[1;5", true).key, kUnknown) << "a cut-off sequence is no Esc";
  EXPECT_EQ(decodeKey("\033O", true).key, extended(24)) << "Alt+O";
  EXPECT_EQ(decodeKey("\xc3", true).kind, Kind::kRefused);
}

TEST(KeyDecoding, TextWithoutACodePage437FormOrNoUtf8IsRefused) {
  for (const std::string bytes : {"\xe2\x82\xac", "\xff", "\x80", "\xc0\x80", "\xed\xa0\x80"}) {
    const DecodedKey decoded = decodeKey(bytes, false);
    EXPECT_EQ(decoded.kind, Kind::kRefused) << bytes;
    EXPECT_GE(decoded.length, 1u);
  }
  EXPECT_EQ(decodeKey(std::string(1, '\0'), false).kind, Kind::kIgnored);
}

TEST(KeyDecoding, ASequenceCutShortByAnotherKeyIsUnknownAndTheOtherKeyStays) {
  const DecodedKey cut = decodeKey("\033[1\033[A", false);
  EXPECT_EQ(cut.key, kUnknown);
  EXPECT_EQ(cut.length, 3u);
  EXPECT_EQ(decodeKey("\033\033[A", false).key, character(27)) << "Esc, then Up";
  EXPECT_EQ(decodeKey("\0331", false).key, character(27)) << "Esc, then the digit";
  EXPECT_EQ(decodeKey("\0331", false).length, 1u);
}

TEST(KeyDecoding, TheTerminalDescriptionNamesSequencesTheUsualFormsDoNot) {
  const platform::KeySequences described = {{"\033[M", extended(59)}, {"\033[224z", extended(59)}};
  EXPECT_EQ(decodeKey("\033[M", false, described).key, extended(59));
  EXPECT_EQ(decodeKey("\033[224z", false, described).key, extended(59));
  EXPECT_EQ(decodeKey("\033[A", false, described).key, kUp) << "the usual forms come first";
}

std::vector<Key> keysOf(KeyReader& reader, bool delayPassed) {
  std::vector<Key> keys;
  while (const auto decoded = reader.next(delayPassed))
    if (decoded->kind == Kind::kKey) keys.push_back(decoded->key);
  return keys;
}

TEST(KeyReading, EscAloneThenALetterIsEscAndTheLetterButAltLetterIsOneKey) {
  KeyReader reader;
  reader.add("\033");
  EXPECT_TRUE(keysOf(reader, false).empty()) << "waits: a sequence may follow";
  reader.add("y");
  EXPECT_EQ(keysOf(reader, false), (std::vector<Key>{character(27), character('y')}));

  reader.add("\033y");  // Alt+Y: the terminal sends both at once
  EXPECT_EQ(keysOf(reader, false), std::vector<Key>{extended(21)});
}

TEST(KeyReading, ASequenceSplitAcrossReadsIsStillOneKey) {
  KeyReader reader;
  reader.add("\033");
  EXPECT_TRUE(keysOf(reader, false).empty());
  reader.add("[1;5");
  EXPECT_TRUE(keysOf(reader, false).empty());
  reader.add("Hq");
  EXPECT_EQ(keysOf(reader, false), (std::vector<Key>{kCtrlHome, character('q')}));
  EXPECT_FALSE(reader.waiting());
}

TEST(KeyReading, ALoneEscIsEscOnceTheDelayHasPassed) {
  KeyReader reader;
  reader.add("a\033");
  EXPECT_EQ(keysOf(reader, false), std::vector<Key>{character('a')});
  EXPECT_TRUE(reader.waiting());
  EXPECT_EQ(keysOf(reader, true), std::vector<Key>{character(27)});
  EXPECT_FALSE(reader.waiting());
}

TEST(KeyReading, ABurstOfSequencesIsEveryKeyInOrder) {
  KeyReader reader;
  reader.add("\033OB\033[B\033[4~\033[1;5Hz\033[F");
  EXPECT_EQ(keysOf(reader, false), (std::vector<Key>{kDown, kDown, kEnd, kCtrlHome, character('z'), kEnd}));
}

}  // namespace
}  // namespace tembrola::platform
