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
    // Alt + a cursor or function key as rxvt-unicode and PuTTY send it: Esc before the key.
    {"\033\033[D", extended(155), "EscAltLeft"}, {"\033\033[A", extended(152), "EscAltUp"},
    {"\033\033OD", extended(155), "EscAltSs3Left"}, {"\033\033OP", extended(104), "EscAltF1"},
    {"\033\033[5~", extended(153), "EscAltPageUp"}, {"\033\033[3~", extended(163), "EscAltDelete"},
    {"\033\033[11~", extended(104), "EscAltTilde11"}, {"\033\033[[A", extended(104), "EscAltLinuxF1"},
    {"\033\033[7~", extended(151), "EscAltRxvtHome"}, {"\033\033[24~", extended(140), "EscAltF12"},
    {"\033\033[1;5D", kUnknown, "EscAltCtrlLeft"}, {"\033\033[Z", kUnknown, "EscAltShiftTab"},
    {"\033\033Op", kUnknown, "EscAltKeypadZero"}, {"\033\033[99~", kUnknown, "EscAltUnknownTilde"},
    // X10 mouse reports, left on by an earlier program: one unknown key of six bytes.
    {"\033[M !!", kUnknown, "X10Mouse"}, {"\033[M#\xff\xa0", kUnknown, "X10MouseFarRight"},
    {"\033[Mxyz", kUnknown, "X10MouseLetters"},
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
  for (const std::string start : {"\033", "\033[", "\033[1", "\033[1;5", "\033[[", "\xc3", "\xe2\x96", "\033[M",
                                  "\033[M !", "\033\033[", "\033\033[1;3"}) {
    EXPECT_EQ(decodeKey(start, false).kind, Kind::kIncomplete) << start;
    const DecodedKey late = decodeKey(start, true);
    EXPECT_NE(late.kind, Kind::kIncomplete) << start;
    EXPECT_EQ(late.length, start.size()) << start;
  }
  EXPECT_EQ(decodeKey("\033", true).key, character(27)) << "a lone Esc";
  EXPECT_EQ(decodeKey("\033[1;5", true).key, kUnknown) << "a cut-off sequence is no Esc";
  for (const std::string start : {"\033O", "\033\033", "\033\033O"}) {
    EXPECT_EQ(decodeKey(start, false).kind, Kind::kIncomplete) << start;
    const DecodedKey late = decodeKey(start, true);
    EXPECT_EQ(late.key, character(27)) << start << ": Esc, then what follows";
    EXPECT_EQ(late.length, 1u) << start;
  }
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
  EXPECT_EQ(decodeKey("\0331", false).key, character(27)) << "Esc, then the digit";
  EXPECT_EQ(decodeKey("\0331", false).length, 1u);
  EXPECT_EQ(decodeKey("\033\033x", false).key, character(27)) << "Esc, then Esc and x";
  EXPECT_EQ(decodeKey("\033\033x", false).length, 1u);
}

TEST(KeyDecoding, EscAndACharacterInOneReadAreAltAndTheKeyOnlyWhileTyping) {
  struct Case {
    std::string bytes;
    KeyContext context;
    Key key;
    std::size_t length;  // 1: Esc, and what follows is the next key
  };
  const KeyContext commands = KeyContext::kCommands, typing = KeyContext::kTyping;
  const Key esc = character(27);
  const Case cases[] = {
      // Lists, prompts, questions: Esc, then the letter (Alt+D too).
      {"\033d", commands, esc, 1}, {"\033D", commands, esc, 1}, {"\033y", commands, esc, 1},
      {"\033Y", commands, esc, 1}, {"\033c", commands, esc, 1}, {"\033x", commands, esc, 1},
      {"\0331", commands, esc, 1}, {"\033 ", commands, esc, 1},
      // A field being edited: Alt + the letter (PC scan codes written out), Alt+D the date.
      {"\033d", typing, extended(32), 2}, {"\033D", typing, extended(32), 2}, {"\033c", typing, extended(46), 2},
      {"\033C", typing, extended(46), 2}, {"\033y", typing, extended(21), 2}, {"\033a", typing, extended(30), 2},
      {"\033z", typing, extended(44), 2}, {"\033q", typing, extended(16), 2}, {"\033o", typing, extended(24), 2},
      // Alt + a character that is no letter: a key the field refuses with the bell.
      {"\0331", typing, kUnknown, 2}, {"\033.", typing, kUnknown, 2}, {"\033 ", typing, kUnknown, 2},
      // Not Alt + a character in either place.
      {"\033\x7f", typing, esc, 1}, {"\033\r", typing, esc, 1}, {"\033\t", typing, esc, 1},
      {"\033\033x", typing, esc, 1}, {"\033\xc3\xa9", typing, esc, 1},
      // Sequences stay keys while typing.
      {"\033[A", typing, kUp, 3}, {"\033OP", typing, extended(59), 3}, {"\033\033[D", typing, extended(155), 4},
  };
  for (const Case& c : cases) {
    const DecodedKey decoded = decodeKey(c.bytes, false, {}, c.context);
    const std::string where = c.bytes + (c.context == typing ? " typing" : " commands");
    EXPECT_EQ(decoded.kind, Kind::kKey) << where;
    EXPECT_EQ(decoded.key, c.key) << where << ": code " << int(decoded.key.code) << " scan " << int(decoded.key.scan);
    EXPECT_EQ(decoded.length, c.length) << where;
  }
  // Esc and O, or Esc and [, that stayed alone once the delay passed.
  EXPECT_EQ(decodeKey("\033O", true, {}, typing).key, extended(24)) << "Alt+O";
  EXPECT_EQ(decodeKey("\033O", true, {}, commands).key, esc);
  EXPECT_EQ(decodeKey("\033[", true, {}, typing).key, kUnknown);
}

TEST(KeyDecoding, ATerminalsAnswerStringIsSwallowedWhole) {
  const std::vector<std::string> strings = {
      "\033]11;rgb:ffff/ffff/dddd\033\\",  // OSC colour report, ended by ST
      "\033]11;rgb:0000/0000/0000\a",        // ... ended by BEL
      "\033]52;c;aGVsbG8=\a",                 // a clipboard
      "\033P1$r0;1m\033\\",                 // DCS: a setting reported
      "\033P>|XTerm(390)\033\\",            // DCS: a version
      "\033_Gi=1;OK\033\\",                 // APC: an image protocol's answer
      "\033^note\a",                         // PM
      "\033]\a",                             // empty
  };
  for (const std::string& string : strings) {
    for (const KeyContext context : {KeyContext::kCommands, KeyContext::kTyping}) {
      const DecodedKey decoded = decodeKey(string + "x", false, {}, context);
      EXPECT_EQ(decoded.kind, Kind::kIgnored) << string;
      EXPECT_EQ(decoded.length, string.size()) << string << ": the x after it is the next key";
    }
    // Cut anywhere: waits for the rest. With no end once the delay passed, it was typed:
    // Esc and then keys (Alt + the introducer while typing).
    for (std::size_t at = 2; at < string.size(); ++at) {
      const std::string start = string.substr(0, at);
      EXPECT_EQ(decodeKey(start, false).kind, Kind::kIncomplete) << start;
      const DecodedKey late = decodeKey(start, true);
      EXPECT_EQ(late.key, character(27)) << start;
      EXPECT_EQ(late.length, 1u) << start;
    }
  }
  EXPECT_EQ(decodeKey("\033P", true, {}, KeyContext::kTyping).key, extended(25)) << "Alt+P";
  EXPECT_EQ(decodeKey("\033]1", true, {}, KeyContext::kTyping).key, kUnknown) << "Alt+]";
  EXPECT_EQ(decodeKey("\033]1", true, {}, KeyContext::kTyping).length, 2u);
  // An end that never comes in a longer run: what arrived is dropped.
  const std::string endless = "\033]" + std::string(5000, '1');
  EXPECT_EQ(decodeKey(endless, false).kind, Kind::kIgnored);
  EXPECT_EQ(decodeKey(endless, false).length, endless.size());
}

TEST(KeyDecoding, ALetterAndItsCombiningMarksAreOneComposedCharacter) {
  struct Case {
    std::string bytes;
    Kind kind;
    Key key;
    std::size_t length;
  };
  const Case cases[] = {
      {"e\xcc\x81", Kind::kKey, character(130), 3},       // e + acute: é
      {"E\xcc\x81x", Kind::kKey, character(144), 3},      // É, then x
      {"a\xcc\x8a", Kind::kKey, character(134), 3},       // a + ring: å
      {"n\xcc\x83", Kind::kKey, character(164), 3},       // ñ
      {"u\xcc\x88", Kind::kKey, character(129), 3},       // ü
      {"x\xcc\x81", Kind::kKey, character('x'), 1},       // nothing to compose: x, then the mark
      {"e\xcc\xa3", Kind::kRefused, {}, 3},               // ẹ: no code page 437 form
      {"\xcc\x81", Kind::kRefused, {}, 2},                // a mark alone
      {"e\xc3\xa9", Kind::kKey, character('e'), 1},       // é after e is a letter of its own
  };
  for (const Case& c : cases) {
    const DecodedKey decoded = decodeKey(c.bytes, false);
    EXPECT_EQ(decoded.kind, c.kind) << c.bytes;
    if (c.kind == Kind::kKey) {
      EXPECT_EQ(decoded.key, c.key) << c.bytes << ": code " << int(decoded.key.code);
    }
    EXPECT_EQ(decoded.length, c.length) << c.bytes;
  }
  // A mark cut across reads is waited for; once no more come, the letter stands alone.
  EXPECT_EQ(decodeKey("e\xcc", false).kind, Kind::kIncomplete);
  EXPECT_EQ(decodeKey("e\xcc", true).key, character('e'));
  EXPECT_EQ(decodeKey("e\xcc", true).length, 1u);
  EXPECT_EQ(pastedText("Cafe\xcc\x81 cre\xcc\x80me"), "Caf\x82 cr\x8ame");
  EXPECT_EQ(pastedText("x\xcc\x81"), "x?");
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

TEST(KeyReading, EscAloneThenALetterIsEscAndTheLetterButAltLetterIsOneKeyWhileTyping) {
  KeyReader reader;
  reader.add("\033");
  EXPECT_TRUE(keysOf(reader, false).empty()) << "waits: a sequence may follow";
  reader.add("y");
  EXPECT_EQ(keysOf(reader, false), (std::vector<Key>{character(27), character('y')}));

  reader.add("\033y");  // in one read too, away from a field
  EXPECT_EQ(keysOf(reader, false), (std::vector<Key>{character(27), character('y')}));
  reader.add("\033d");
  EXPECT_EQ(keysOf(reader, false), (std::vector<Key>{character(27), character('d')}));

  reader.setContext(KeyContext::kTyping);
  reader.add("\033d");
  EXPECT_EQ(keysOf(reader, false), std::vector<Key>{extended(32)});
  reader.add("\033c");
  EXPECT_EQ(keysOf(reader, false), std::vector<Key>{extended(46)});
  reader.add("\033");
  reader.add("c");  // Esc that arrived alone, then the letter: Esc throws the typing away
  EXPECT_EQ(keysOf(reader, false), (std::vector<Key>{character(27), character('c')}));
}

TEST(KeyReading, AnAnswerStringCutAcrossReadsIsSwallowedAndTheKeysAroundItStay) {
  KeyReader reader;
  reader.add("a\033");
  EXPECT_EQ(keysOf(reader, false), std::vector<Key>{character('a')});
  reader.add("]11;rgb:ff");  // the rest of the Esc that came alone
  EXPECT_TRUE(keysOf(reader, false).empty());
  reader.add("ff/ffff/ffff\033");
  EXPECT_TRUE(keysOf(reader, false).empty());
  reader.add("\\b");
  EXPECT_EQ(keysOf(reader, false), std::vector<Key>{character('b')});
  EXPECT_FALSE(reader.waiting());
}

TEST(KeyReading, ABurstOfTypedAheadKeysKeepsEveryEsc) {
  KeyReader reader;
  reader.add("ab\033yq\033\033x\033d\033\033[Dz\033");
  EXPECT_EQ(keysOf(reader, false), (std::vector<Key>{character('a'), character('b'), character(27), character('y'),
                                                     character('q'), character(27), character(27), character('x'),
                                                     character(27), character('d'), extended(155), character('z')}));
  EXPECT_EQ(keysOf(reader, true), std::vector<Key>{character(27)});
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

// ---------------------------------------------------------------------------------------
// Time: a reader fed on a clock of the test's own, as the terminal backend feeds it.

using std::chrono::milliseconds;
using TimePoint = KeyReader::TimePoint;
const TimePoint kStart = TimePoint{} + std::chrono::hours(1);

std::vector<Key> characters(std::string_view text) {
  std::vector<Key> keys;
  for (char c : text) keys.push_back(character(static_cast<unsigned char>(c)));
  return keys;
}

// What the backend does between two reads: it waits for more bytes until the reader's
// decision time, and takes what the reader decides whenever that time comes first.
struct TimedReading {
  KeyReader reader;
  std::vector<Key> keys;
  std::vector<std::string> pastes;

  void take(TimePoint now) {
    while (const auto decoded = reader.next(now)) {
      if (decoded->kind == Kind::kKey) keys.push_back(decoded->key);
      if (decoded->kind == Kind::kPaste) pastes.push_back(decoded->text);
    }
  }
  void waitUntil(TimePoint then) {
    while (reader.waiting() && reader.decisionTime() && *reader.decisionTime() <= then) take(*reader.decisionTime());
  }
  void arrive(std::string_view bytes, TimePoint now) {
    waitUntil(now);
    reader.add(bytes, now);
    take(now);
  }
  void finish(TimePoint now) {  // nothing more comes
    waitUntil(now + std::chrono::hours(1));
  }
};

struct SplitCase {
  std::string bytes;
  std::vector<Key> whole;          // the keys when the pieces come close enough
  std::vector<Key> afterLoneEsc;   // the keys after Esc when the first byte, Esc, stayed alone
  std::string name;
};

std::vector<Key> escThen(std::vector<Key> rest) {
  rest.insert(rest.begin(), character(27));
  return rest;
}

const std::vector<SplitCase> kSplitCases = {
    {"\033[A", {kUp}, characters("[A"), "CsiUp"},
    {"\033OB", {kDown}, characters("OB"), "Ss3Down"},
    {"\033[1;5H", {kCtrlHome}, characters("[1;5H"), "XtermCtrlHome"},
    {"\033[15;5~", {extended(98)}, characters("[15;5~"), "CtrlF5"},
    {"\033[[A", {extended(59)}, characters("[[A"), "LinuxF1"},
    {"\033[8^", {kCtrlEnd}, characters("[8^"), "RxvtCtrlEnd"},
    {"\033\033[D", {extended(155)}, {kLeft}, "EscAltLeft"},
    {"\033\033OP", {extended(104)}, {extended(59)}, "EscAltF1"},
    {"\033\033[5~", {extended(153)}, {kPageUp}, "EscAltPageUp"},
    {"\033[M !!", {kUnknown}, characters("[M !!"), "X10Mouse"},
    {"\033d", escThen({character('d')}), {character('d')}, "EscD"},
    {"\xe2\x96\x91", {character(176)}, {}, "Utf8LightShade"},
};

class SplitSequences : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitSequences, ASequenceCutAtAnyByteIsOneKeyUnlessALoneEscWaitedPastItsDelay) {
  const SplitCase& c = GetParam();
  for (std::size_t at = 1; at < c.bytes.size(); ++at) {
    for (const int gap : {0, 30, 120, 300}) {
      TimedReading reading;
      reading.arrive(c.bytes.substr(0, at), kStart);
      reading.arrive(c.bytes.substr(at) + "q", kStart + milliseconds(gap));
      reading.finish(kStart + milliseconds(gap));
      // Only an Esc that came alone can be Esc: at once before anything but [ or O, after
      // the escape delay before anything.
      const bool loneEscape = c.bytes[0] == '\033' && at == 1;
      const bool sequenceFollows = c.bytes[1] == '[' || c.bytes[1] == 'O';
      std::vector<Key> expected = loneEscape && (gap > 25 || !sequenceFollows) ? escThen(c.afterLoneEsc) : c.whole;
      expected.push_back(character('q'));
      EXPECT_EQ(reading.keys, expected) << "cut after byte " << at << ", " << gap << " ms apart";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, SplitSequences, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return info.param.name; });

TEST(KeyTiming, ALoneEscIsEscAfterTheEscapeDelayAndAStartedSequenceWaitsMuchLonger) {
  KeyReader reader;
  reader.add("\033", kStart);
  EXPECT_FALSE(reader.next(kStart + milliseconds(24)));
  const auto esc = reader.next(kStart + milliseconds(25));
  ASSERT_TRUE(esc);
  EXPECT_EQ(esc->key, character(27));

  for (const std::string start : {"\033[", "\033O", "\033[1;5", "\033\033[", "\033\033", "\xe2\x96"}) {
    KeyReader sequence;
    sequence.add(start, kStart);
    EXPECT_FALSE(sequence.next(kStart + milliseconds(300))) << start << ": a few hundred ms for the rest";
    EXPECT_TRUE(sequence.next(kStart + milliseconds(500))) << start << ": decided in the end";
  }
}

// ---------------------------------------------------------------------------------------
// Bracketed paste.

TEST(Pasting, TextBetweenThePasteMarksIsOnePasteWithLineEndsAndControlsAsBlanks) {
  struct Case {
    std::string pasted;
    std::string text;  // code page 437
  };
  const std::vector<Case> cases = {
      {"Book flights\r\nCyprus trip", "Book flights Cyprus trip"},
      {"Vacuum cleaner\rDyson V8", "Vacuum cleaner Dyson V8"},
      {"Call\nLucy re: party\n", "Call Lucy re: party "},
      {"two\n\nends", "two  ends"},
      {"tab\there\x01\x7f!", "tab here  !"},
      {"\033[A\033[1;5H", " [A [1;5H"},
      {"caf\xc3\xa9 \xe2\x82\xac" "5 \xe2\x98\xba", "caf\x82 ?5 ?"},
      {"\xc2\x85\xff", " ?"},
      {"", ""},
  };
  for (const Case& c : cases) {
    KeyReader reader;
    reader.add("x\033[200~" + c.pasted + "\033[201~y");
    const auto before = reader.next(false);
    ASSERT_TRUE(before);
    EXPECT_EQ(before->key, character('x'));
    const auto paste = reader.next(false);
    ASSERT_TRUE(paste);
    EXPECT_EQ(paste->kind, Kind::kPaste) << c.pasted;
    EXPECT_EQ(paste->key, extended(254));
    EXPECT_EQ(paste->text, c.text) << c.pasted;
    const auto after = reader.next(false);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->key, character('y')) << "a key after the paste is a key again";
    EXPECT_FALSE(reader.waiting());
  }
}

TEST(Pasting, APasteCutAtAnyByteIsStillOnePaste) {
  const std::string bytes = "\033[200~Call\r\nLucy \xc3\xa9\033[201~";
  for (std::size_t at = 1; at < bytes.size(); ++at) {
    for (const int gap : {0, 30, 120, 300}) {
      TimedReading reading;
      reading.arrive(bytes.substr(0, at), kStart);
      reading.arrive(bytes.substr(at) + "q", kStart + milliseconds(gap));
      reading.finish(kStart + milliseconds(gap));
      const bool loneEscape = at == 1 && gap > 25;
      if (loneEscape) continue;  // Esc alone past its delay: no paste mark (see SplitSequences)
      EXPECT_EQ(reading.pastes, std::vector<std::string>{"Call Lucy \x82"}) << "cut after byte " << at << ", " << gap;
      EXPECT_EQ(reading.keys, characters("q")) << "cut after byte " << at << ", " << gap;
    }
  }
}

TEST(Pasting, APasteWhoseEndNeverComesEndsAfterTheDelayWithWhatArrived) {
  TimedReading reading;
  reading.arrive("\033[200~Cyprus", kStart);
  reading.arrive(" trip\033[20", kStart + milliseconds(1500));
  reading.waitUntil(kStart + milliseconds(3000));
  EXPECT_TRUE(reading.pastes.empty()) << "still within the delay";
  EXPECT_TRUE(reading.keys.empty());
  reading.waitUntil(kStart + milliseconds(3500));
  EXPECT_EQ(reading.pastes, std::vector<std::string>{"Cyprus trip [20"});
  EXPECT_TRUE(reading.keys.empty()) << "nothing of a paste is a key";
  EXPECT_FALSE(reading.reader.waiting());
}

// Found by fuzzing (fuzz/regressions/key_stream): a paste that begins right after a cut
// UTF-8 character, holds what would be keys, and never ends, fed two bytes a read. The
// paste carries its keys as blanks and text; nothing is left waiting.
TEST(Pasting, APasteHoldingKeysThatNeverEndsIsOnePasteAndLeavesNothingWaiting) {
  const std::string bytes = "\001\303\251\342\202\033[200~\r\r\r\ra\033d\033\033[B\r\177\010\t";
  TimedReading reading;
  for (std::size_t at = 0; at < bytes.size(); at += 2) reading.arrive(bytes.substr(at, 2), kStart);
  reading.finish(kStart);
  EXPECT_EQ(reading.pastes, std::vector<std::string>{"    a d  [B    "});
  EXPECT_FALSE(reading.reader.waiting());
}

TEST(Pasting, AVeryLongPasteIsCut) {
  KeyReader reader;
  reader.add("\033[200~" + std::string(3 * KeyReader::kLongestPaste, 'a') + "\033[201~b");
  const auto paste = reader.next(false);
  ASSERT_TRUE(paste);
  EXPECT_EQ(paste->text, std::string(KeyReader::kLongestPaste, 'a'));
  const auto after = reader.next(false);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->key, character('b'));
}

}  // namespace
}  // namespace tembrola::platform
